/*
 * Pauses the game behind a centred window of setting rows and keeps what the player picks in one
 * JSON record. setup() loads the record, builds the rows and applies it; after that a slider or
 * switch calls set_setting(), which stores the value, applies the record again and redraws the
 * controls from it. close() copies the record into the game's save data and saves, while starting
 * over makes that copy itself before it reloads the scene. Starting over and switching sharing on
 * are holds, timed by process() each frame, and being open means no more than being visible.
 */
#include "game/ui/widgets/pause_menu.h"

#include <algorithm>

#include "engine/app/window.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/io/json.h"
#include "engine/os/os.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/range.h"
#include "engine/ui/ui_server.h"
#include "game/core/game.h"
#include "game/core/hooks.h"
#include "game/core/i18n.h"
#include "game/pause_menu/hold_ring.h"
#include "game/pause_menu/menu_rows.h"
#include "game/pause_menu/settings.h"
#include "game/ui/title.h"
#include "game/world/backyard.h"

namespace grivvy {

namespace ej = engine::json;
using engine::Color;

namespace {

const Color DIM{0.05f, 0.03f, 0.12f, 0.72f};
const Color PANEL = Color::hex("#2b2140"), PANEL_RIM = Color::hex("#ffd166");
constexpr float PANEL_RADIUS = 28.0f, PANEL_MARGIN = 28.0f, PANEL_RIM_WIDTH = 4.0f;
constexpr float ROWS_GAP = 6.0f;
constexpr float FIT_MARGIN = 12.0f;  // px kept free around the window
constexpr int HEADING_SIZE = 44, SUB_SIZE = 20;
const Color HEADING = Color::hex("#fff3c4"), SUB = Color::hex("#ffe8b0");
constexpr glm::vec2 RING_SIZE{60, 60};
constexpr float POP_PITCH = 0.8f;
constexpr int LEFT_BUTTON = 1;
constexpr std::string_view NO_BORROWERS = "--no-borrowers";
constexpr std::string_view ONLINE_GROUP = "online_system";

// The rows' badges: kind and colour.
struct Badge {
    std::string_view kind;
    const char* color;
};
constexpr Badge RESUME{"resume", "#06d6a0"}, MUSIC{"music", "#118ab2"}, SOUND{"sound", "#118ab2"},
    CRITTERS{"critter", "#8ac926"}, BORROWERS{"borrower", "#8ac926"}, TEXT{"text", "#ffd166"},
    SHARE{"house", "#ff9f43"}, LANGUAGE{"language", "#c77dff"}, REPORT{"critter", "#ffd166"},
    RESTART{"restart", "#ef476f"}, QUIT{"quit", "#8d99ae"};

engine::HBoxContainer* badge_row(engine::Control& column, const Badge& b) {
    return menu_rows::row(column, b.kind, Color::hex(b.color));
}

bool is_pad(const engine::InputEvent& e) {
    return e.type == engine::InputType::JoypadButton || e.type == engine::InputType::JoypadMotion;
}

}  // namespace

PauseMenu::PauseMenu() : Control("PauseMenu"), settings_(std::make_unique<Json>(Json::object())) {}

PauseMenu::~PauseMenu() = default;

// ---- set-up ----

void PauseMenu::setup(HudHost& hud) {
    hud_ = dynamic_cast<engine::Node*>(&hud);
    set_name("PauseMenu");
    // The menu pauses the tree it lives in, so it must go on processing there: otherwise its holds
    // would not count and no key could close it again.
    set_process_mode(engine::ProcessMode::Always);
    set_anchors_preset(engine::LayoutPreset::FullRect);
    set_mouse_filter(engine::MouseFilter::Stop);
    // is_open() reads the visibility, so this is what makes the menu start closed.
    hide();
    set_z_index(DRAW_ORDER);
    // The settings: the defaults, the borrowers as they are now, then what the save holds.
    Game* game = Game::get();
    // Null without a game or without a saved section. load() then starts from an empty object, and
    // the last step leaves borrowers_enabled as the game has it, since there is no saved choice to
    // put in its place.
    const Json* saved = game ? ej::find(game->extra(), settings::SECTION) : nullptr;
    *settings_ =
        settings::load(saved ? *saved : Json::object(), game ? game->borrowers_enabled : true);
    build_window();
    _apply(saved && saved->is_object());
}

void PauseMenu::build_window() {
    auto* dim = make_child<engine::ColorRect>(DIM, "Dim");
    dim->set_anchors_preset(engine::LayoutPreset::FullRect);
    auto* p = make_child<engine::PanelContainer>("Window");
    engine::StyleBoxFlat box = engine::StyleBoxFlat::filled(PANEL, PANEL_RADIUS);
    box.set_border_width_all(PANEL_RIM_WIDTH);
    box.border_color = PANEL_RIM;
    box.set_content_margin_all(PANEL_MARGIN);
    p->set_style(box);
    // All four anchors sit on the middle and the window grows both ways, so it stays centred
    // however tall its rows become, for instance after the text size changes.
    p->set_anchors(0.5f, 0.5f, 0.5f, 0.5f);
    p->set_h_grow_direction(engine::GrowDirection::Both);
    p->set_v_grow_direction(engine::GrowDirection::Both);
    panel = p;
    auto* column = p->make_child<engine::VBoxContainer>("Rows");
    column->set_separation(ROWS_GAP);
    build_rows(*column);
    // Comes after build_rows() and after the record is loaded: it reads the values to show and
    // uses the labels and buttons without testing them for null.
    update_controls();
}

void PauseMenu::build_rows(engine::Control& column) {
    engine::Ref<PauseMenu> self = this;
    heading_ = HudHost::_label(column, HEADING_SIZE, HEADING);
    heading_->set_horizontal_alignment(engine::HAlign::Center);

    keep_playing = menu_rows::button(*badge_row(column, RESUME), "");
    keep_playing->pressed.connect(this, [self] {
        if (self) self->close();
    });

    // The three levels.
    const auto level_row = [&](const Badge& b, const char* key, engine::Ref<engine::Label>& label) {
        menu_rows::Slider s = menu_rows::slider(*badge_row(column, b));
        label = s.label;
        // The key is both the name in the settings record and the index here: update_controls()
        // looks the value up by it, so the two spellings must agree.
        sliders[key] = s.slider;
        const std::string k = key;
        // A change made while update_controls() runs is ignored; otherwise drawing the record
        // would store it again and start another update.
        s.slider->value_changed.connect(this, [self, k](double v) {
            if (self && !self->updating_) self->set_setting(k, v);
        });
    };
    level_row(MUSIC, "music_volume", music_label_);
    level_row(SOUND, "sound_volume", sound_label_);
    level_row(CRITTERS, "critter_comfort", critter_label_);

    // The two plain switches.
    const auto switch_row = [&](const Badge& b, const char* key) {
        engine::CheckButton* t = menu_rows::toggle(*badge_row(column, b), "");
        // update_controls() asks for "borrowers" and "big_text" by name and uses the result at
        // once; on a std::map a misspelt key would insert an empty reference there instead of
        // failing.
        toggles[key] = t;
        const std::string k = key;
        t->toggled.connect(this, [self, k](bool on) {
            if (self && !self->updating_) self->set_setting(k, on);
        });
    };
    switch_row(BORROWERS, "borrowers");
    switch_row(TEXT, "big_text");

    // Sharing reacts on the press: turning it on takes a hold.
    engine::HBoxContainer* share = badge_row(column, SHARE);
    auto* stack = share->make_child<engine::VBoxContainer>("Share");
    stack->set_separation(2.0f);
    stack->set_v_size_flags(engine::size_flags::SHRINK_CENTER);
    _share = menu_rows::toggle(*stack, "");
    // Acting on the press lets on_share_pressed() start the hold at the moment the button goes
    // down; hold_share() then counts while it stays down.
    _share->set_action_mode(engine::ActionMode::Press);
    _share->toggled.connect(this, [self](bool on) {
        if (self && !self->updating_) self->on_share_pressed(on);
    });
    _share_sub = HudHost::_label(*stack, SUB_SIZE, SUB);
    _share_sub->hide();
    auto* share_ring = share->make_child<HoldRing>();
    share_ring->set_custom_minimum_size(RING_SIZE);
    share_ring->set_v_size_flags(engine::size_flags::SHRINK_CENTER);
    _share_ring = share_ring;

    // The language chips keep their own names.
    engine::HBoxContainer* langs = badge_row(column, LANGUAGE);
    auto* chips = langs->make_child<engine::HBoxContainer>("Chips");
    chips->set_separation(menu_rows::CHIP_GAP);
    for (const Title::LangRow& l : Title::LANGS) {
        engine::Button* chip = menu_rows::language_chip(*chips, std::string(l.chip), l.icon);
        const std::string code(l.code);
        chip->pressed.connect(this, [self, code] {
            if (self) self->choose_language(code);
        });
        lang_buttons[code] = chip;
    }

    _report = menu_rows::button(*badge_row(column, REPORT), "");
    _report->pressed.connect(this, [self] {
        if (self) self->open_report();
    });

    engine::HBoxContainer* restart = badge_row(column, RESTART);
    restart_button = menu_rows::button(*restart, "");
    // Only the press is noted here. hold_restart() does the counting and clears the flag when the
    // mouse button comes up, wherever the pointer is by then.
    restart_button->gui_input_event.connect(this, [self](const engine::InputEvent& e) {
        if (self && e.type == engine::InputType::MouseButton && e.button == LEFT_BUTTON &&
            e.pressed)
            self->mouse_on_restart_ = true;
    });
    auto* ring = restart->make_child<HoldRing>();
    ring->set_custom_minimum_size(RING_SIZE);
    ring->set_v_size_flags(engine::size_flags::SHRINK_CENTER);
    restart_ring = ring;

    engine::HBoxContainer* quit = badge_row(column, QUIT);
    quit_button = menu_rows::button(*quit, "");
    quit_button->pressed.connect(this, [self] {
        if (!self) return;
        self->close();  // saves the settings first
        if (engine::SceneTree* t = self->tree()) t->quit(0);
    });
    // Hides the row with its badge, while quit_button itself stays, as update_controls() still
    // sets its text.
    if (engine::os::has_feature("web")) quit->hide();
}

// ---- the controls ----

void PauseMenu::update_controls() {
    updating_ = true;
    // Texts are built now, so they follow the language.
    heading_->set_text(tr("PAUSED"));
    keep_playing->set_text(tr("Keep playing!"));
    music_label_->set_text(tr("Music"));
    sound_label_->set_text(tr("Sounds"));
    critter_label_->set_text(tr("Critters"));
    toggles["borrowers"]->set_text(tr("Sneaky birds"));
    toggles["big_text"]->set_text(tr("Big text"));
    _share->set_text(tr("Share progress with the family board"));
    _report->set_text(tr("Tell us a bug or an idea"));
    restart_button->set_text(tr("Hold to start over"));
    quit_button->set_text(tr("Quit"));
    // Values, with the change handlers silenced.
    for (auto& [key, slider] : sliders)
        if (slider) slider->set_value_no_signal(ej::num(settings(), key, 1.0));
    for (auto& [key, t] : toggles)
        if (t) t->set_pressed_no_signal(ej::flag(settings(), key, false));
    const bool sharing = ej::flag(settings(), "share_progress", false);
    _share->set_pressed_no_signal(sharing);
    const Game* game = Game::get();
    const std::string nickname =
        game ? ej::text(ej::object(game->extra(), "online"), "nickname") : std::string();
    _share_sub->set_text(trf("Playing as %s", {nickname}));
    _share_sub->set_visible(sharing && !nickname.empty());
    const std::string current = I18n::get() ? I18n::get()->language() : "en";
    for (auto& [code, chip] : lang_buttons)
        if (chip) chip->set_pressed_no_signal(code == current);
    updating_ = false;
}

// ---- opening and closing ----

void PauseMenu::open() {
    if (is_open()) return;
    update_controls();
    show();
    move_to_front();
    if (engine::SceneTree* t = tree()) t->set_paused(true);
    reset_holds();
    set_pointer_free(true);
    fit_window();
    if (keep_playing) keep_playing->grab_focus();
    if (Game* game = Game::get()) game->play_sfx("pop", std::nullopt, POP_PITCH);
}

void PauseMenu::close() {
    // Already closed means nothing to save or unpause, so a second call leaves a pause set by
    // another window alone.
    if (!is_open()) return;
    hide();
    if (engine::SceneTree* t = tree()) t->set_paused(false);
    reset_holds();
    if (Game* game = Game::get()) {
        game->extra()[std::string(settings::SECTION)] = settings();
        game->save_game();
    }
    set_pointer_free(false);
}

void PauseMenu::toggle() {
    if (is_open())
        close();
    else
        open();
}

void PauseMenu::open_report() {
    // Closes first: close() unpauses the tree and captures the pointer, which would undo what the
    // report window sets if it came after. It also has the menu out of sight before the report box
    // takes its picture of the game.
    close();
    // The report box, when it is there, is a sibling under the HUD's root.
    engine::Node* box = parent() ? parent()->find_child(REPORT_BOX) : nullptr;
    if (auto* window = dynamic_cast<MenuWindow*>(box)) window->open();
}

engine::Button* PauseMenu::share_toggle() { return _share.get(); }

engine::Label* PauseMenu::share_sub() { return _share_sub.get(); }

engine::Button* PauseMenu::report_row() { return _report.get(); }

float PauseMenu::share_ring_progress() const {
    return _share_ring ? _share_ring->progress() : 0.0f;
}

// Called on both opening and closing, so half a hold from one visit does not count towards the
// next.
void PauseMenu::reset_holds() {
    restart_t_ = 0.0;
    mouse_on_restart_ = false;
    share_t_ = 0.0;
    _share_down = false;
    if (restart_ring) restart_ring->set_progress(0.0f);
    if (_share_ring) _share_ring->set_progress(0.0f);
}

void PauseMenu::set_pointer_free(bool free) {
    engine::SceneTree* t = tree();
    if (!t || !settings::has_display(*t)) return;
    // The self-check leaves the pointer free throughout, as the world does.
    if (!free && engine::os::has_arg("--autotest")) return;
    t->find_server<engine::Window>()->set_mouse_captured(!free);
}

// ---- settings ----

void PauseMenu::set_setting(const std::string& key, const Json& value) {
    settings()[key] = value;
    // The two critter settings are kept from contradicting each other. A comfort of 0 switches the
    // borrowers off and 0.3 switches them on; switching the borrowers on at comfort 0 lifts it to
    // 0.5, as at 0 _apply() would keep them off regardless.
    if (key == "critter_comfort") settings()["borrowers"] = ej::as_num(value, 0.0) > 0.0;
    if (key == "borrowers" && value.is_boolean() && value.get<bool>() &&
        ej::num(settings(), "critter_comfort", 1.0) <= 0.0)
        settings()["critter_comfort"] = 0.5;
    if (key == "share_progress") {
        const bool on = value.is_boolean() && value.get<bool>();
        // Copied into the save data before the group is told, so that a listener reading the
        // section there finds the new choice. Writing the file still waits for close().
        if (Game* game = Game::get()) game->extra()[std::string(settings::SECTION)] = settings();
        if (engine::SceneTree* t = tree())
            t->call_group<SharingSwitch>(ONLINE_GROUP,
                                         [on](SharingSwitch& s) { s.set_sharing(on); });
    }
    _apply(true);
    update_controls();
}

void PauseMenu::_apply(bool apply_borrowers) {
    engine::SceneTree* t = tree();
    // 1 and 2. The master bus and the music player.
    if (t) settings::apply_sound(*t, settings());
    settings::apply_music(settings());
    // 3. The borrowers, unless the command line switched them off for the run.
    Game* game = Game::get();
    if (apply_borrowers && game && !engine::os::has_arg(NO_BORROWERS))
        game->borrowers_enabled = ej::flag(settings(), "borrowers", true) &&
                                  ej::num(settings(), "critter_comfort", 1.0) > 0.0;
    // 4. The text size.
    if (t) settings::apply_text_size(*t, settings());
}

float PauseMenu::music_db() const {
    return settings::music_db(settings::level(settings(), "music_volume"));
}

void PauseMenu::choose_language(std::string_view code) {
    // A pressed chip may have toggled itself, so the marks are set again from the code; pressing
    // the current language leaves its chip pressed and goes no further.
    for (auto& [c, chip] : lang_buttons)
        if (chip) chip->set_pressed_no_signal(c == code);
    I18n* i18n = I18n::get();
    if (!i18n || i18n->language() == code) return;
    // Order matters: the code goes into the record first so that close() saves it, and the
    // language changes last, with the menu closed and the tree unpaused.
    settings()["language"] = std::string(code);
    close();
    i18n->set_language(std::string(code), true);
}

void PauseMenu::on_share_pressed(bool on) {
    if (on && !ej::flag(settings(), "share_progress", false)) {
        // A tap never switches sharing on: the toggle stays off while the hold counts.
        updating_ = true;
        _share->set_pressed_no_signal(false);
        updating_ = false;
        _share_down = true;
        return;
    }
    _share_down = false;
    share_t_ = 0.0;
    set_setting("share_progress", false);
}

// ---- input ----

bool PauseMenu::from_player(const engine::InputEvent& event) const {
    // Events from anything but a pad pass. Without a world, as when the HUD cannot be reached, a
    // pad passes too, since there is no list of joined devices to check.
    if (!is_pad(event)) return true;
    const auto* host = dynamic_cast<const HudHost*>(hud_.get());
    const Backyard* world = host ? host->world() : nullptr;
    return !world || world->_joined_devices.contains(event.device);
}

void PauseMenu::input(const engine::InputEvent& event) {
    if (event.echo || !tree()) return;
    auto& map = engine::InputMap::of(*tree());
    // 1. Any player's pause action opens and closes the menu.
    for (std::string_view action : PAUSE_ACTIONS) {
        if (!map.has_action(action) || !map.is_action_pressed(event, action)) continue;
        // Returns without marking the event as handled, and before the cancel step, so a button of
        // an unjoined pad that is bound to pause does nothing to the menu.
        if (!from_player(event)) return;
        toggle();
        tree()->set_input_as_handled();
        return;
    }
    // 2. Cancel closes it.
    if (is_open() && map.is_action_pressed(event, "ui_cancel")) {
        close();
        tree()->set_input_as_handled();
    }
}

// ---- every frame ----

void PauseMenu::process(double dt) {
    if (!is_open()) return;
    hold_restart(dt);
    // hold_restart() hides the menu when it fires, and a scene about to be reloaded needs no more
    // counting.
    if (!is_open()) return;
    hold_share(dt);
    fit_window();
}

void PauseMenu::hold_restart(double dt) {
    engine::SceneTree* t = tree();
    engine::Button* button = restart_button.get();
    if (!t || !button) return;
    // 1. Held by the mouse that went down on it, or by accept while it has the focus.
    const auto* ui = t->find_server<engine::UiServer>();
    // The button state is asked from the UI server, so a release away from the button ends the
    // hold too; without a server the flag is cleared.
    if (mouse_on_restart_ && !(ui && ui->is_mouse_button_pressed(LEFT_BUTTON)))
        mouse_on_restart_ = false;
    const auto* map = t->find_server<engine::InputMap>();
    const bool held =
        mouse_on_restart_ || (button->has_focus() && map && map->is_action_pressed("ui_accept"));
    // 2. Held long enough: progress cleared, the settings kept, the scene anew.
    if (held) {
        restart_t_ += dt;
        if (restart_t_ >= HOLD_SECONDS) {
            restart_t_ = 0.0;
            // Unpaused by hand, because this way out skips close(). For the same reason the record
            // is copied into the save data here, before clear_progress() runs.
            t->set_paused(false);
            if (Game* game = Game::get())
                game->extra()[std::string(settings::SECTION)] = settings();
            Title::clear_progress();
            t->reload_current_scene();
            hide();
            return;
        }
    } else {
        // 3. Let go: the ring drains three times as fast.
        restart_t_ = std::max(0.0, restart_t_ - 3.0 * dt);
    }
    // With 3 seconds as the full hold, 1.5 s held shows 0.5, and letting go empties it in half a
    // second.
    if (restart_ring) restart_ring->set_progress(static_cast<float>(restart_t_ / HOLD_SECONDS));
}

void PauseMenu::hold_share(double dt) {
    engine::SceneTree* t = tree();
    if (!t) return;
    const auto* ui = t->find_server<engine::UiServer>();
    const auto* map = t->find_server<engine::InputMap>();
    // Any press of the button or accept counts, not just one over the toggle: what ties the hold
    // to the toggle is _share_down, set on its press.
    const bool mouse = ui && ui->is_mouse_button_pressed(LEFT_BUTTON);
    const bool accept = map && map->is_action_pressed("ui_accept");
    // The hold ends as soon as neither the mouse button nor accept is held.
    if (_share_down && !mouse && !accept) _share_down = false;
    if (_share_down && !ej::flag(settings(), "share_progress", false)) {
        share_t_ += dt;
        if (share_t_ >= SHARE_HOLD_SECONDS) {
            share_t_ = 0.0;
            _share_down = false;
            set_setting("share_progress", true);
            if (Game* game = Game::get()) game->play_sfx("chime");
        }
    } else {
        share_t_ = std::max(0.0, share_t_ - 3.0 * dt);
    }
    if (_share_ring) _share_ring->set_progress(static_cast<float>(share_t_ / SHARE_HOLD_SECONDS));
}

void PauseMenu::fit_window() {
    engine::PanelContainer* p = panel.get();
    if (!p) return;
    // Scaled down as a whole when it is taller than the screen (big text gives 576 px).
    const glm::vec2 screen = size(), window = p->size();
    // A screen 540 px high leaves 540 - 24 = 516 px, so a window of 576 px is scaled by 516 / 576,
    // about 0.9. One that fits keeps 1, and the test for a height above 0 keeps the division
    // valid.
    const float room = screen.y - 2.0f * FIT_MARGIN;
    const float scale = window.y > room && window.y > 0.0f ? room / window.y : 1.0f;
    // The pivot is the window's middle, so shrinking keeps it centred; it is set each time because
    // the window's size can change with its texts.
    p->set_pivot_offset(window / 2.0f);
    p->set_scale({scale, scale});
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::PauseMenu);
