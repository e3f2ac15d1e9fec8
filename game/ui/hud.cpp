/*
 * Builds the on-screen layer for the players and keeps it in step with the game. setup() runs once
 * and creates the panels, then the plugin widgets, then the signal connections and texts;
 * process() does nothing before that. Signals from Game and I18n refresh the dares, wishes, bones
 * and texts when they change, while process() polls keys, ages toasts and updates panes and the
 * wag display each frame. The help state is shared: help_full_ decides both how the help key
 * toggles and how many dares are listed.
 */
#include "game/ui/hud.h"

#include <cmath>

#include "engine/app/window.h"
#include "engine/core/plugins.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/io/format.h"
#include "engine/io/json.h"
#include "engine/scene/sub_viewport.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/range.h"
#include "game/components/needs.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/registry.h"
#include "game/pawn/pet_pawn.h"
#include "game/ui/dares_panel.h"
#include "game/ui/help_card.h"
#include "game/ui/need_icon.h"
#include "game/ui/prompts.h"
#include "game/ui/toast_column.h"
#include "game/ui/tuning_panel.h"
#include "game/ui/widgets/touch_controls.h"
#include "game/ui/wishes_panel.h"
#include "game/world/backyard.h"

namespace grivvy {

namespace ej = engine::json;
using engine::Color;

namespace {

const Color BONES_GOLD = Color::hex("#ffd700");
const Color RESET_ORANGE = Color::hex("#ffa500");
constexpr int BONES_SIZE = 28, CAPTION_SIZE = 16, MOTIVES_SIZE = 16;
constexpr glm::vec2 WAG_BAR{200.0f, 20.0f}, NEED_ICON{44.0f, 44.0f};
constexpr float TOP = 12.0f;            // px from the top edge
constexpr float BELOW_BONES = 96.0f;    // px: the help card's (or touch dares') top
constexpr float MOTIVES_TOP = 64.0f;    // px
constexpr float TOAST_TOP = 64.0f;      // px
constexpr float WISHES_GAP = 10.0f;     // px under the dares panel with touch controls
constexpr double RESET_EPSILON = 1e-6;  // s: frame times add up to just under 3.0
constexpr int MAX_PLAYERS = 4;

// One static empty object, so callers can be handed a reference that stays valid when there is no
// pet.
const Json& no_species() {
    static const Json empty = Json::object();
    return empty;
}

/// Lines a split pane up with the cell of its pet's own split view (the grid leaves gaps
/// between its cells); nothing while the pet has no split view.
void fit_to_view(const PaneHud& p, const Backyard& world, const engine::Control& root) {
    engine::Control* pane = p.pane.get();
    auto* view = dynamic_cast<engine::SubViewport*>(world.view_viewport(p.pawn.get()));
    const auto* cell = view ? dynamic_cast<const engine::Control*>(view->parent()) : nullptr;
    if (!pane || !cell) return;
    const engine::Rect2 r = cell->global_rect();
    const glm::vec2 origin = root.global_position(), size = root.size();
    // Turns a screen edge into an offset from the pane's anchor. For a root at 0 that is 1280
    // wide, an anchor of 0.5 and a cell edge at 644 give 644 - 0 - 0.5 * 1280 = 4.
    auto at = [&](engine::Side side, float edge, float extent, float from) {
        return edge - from - pane->anchor(side) * extent;
    };
    const float left = at(engine::Side::Left, r.position.x, size.x, origin.x);
    const float top = at(engine::Side::Top, r.position.y, size.y, origin.y);
    const float right = at(engine::Side::Right, r.end().x, size.x, origin.x);
    const float bottom = at(engine::Side::Bottom, r.end().y, size.y, origin.y);
    // This runs every frame, so the offsets are written only when one of them differs.
    if (left != pane->offset(engine::Side::Left) || top != pane->offset(engine::Side::Top) ||
        right != pane->offset(engine::Side::Right) || bottom != pane->offset(engine::Side::Bottom))
        pane->set_offsets(left, top, right, bottom);
}

}  // namespace

Hud::Hud() : engine::CanvasLayer("Hud", 1) {}

Hud::~Hud() = default;

// Null when the parent is not a Backyard; players() then falls back to the pawn given to setup().
Backyard* Hud::world() const { return dynamic_cast<Backyard*>(parent()); }

// ---- set-up ----

void Hud::setup(engine::Ref<PetPawn> p) {
    if (set_up_) return;
    set_up_ = true;
    // 1. The pet, the group, the root control.
    pawn = p;
    add_to_group("hud");
    auto* r = make_child<engine::Control>("Root");
    r->set_anchors_preset(engine::LayoutPreset::FullRect);
    r->set_mouse_filter(engine::MouseFilter::Ignore);
    root = r;
    // 2 to 5. The HUD's own panels.
    build_top_left();
    build_panels();
    build_wishes();
    build_tuning();
    // 6. The widgets, in file-name order, above the panels.
    load_widgets();
    // 7. Clear of the touch buttons while touch controls are on.
    if (TouchControls::enabled) apply_touch_layout();
    // 8. The state signals.
    connect_signals();
    // 9. Every text, then the panes.
    refresh_texts();
    // Comes after refresh_texts(), which marks the panes dirty, so the first panes are built here.
    sync_panes();
    // 10. The help card shows by itself once.
    first_start();
}

void Hud::build_top_left() {
    auto* row = root->make_child<engine::HBoxContainer>("TopLeft");
    row->set_mouse_filter(engine::MouseFilter::Ignore);
    row->set_separation(14.0f);
    _pin(*row, 0.0f, 0.0f, MARGIN, TOP, 0.0f, 0.0f);
    _bones = _label(*row, BONES_SIZE, BONES_GOLD);
    _bones->set_v_size_flags(engine::size_flags::SHRINK_CENTER);
    auto* wag = row->make_child<engine::VBoxContainer>("Wag");
    wag->set_mouse_filter(engine::MouseFilter::Ignore);
    wag->set_separation(2.0f);
    wag->set_v_size_flags(engine::size_flags::SHRINK_CENTER);
    _wag_label = _label(*wag, CAPTION_SIZE, engine::colors::WHITE);
    _wag_bar = make_wag_bar(*wag, WAG_BAR);
    auto* icon = row->make_child<NeedIcon>();
    icon->set_custom_minimum_size(NEED_ICON);
    icon->set_v_size_flags(engine::size_flags::SHRINK_CENTER);
    _need_icon = icon;
    _motives = _label(*root, MOTIVES_SIZE, engine::colors::WHITE);
    _pin(*_motives, 0.0f, 0.0f, MARGIN, MOTIVES_TOP, 0.0f, 0.0f);
    _motives->hide();
}

void Hud::build_panels() {
    auto* d = root->make_child<DaresPanel>();
    // Anchored to the right edge, so the x offset is negative: the margin plus the panel's own
    // width puts its right side one margin in from the screen edge.
    _pin(*d, 1.0f, 0.0f, -MARGIN - DaresPanel::WIDTH, TOP, DaresPanel::WIDTH, 0.0f);
    dares = d;
    _dare_title = d->title;
    _dare_count = d->count;
    _dare_more = d->more;
    auto* t = root->make_child<ToastColumn>();
    // Half the width to the left of the centre anchor centres the column.
    _pin(*t, 0.5f, 0.0f, -ToastColumn::WIDTH / 2, TOAST_TOP, ToastColumn::WIDTH, 0.0f);
    toasts = t;
    auto* h = root->make_child<HelpCard>();
    _pin(*h, 0.0f, 0.0f, MARGIN, BELOW_BONES, 0.0f, 0.0f);
    h->hide();
    help = h;
    _help_grid = h->grid;
}

void Hud::build_wishes() {
    auto* w = root->make_child<WishesPanel>();
    _pin(*w, 1.0f, 1.0f, -MARGIN - WishesPanel::WIDTH, -TOP, WishesPanel::WIDTH, 0.0f);
    w->set_v_grow_direction(engine::GrowDirection::Begin);  // grows upward from its bottom
    wishes = w;
    if (Game* game = Game::get())
        game->impulses_changed.connect(this, [this] { refresh_wishes(); });
}

void Hud::build_tuning() {
    auto* panel = root->make_child<TuningPanel>();
    _pin(*panel, 0.0f, 1.0f, MARGIN, -MARGIN - TuningPanel::HEIGHT, TuningPanel::WIDTH,
         TuningPanel::HEIGHT);
    panel->build(pawn.get());
    panel->hide();
    tuning = panel;
}

// Widgets load after the panels are built, so a widget's setup() already finds them on the Hud. A
// path that creates nothing is skipped, and a node that is not a HudWidget is added without a
// setup call.
void Hud::load_widgets() {
    for (const std::string& path : Registry::scripts_in(WIDGETS_FOLDER)) {
        std::unique_ptr<engine::Node> node = engine::Plugins::create(path);
        if (!node) continue;
        node->set_name(engine::Plugins::pascal_case(engine::Plugins::base_name(path)));
        engine::Node* widget = root->add_child(std::move(node));
        if (auto* hook = dynamic_cast<HudWidget*>(widget)) hook->setup(*this);
    }
}

// Moves the dares and wishes to the left below the bones row and the help card to the top centre.
// It uses the panels directly, so they must exist already. Dares and wishes get the same spot
// here; fit_panels() then moves the wishes down, which it does only once touch_layout_ is set.
void Hud::apply_touch_layout() {
    touch_layout_ = true;
    _pin(*dares, 0.0f, 0.0f, MARGIN, BELOW_BONES, DaresPanel::WIDTH, 0.0f);
    // The panel now hangs from its top edge, so it has to grow downward instead of upward.
    wishes->set_v_grow_direction(engine::GrowDirection::End);
    _pin(*wishes, 0.0f, 0.0f, MARGIN, BELOW_BONES, WishesPanel::WIDTH, 0.0f);
    help->set_h_grow_direction(engine::GrowDirection::Both);
    _pin(*help, 0.5f, 0.0f, 0.0f, TOP, 0.0f, 0.0f);
}

void Hud::connect_signals() {
    if (Game* game = Game::get()) {
        game->bones_changed.connect(
            this, [this](int total) { _bones->set_text(trf("Bones: %d", {total})); });
        game->toast.connect(
            this, [this](const std::string& text, Color color) { on_toast(text, color); });
        // Rebuilding changes only the count label's text, not the label itself, so the pulse can
        // follow on the same label.
        game->dare_progress.connect(this, [this](const std::string&, int, int, bool done) {
            rebuild_dares();
            if (done) dares->pulse_count();
        });
    }
    if (I18n* i18n = I18n::get())
        i18n->language_changed.connect(this, [this](const std::string&) { refresh_texts(); });
}

void Hud::first_start() {
    Game* game = Game::get();
    if (!game) return;
    const Json* found = ej::find(game->extra(), "hud");
    // Works on a copy so that other keys in the section survive; a missing or broken section
    // starts as an empty object.
    Json section = found && found->is_object() ? *found : Json::object();
    if (ej::flag(section, "help_seen", false)) return;
    section["help_seen"] = true;
    game->extra()["hud"] = section;  // reaches the file with the next save
    // Not opened by the player, so the dares panel keeps its short list.
    set_help(true, false);
    // Must follow set_help(), which sets the countdown to 0.
    help_countdown_ = HELP_AUTO;
}

// ---- texts ----

void Hud::refresh_texts() {
    _wag_label->set_text(tr("Tail-Wag"));
    _bones->set_text(trf("Bones: %d", {Game::get() ? Game::get()->bones : 0}));
    rebuild_dares();
    refresh_wishes();
    rebuild_help();
    // The panes are not rebuilt here; the flag makes the next sync_panes() build them anew with
    // the current texts.
    panes_dirty_ = true;
}

void Hud::refresh_wishes() {
    if (WishesPanel* w = wishes.get()) w->refresh(pawn ? pawn->species() : no_species());
}

void Hud::rebuild_dares() {
    if (DaresPanel* d = dares.get()) d->rebuild(help_full_);
}

void Hud::rebuild_help() {
    if (HelpCard* h = help.get()) h->rebuild(pawn ? pawn->species() : no_species());
}

void Hud::on_toast(const std::string& text, Color color) {
    if (ToastColumn* t = toasts.get()) t->add(text, color);
}

// ---- operations ----

void Hud::set_help(bool on, bool by_player) {
    if (!help) return;
    help->set_visible(on);
    // Only a card opened by the player counts as full. The flag has to be set before
    // rebuild_dares() below, which reads it.
    help_full_ = on && by_player;
    // Ends the first-start countdown, so a card the player has just opened is not closed by it.
    help_countdown_ = 0.0;
    // process() follows device changes only while the card is visible, so a change made while it
    // was hidden is caught up here.
    if (on && help->pad_flag != Prompts::uses_pad(0)) rebuild_help();
    rebuild_dares();
}

int Hud::dare_rows_shown() const { return dares ? dares->rows_shown() : 0; }

int Hud::toast_count() const { return toasts ? toasts->count() : 0; }

std::string Hud::toast_text(int i) const { return toasts ? toasts->text(i) : ""; }

void Hud::clear_toasts() {
    if (toasts) toasts->clear();
}

std::string Hud::need_icon_kind() const {
    const NeedIcon* icon = _need_icon.get();
    return icon && icon->visible() ? icon->kind : "";
}

// ---- every frame ----

void Hud::input(const engine::InputEvent& event) { Prompts::note_event(event); }

void Hud::process(double dt) {
    if (!set_up_) return;
    // 1. The help key opens the full card, and closes it again.
    read_help_key();
    // 2. The first-start showing runs out.
    if (help_countdown_ > 0.0) {
        help_countdown_ -= dt;
        if (help_countdown_ <= 0.0) {
            help_countdown_ = 0.0;
            if (!help_full_) help->hide();
        }
    }
    // 3. The chips follow the device player 1 used last.
    if (help->visible() && help->pad_flag != Prompts::uses_pad(0)) rebuild_help();
    // 4. The tuning key, then the reset hold; a reset ends the HUD's frame.
    toggle_tuning();
    if (hold_reset(dt)) return;
    // 5. The toasts age.
    toasts->age(dt);
    // 6. The panels fit their content.
    fit_panels();
    // 7. The player panes.
    sync_panes();
    // 8. Player 1's wag bar, need icon and motive numbers.
    update_wag();
}

// False outside the tree, without an input map or for an action the map lacks, so callers may ask
// for actions that are not defined.
bool Hud::pressed_now(std::string_view action) const {
    const engine::SceneTree* t = tree();
    if (!t) return false;
    const auto* map = t->find_server<engine::InputMap>();
    return map && map->has_action(action) && map->is_action_just_pressed(action);
}

void Hud::read_help_key() {
    bool pressed = pressed_now("help");
    // Tries "p2_help" to "p4_help" and stops at the first hit, so two players pressing in the same
    // frame toggle the card once.
    for (int n = 2; n <= MAX_PLAYERS && !pressed; ++n)
        pressed = pressed_now(engine::format("p%d_help", {n}));
    // Toggles on the full state, not on visibility. During the first-start showing the card is
    // visible but not full, so the key opens the full version instead of closing it.
    if (pressed) set_help(!help_full_);
}

void Hud::toggle_tuning() {
    if (!pressed_now("tune")) return;
    const bool shown = !tuning->visible();
    tuning->set_visible(shown);
    _motives->set_visible(shown);
    // The pointer is released while the tuning panel is shown and captured again when it closes.
    if (auto* window = tree()->find_server<engine::Window>(); window && window->is_open())
        window->set_mouse_captured(!shown);
}

bool Hud::hold_reset(double dt) {
    const auto* map = tree()->find_server<engine::InputMap>();
    if (!map || !map->has_action("reset_save") || !map->is_action_pressed("reset_save")) {
        // Letting go at any point starts the hold over; the time does not add up across presses.
        reset_t_ = 0.0;
        return false;
    }
    Game* game = Game::get();
    // The timer is exactly 0 only before hold time has been added, so the message comes at the
    // start of a hold and not on every frame.
    if (reset_t_ == 0.0 && game)
        game->say(trf("Keep holding %s to start over...", {Prompts::button("reset_save", 0)}),
                  RESET_ORANGE);
    reset_t_ += dt;
    if (reset_t_ < RESET_HOLD - RESET_EPSILON) return false;
    // Cleared before the reset, so a key that stays down has to be held for the full time again.
    reset_t_ = 0.0;
    if (game) game->reset_save();
    return true;
}

void Hud::fit_panels() {
    // The dares panel grows downward and the wishes panel upward from their anchored edge by
    // themselves; with touch controls the wishes sit under the dares panel.
    if (!touch_layout_) return;
    // With the dares panel at 96 and 150 high, the wishes start at 96 + 150 + 10 = 256. This is
    // worked out each frame because the dares panel's height changes with its rows.
    const float below = dares->offset(engine::Side::Top) + dares->size().y + WISHES_GAP;
    wishes->set_offset(engine::Side::Top, below);
    // Top and bottom get the same offset, which leaves the height to the content.
    wishes->set_offset(engine::Side::Bottom, below);
}

// The world's pawns in their order, leaving out any that no longer exist. The position in this
// list is the player index the panes are built with.
std::vector<engine::Ref<PetPawn>> Hud::players() const {
    std::vector<engine::Ref<PetPawn>> out;
    if (const Backyard* w = world(); w && !w->pawns.empty()) {
        for (const engine::Ref<PetPawn>& p : w->pawns)
            if (p) out.push_back(p);
        return out;
    }
    if (pawn) out.push_back(pawn);
    return out;
}

void Hud::sync_panes() {
    const std::vector<engine::Ref<PetPawn>> now = players();
    const int n = static_cast<int>(now.size());
    const Backyard* w = world();
    // A merged camera counts only with two or more players, so a single player gets the unmerged
    // layout.
    const bool merged = w && w->camera_merged && n >= 2;
    // Panes are rebuilt when marked dirty, when merging starts or ends, or when the number of
    // players changes. The loop below also catches a pawn that is gone or replaced; it runs only
    // when the sizes match, which keeps now[i] in range.
    bool rebuild = panes_dirty_ || merged != panes_merged_ || size_t(n) != _panes.size();
    for (size_t i = 0; i < _panes.size() && !rebuild; ++i)
        rebuild = !_panes[i].pawn || !(_panes[i].pawn == now[i]);
    if (rebuild) {
        // The old panes have to leave the root before the list is cleared, as the list is what
        // still points to them.
        for (PaneHud& p : _panes)
            if (engine::Control* c = p.pane.get()) root->remove_child(c);
        _panes.clear();
        for (int i = 0; i < n; ++i)
            _panes.push_back(
                PaneHud::build(*root, now[size_t(i)].get(), i, n, merged, TouchControls::enabled));
        panes_merged_ = merged;
        panes_dirty_ = false;
    }
    // Starts from 0 each frame and is handed to the panes in player order.
    int stack = 0;
    for (PaneHud& p : _panes) {
        if (!merged && w) fit_to_view(p, *w, *root);
        p.update(merged, stack);
    }
}

void Hud::update_wag() {
    const PetPawn* pet = pawn.get();
    const Needs* needs = pet ? pet->get_component_as<Needs>("needs") : nullptr;
    // Without a pet or its needs, the bar, icon and numbers keep what they last showed.
    if (!needs) return;
    show_wag(*_wag_bar, needs->tail_wag());
    feed_need_icon(*_need_icon, *needs);
    // The motive line is shown and hidden with the tuning panel, so its text is put together only
    // while visible.
    if (!_motives->visible()) return;
    std::string line;
    for (const Needs::Motive& m : needs->motives) {
        if (!line.empty()) line += "  ";
        // The cast drops the fraction, so a level of 73.9 reads 73.
        line += tr(m.name) + " " + std::to_string(static_cast<int>(m.level));
    }
    if (needs->napping) line += "   " + tr("(napping)");
    _motives->set_text(line);
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::Hud);
