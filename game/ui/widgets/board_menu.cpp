/*
 * Shows a board's shop and the open dares side by side and lets the pet using the board choose and
 * buy. process finds the shop through its scene group, opens or closes the menu by whether the
 * shop has a menu_pawn, and passes that pet to read_input after a short delay. Opening, moving the
 * selection and buying each end in redraw, which rebuilds the texts from the current state.
 * Between those actions the labels stand still, so a change made elsewhere shows only at the next
 * one.
 */
#include "game/ui/widgets/board_menu.h"

#include <algorithm>
#include <climits>

#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/io/json.h"
#include "engine/ui/label.h"
#include "engine/ui/style_box.h"
#include "game/bulletin_board/bone_pips.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/registry.h"
#include "game/pawn/pet_pawn.h"
#include "game/ui/dares_panel.h"
#include "game/ui/prompts.h"

namespace grivvy {

namespace ej = engine::json;
using engine::Color;

namespace {

const Color YELLOW = Color::hex("#ffe14d");
const Color OWNED_GREEN = Color::hex("#a6f28a");
const Color LOCKED_GREY = Color::hex("#8c8c8c");
const Color SHORT_ORANGE = Color::hex("#ffb070");
const Color BLURB_GREY = Color::hex("#d0d0d0");
constexpr int TITLE_SIZE = 26, TEXT_SIZE = 18, SMALL_SIZE = 15;
constexpr float LEFT_WIDTH = 450.0f;

// Without a registry, or for an unknown id, the goal is 1.
int dare_goal(const std::string& id) {
    const Registry* reg = Registry::get();
    const Json* dare = reg ? reg->dares.find(id) : nullptr;
    return dare ? ej::count(*dare, "count", 1, 1, INT_MAX) : 1;
}

// A dare with no entry yet counts as 0; find looks it up without adding one.
int dare_count(const std::string& id) {
    const Game* game = Game::get();
    if (!game) return 0;
    auto it = game->dare_counts.find(id);
    return it == game->dare_counts.end() ? 0 : it->second;
}

// Falls back to the id when the dare or its name is missing, so a line still has something to
// show.
std::string dare_name(const std::string& id) {
    const Registry* reg = Registry::get();
    const Json* dare = reg ? reg->dares.find(id) : nullptr;
    return tr(dare ? ej::text(*dare, "name", id) : id);
}

int bones() { return Game::get() ? Game::get()->bones : 0; }

}  // namespace

BoardMenu::BoardMenu() : engine::PanelContainer("BoardMenu") {
    engine::StyleBoxFlat box = engine::StyleBoxFlat::filled({0.08f, 0.06f, 0.04f, 0.92f}, 14.0f);
    box.set_content_margin_all(18.0f);
    set_style(box);
    // The menu is worked by the pet's buttons, so the panel and its containers let the pointer
    // pass.
    set_mouse_filter(engine::MouseFilter::Ignore);
    auto* columns = make_child<engine::HBoxContainer>("Columns");
    columns->set_mouse_filter(engine::MouseFilter::Ignore);
    columns->set_separation(24.0f);

    auto* left = columns->make_child<engine::VBoxContainer>("Shop");
    left->set_mouse_filter(engine::MouseFilter::Ignore);
    left->set_custom_minimum_size({LEFT_WIDTH, 0.0f});
    left->set_separation(6.0f);
    _title = HudHost::_label(*left, TITLE_SIZE, YELLOW);
    _bones = HudHost::_label(*left, TEXT_SIZE, engine::colors::GOLD);
    _rows = left->make_child<engine::VBoxContainer>("Rows");
    _rows->set_mouse_filter(engine::MouseFilter::Ignore);
    _rows->set_separation(2.0f);
    // The rows take the spare height, which pushes the help line to the bottom of the column.
    _rows->set_v_size_flags(engine::size_flags::EXPAND_FILL);
    _help = HudHost::_label(*left, SMALL_SIZE, engine::colors::WHITE);

    auto* right = columns->make_child<engine::VBoxContainer>("Dares");
    right->set_mouse_filter(engine::MouseFilter::Ignore);
    right->set_h_size_flags(engine::size_flags::EXPAND_FILL);
    right->set_separation(4.0f);
    _dare_title = HudHost::_label(*right, TEXT_SIZE + 2, YELLOW);
    _dare_done = HudHost::_label(*right, SMALL_SIZE, engine::colors::WHITE);
    _dares = right->make_child<engine::VBoxContainer>("List");
    _dares->set_mouse_filter(engine::MouseFilter::Ignore);
    _dare_more = HudHost::_label(*right, SMALL_SIZE, LOCKED_GREY);
    // Starts hidden; process shows it once a pet opens the shop.
    hide();
}

BoardMenu::~BoardMenu() = default;

void BoardMenu::setup(HudHost&) {
    // Anchored to the parent's centre and moved back by half its size, so it stays centred at any
    // screen size.
    HudHost::_pin(*this, 0.5f, 0.5f, -WIDTH * 0.5f, -HEIGHT * 0.5f, WIDTH, HEIGHT);
}

// ---- every frame ----

void BoardMenu::process(double dt) {
    // 1. The shop, looked up until there is one.
    if (!system && tree())
        system = dynamic_cast<BulletinBoard*>(tree()->first_node_in_group("bulletin_board"));
    BulletinBoard* shop = system.get();
    if (!shop) {
        hide();
        // Forgetting the open state makes the next opening count as new, even if the shop went
        // away while the menu was open.
        was_open_ = false;
        return;
    }
    // 2. Open while the shop's menu has a pet; opening starts over.
    PetPawn* pet = shop->menu_pawn.get();
    const bool open = pet != nullptr;
    // True only on the frame the menu opens. The -1 is off the rows, so rebuild_rows chooses a
    // fresh selection.
    if (open && !was_open_) {
        open_time = 0.0;
        selected = -1;
        rebuild_rows();
    }
    was_open_ = open;
    set_visible(open);
    if (!open) return;
    // 3. The first moments read nothing, so the bite that opened it buys nothing.
    open_time += dt;
    if (open_time < INPUT_DELAY) return;
    // 4. The menu pet's own buttons.
    read_input(*pet);
}

void BoardMenu::read_input(PetPawn& pet) {
    auto& map = engine::InputMap::of(*tree());
    auto pressed = [&](const char* action) { return map.is_action_just_pressed(pet.act(action)); };
    // Closing goes through the shop rather than hide(): visibility follows menu_pawn, so hiding
    // here would be undone on the next frame. The return drops any other press of this frame.
    if (pressed("bark")) {
        if (BulletinBoard* shop = system.get()) shop->close_menu();
        return;
    }
    // One action a frame: forward wins over back, and both win over bite, so a purchase cannot use
    // a selection that moved in the same frame.
    if (pressed("move_forward")) {
        move(-1);
    } else if (pressed("move_back")) {
        move(1);
    } else if (pressed("bite") && selected >= 0 && selected < int(rows.size())) {
        const ShopRow& row = rows[size_t(selected)];
        // Headings and rows without an id cannot be bought.
        if (row.is_header() || row.id.empty()) return;
        if (BulletinBoard* shop = system.get()) shop->buy(row.id);
        // Fetches the rows again whatever came of the purchase, since ownership and bones may have
        // changed. This replaces the vector that row refers into, so row must not be used after
        // it.
        rebuild_rows();
    }
}

void BoardMenu::move(int d) {
    if (rows.empty()) return;
    const int n = int(rows.size());
    int at = selected;
    // Step over the headings, at most one full turn.
    for (int i = 0; i < n; ++i) {
        // In C++ the remainder keeps the sign of the dividend, hence the second step: from row 0
        // of 5 going up, -1 % 5 is -1, plus 5 is 4, the last row.
        at = ((at + d) % n + n) % n;
        if (!rows[size_t(at)].is_header()) break;
    }
    // If every row is a heading, the full turn ends on the row it began with.
    selected = at;
    if (Game* game = Game::get()) game->play_sfx("step", std::nullopt, 1.6f, -10.0f);
    redraw();
}

void BoardMenu::rebuild_rows() {
    BulletinBoard* shop = system.get();
    rows = shop ? shop->menu_rows() : std::vector<ShopRow>{};
    // A selection off the rows or on a heading goes to the first thing to buy.
    const int n = int(rows.size());
    // A selection that is still valid stays, so the cursor keeps its place after a purchase.
    if (selected < 0 || selected >= n || rows[size_t(selected)].is_header()) {
        // Having an id is the only test, so this may be a row that is owned or locked.
        auto buyable =
            std::find_if(rows.begin(), rows.end(), [](const ShopRow& r) { return !r.id.empty(); });
        // With no such row the choice is the one after a leading heading, else 0. An empty list
        // also gives 0, which is why read_input checks the range before it uses the selection.
        if (buyable != rows.end())
            selected = int(buyable - rows.begin());
        else
            selected = n > 1 && rows[0].is_header() ? 1 : 0;
    }
    redraw();
}

// ---- drawing ----

void BoardMenu::redraw() {
    BulletinBoard* shop = system.get();
    PetPawn* pet = shop ? shop->menu_pawn.get() : nullptr;
    // The player index picks which player's button names the help line shows; 0 stands in when
    // there is no pet.
    const int index = pet ? pet->player_index : 0;
    _title->set_text(tr("BULLETIN BOARD"));
    _bones->set_text(trf("Bones: %d", {bones()}));
    draw_rows();
    _help->set_text(trf("Move: choose   %s: get it   %s: close",
                        {Prompts::tag("bite", index), Prompts::tag("bark", index)}));
    draw_dares();
}

void BoardMenu::draw_rows() {
    engine::VBoxContainer* list = _rows.get();
    while (list->child_count() > 0) list->remove_child(list->child(0));
    // A window of the rows around the selection when they are too many.
    const int n = int(rows.size());
    // Centres the window on the selection and holds it inside the list. With 25 rows and a window
    // of 10, selection 12 starts it at 7 and selection 24 at 15. The inner max keeps the upper
    // limit from going below 0 when the rows all fit.
    const int first = std::clamp(selected - ROWS_SHOWN / 2, 0, std::max(n - ROWS_SHOWN, 0));
    const int last = std::min(n, first + ROWS_SHOWN);
    for (int i = first; i < last; ++i) {
        const ShopRow& row = rows[size_t(i)];
        if (row.is_header()) {
            line(*list, TEXT_SIZE, YELLOW, row.header);
            continue;
        }
        const bool on = i == selected;
        auto* line_box = list->make_child<engine::HBoxContainer>("Row");
        line_box->set_mouse_filter(engine::MouseFilter::Ignore);
        line_box->set_separation(10.0f);
        // The first match wins: the selected row is yellow even if owned or locked, and an owned
        // row is green even if also marked locked.
        const Color color = on           ? YELLOW
                            : row.owned  ? OWNED_GREEN
                            : row.locked ? LOCKED_GREY
                                         : engine::colors::WHITE;
        line(*line_box, TEXT_SIZE, color,
             (on ? "> " : "   ") + tr(row.name.empty() ? row.id : row.name));
        if (row.owned) {
            line(*line_box, TEXT_SIZE, OWNED_GREEN, tr("Yours!"));
        } else if (row.locked) {
            line(*line_box, TEXT_SIZE, LOCKED_GREY, tr("Later"));
        } else {
            // The price appears only on rows that are neither owned nor locked. With 3 bones and a
            // price of 5, the row adds "2 more to go".
            line_box->make_child<BonePips>(row.price, bones());
            if (bones() < row.price)
                line(*line_box, SMALL_SIZE, SHORT_ORANGE,
                     trf("%d more to go", {row.price - bones()}));
        }
        // The blurb goes into the list, not the row's box, so it stands on its own line under the
        // selected row.
        if (on && !row.blurb.empty()) line(*list, SMALL_SIZE, BLURB_GREY, "      " + tr(row.blurb));
    }
}

void BoardMenu::draw_dares() {
    const Registry* reg = Registry::get();
    const Game* game = Game::get();
    int done = 0;
    if (reg && game)
        for (const std::string& id : reg->dare_order) done += game->dares_done.contains(id);
    _dare_title->set_text(tr("DOGGY DARES"));
    _dare_done->set_text(trf("Done: %d", {done}));
    engine::VBoxContainer* list = _dares.get();
    while (list->child_count() > 0) list->remove_child(list->child(0));
    const std::vector<std::string> open = DaresPanel::open_dares();
    // Only the first MAX_DARES get a line; the rest are counted below.
    const int shown = std::min(int(open.size()), MAX_DARES);
    for (int i = 0; i < shown; ++i) {
        const std::string& id = open[size_t(i)];
        // The shown count stops at the goal: 7 of 5 reads "5/5".
        const int goal = dare_goal(id);
        line(*list, SMALL_SIZE, engine::colors::WHITE,
             trf("- %s  %d/%d", {dare_name(id), std::min(dare_count(id), goal), goal}));
    }
    const int more = int(open.size()) - shown;
    // An empty text clears a "+n more" left from an earlier drawing.
    _dare_more->set_text(more > 0 ? trf("+%d more", {more}) : std::string());
}

// Shows the text as given; translating it is up to the caller.
engine::Label* BoardMenu::line(engine::Control& parent, int size, Color color,
                               const std::string& text) {
    engine::Label* label = HudHost::_label(parent, size, color);
    label->set_text(text);
    return label;
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::BoardMenu);
