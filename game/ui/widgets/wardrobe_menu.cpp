/*
 * Shows the wardrobe's catalog as a list of rows built from the state of a Wardrobe node.
 * process() looks for that node each frame until it has one, then ties its menu_changed signal to
 * refresh(). refresh() hides the window when no pet has the menu open; otherwise it sizes the
 * window, scrolls the list to the cursor and rebuilds the visible rows through add_row(). Nothing
 * here changes the wardrobe, its cursor or the bones.
 */
#include "game/ui/widgets/wardrobe_menu.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/ui/label.h"
#include "engine/ui/style_box.h"
#include "engine/ui/ui_server.h"
#include "game/bulletin_board/bone_pips.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/pawn/pet_pawn.h"
#include "game/ui/prompts.h"

namespace grivvy {

using engine::Color;

namespace {

const Color WORN_GREEN = Color::hex("#a6f28a");
const Color YOURS_BLUE = Color::hex("#8fd3ff");
const Color PALE_VIOLET = Color::hex("#d8b4f8");
const Color DIM = Color(1.0f, 1.0f, 1.0f, 0.55f);
const Color SHORT_ORANGE = Color::hex("#ffb070");
constexpr int TITLE_SIZE = 26, TEXT_SIZE = 18, SMALL_SIZE = 15;
constexpr float NAME_WIDTH = 250.0f, SLOT_WIDTH = 110.0f;
// The window's parts besides the list (title, bones, help, margins, gaps), and one row (px).
constexpr float CHROME = 150.0f, ROW_H = 30.0f;

// One count for the whole game, unlike ownership, which is asked for each player.
int bones() { return Game::get() ? Game::get()->bones : 0; }

}  // namespace

WardrobeMenu::WardrobeMenu() : engine::PanelContainer("WardrobeMenu") {
    engine::StyleBoxFlat box = engine::StyleBoxFlat::filled({0.1f, 0.06f, 0.14f, 0.92f}, 14.0f);
    box.set_content_margin_all(16.0f);
    set_style(box);
    set_mouse_filter(engine::MouseFilter::Ignore);
    auto* column = make_child<engine::VBoxContainer>("Column");
    column->set_mouse_filter(engine::MouseFilter::Ignore);
    column->set_separation(6.0f);
    _title = HudHost::_label(*column, TITLE_SIZE, engine::colors::GOLD);
    _bones = HudHost::_label(*column, TEXT_SIZE, engine::colors::GOLD);
    _list = column->make_child<engine::VBoxContainer>("List");
    _list->set_mouse_filter(engine::MouseFilter::Ignore);
    _list->set_separation(2.0f);
    // The list takes the spare height, which keeps the help line at the bottom when there are few
    // rows.
    _list->set_v_size_flags(engine::size_flags::EXPAND_FILL);
    _help = HudHost::_label(*column, SMALL_SIZE, engine::colors::WHITE);
    hide();
}

WardrobeMenu::~WardrobeMenu() = default;

// Nothing is needed from the HUD, since process() finds the wardrobe by itself.
void WardrobeMenu::setup(HudHost&) {}

// A slot not listed here is shown by its raw name, untranslated.
std::string WardrobeMenu::slot_name(std::string_view slot) {
    if (slot == "head") return tr("Hat");
    if (slot == "face") return tr("Face");
    if (slot == "neck") return tr("Neck");
    if (slot == "back") return tr("Back");
    if (slot == "coat") return tr("Fur color");
    return std::string(slot);
}

void WardrobeMenu::process(double) {
    // The wardrobe, taken from the game's slot once it is there and alive.
    if (wardrobe) return;
    hide();
    Game* game = Game::get();
    auto* found = game ? dynamic_cast<Wardrobe*>(game->meta_node("wardrobe")) : nullptr;
    if (!found) return;
    // Stored before refresh() runs, which reads it. It also ends the search, so the signal is not
    // connected again on the next frame.
    wardrobe = found;
    found->menu_changed.connect(this, [this] { refresh(); });
    refresh();
}

// A screen 720 px high would allow 688 and gets the full 640; one of 500 gets 468. The lower limit
// of 180 leaves room for one row. Without a tree the full height is assumed.
float WardrobeMenu::window_height() const {
    if (!tree()) return HEIGHT;
    const float screen = engine::UiServer::of(*tree()).virtual_size().y;
    return std::clamp(screen - 2.0f * SCREEN_MARGIN, CHROME + ROW_H, HEIGHT);
}

// The full 640 px holds 490 / 30, so 16 whole rows, and 468 px holds 10.
int WardrobeMenu::rows_fitting() const {
    return std::max(1, int(std::floor((window_height() - CHROME) / ROW_H)));
}

void WardrobeMenu::refresh() {
    Wardrobe* w = wardrobe.get();
    PetPawn* pet = w ? w->menu_pawn.get() : nullptr;
    if (!pet) {
        hide();
        return;
    }
    show();
    // Centred, as high as the screen lets it be.
    const float h = window_height();
    HudHost::_pin(*this, 0.5f, 0.5f, -WIDTH * 0.5f, -h * 0.5f, WIDTH, h);
    // 1. Title and bones.
    const int i = pet->player_index;
    _title->set_text(trf("%s  (%s)", {tr("Wardrobe"), trf("P%d", {i + 1})}));
    _bones->set_text(trf("Bones: %d", {bones()}));
    // 2. A row per item, the cursor's row kept in view.
    engine::VBoxContainer* list = _list.get();
    while (list->child_count() > 0) list->remove_child(list->child(0));
    const int n = int(w->order().size());
    const int fit = rows_fitting();
    // Scrolls only as far as the cursor needs. With 10 rows fitting and the cursor on 14, a first
    // row of 0 moves to 5, so the cursor's row is the last one shown. The lower bound cannot pass
    // the upper one, because at least one row always fits.
    first_row = std::clamp(first_row, std::max(w->cursor - fit + 1, 0), std::max(w->cursor, 0));
    // Pulls the list back when it is shorter or the window higher than before, so no space is left
    // empty while rows are hidden above.
    first_row = std::clamp(first_row, 0, std::max(n - fit, 0));
    for (int r = first_row; r < std::min(n, first_row + fit); ++r)
        add_row(w->order()[size_t(r)], i, r == w->cursor);
    // 3. The help line.
    _help->set_text(trf("Move: choose   %s: get / wear / take off   %s: done",
                        {Prompts::tag("bite", i), Prompts::tag("bark", i)}));
}

void WardrobeMenu::add_row(const std::string& id, int player_index, bool selected) {
    Wardrobe* w = wardrobe.get();
    const Cosmetic* item = w ? w->catalog.find(id) : nullptr;
    // An id without a catalog entry gets no row.
    if (!item) return;
    const bool worn = w->is_equipped(player_index, id);
    const bool owned = w->is_owned(player_index, id);
    const bool short_of = bones() < item->price;
    auto* row = _list->make_child<engine::HBoxContainer>("Row");
    row->set_mouse_filter(engine::MouseFilter::Ignore);
    row->set_separation(10.0f);
    // The cursor's gold hides the other states, but the text at the row's end still tells worn,
    // owned and unowned items apart.
    const Color color = selected             ? engine::colors::GOLD
                        : worn               ? WORN_GREEN
                        : !owned && short_of ? PALE_VIOLET
                                             : engine::colors::WHITE;
    engine::Label* name = HudHost::_label(*row, TEXT_SIZE, color);
    name->set_text((selected ? "> " : "   ") + tr(item->name.empty() ? id : item->name));
    name->set_custom_minimum_size({NAME_WIDTH, 0.0f});
    engine::Label* slot = HudHost::_label(*row, SMALL_SIZE, DIM);
    slot->set_text(slot_name(item->slot));
    slot->set_custom_minimum_size({SLOT_WIDTH, 0.0f});
    if (worn) {
        HudHost::_label(*row, TEXT_SIZE, WORN_GREEN)->set_text(tr("Wearing!"));
    } else if (owned) {
        HudHost::_label(*row, TEXT_SIZE, YOURS_BLUE)->set_text(tr("Yours"));
    } else {
        row->make_child<BonePips>(item->price, bones());
        // Only the cursor's row spells out what is missing: a price of 12 with 9 bones gives "3
        // more to go".
        if (selected && short_of)
            HudHost::_label(*row, SMALL_SIZE, SHORT_ORANGE)
                ->set_text(trf("%d more to go", {item->price - bones()}));
    }
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::WardrobeMenu);
