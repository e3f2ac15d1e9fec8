/*
 * Turns touches into input actions and camera angles, and paints the stick and buttons that take
 * them. setup() decides whether the controls run and builds the button table. From then on input()
 * gives each finger a role as button, stick or camera, which fingers_ keeps until the finger lifts
 * or is dropped. Buttons reach the game as events through send(), the stick mainly as held
 * strengths through apply_stick(), and a camera finger writes the angles directly. process() lets
 * go of what is held when a pause or a change of build mode hides the buttons.
 */
#include "game/ui/widgets/touch_controls.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/app/window.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/os/os.h"
#include "engine/ui/canvas.h"
#include "game/components/build_mode.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/pawn/pet_pawn.h"
#include "game/ui/prompts.h"

namespace grivvy {

namespace {

using engine::Color;
using glm::vec2;
using Set = TouchControls::Button::Set;

constexpr std::string_view TOUCH_ARG = "--touch";
/// Actions whose mouse bindings go, so a tap is never also a bite or a bark.
constexpr std::string_view MOUSE_FREE[] = {"bite", "bark", "build_place", "build_cancel",
                                           "build_rotate"};
constexpr float PITCH_MIN = -1.2f, PITCH_MAX = 0.35f;  ///< the pet camera's limits (rad)
/// The stick lives in the left 45 % of the screen, below its top quarter.
constexpr float STICK_AREA_W = 0.45f, STICK_AREA_TOP = 0.25f;
constexpr float KNOB_RADIUS = 46.0f;
constexpr vec2 HINT_AT{190.0f, 190.0f};  ///< from the left and the bottom
constexpr float HINT_RING = 70.0f, HINT_DISC = 26.0f;
/// Room kept between the top row's touch areas and the other buttons' (px).
constexpr float TOP_ROW_GAP = 4.0f;

Color hex(const char* text) { return Color::hex(text); }

TouchControls::Button make(const char* id, const char* action, const char* label, float right,
                           float down, float r, Color color, Set set, bool top = false) {
    TouchControls::Button b;
    b.id = id;
    b.action = action;
    b.label = label;
    b.right = right;
    b.down = down;
    b.r = r;
    b.color = color;
    b.set = set;
    b.top = top;
    return b;
}

}  // namespace

TouchControls::TouchControls() : engine::Control("TouchControls") {}

TouchControls::~TouchControls() = default;

// The command-line flag is tested before the window, so it works on a desktop and even without a
// window. Otherwise a null window means no touch controls.
bool TouchControls::wanted(const engine::Window* window) {
    if (engine::os::has_arg(TOUCH_ARG)) return true;
    return Game::is_phone() && window && window->has_touch_screen();
}

// ---- set-up ----

void TouchControls::setup(engine::Ref<PetPawn> p) {
    pawn = p;
    engine::Window* window = tree() ? tree()->find_server<engine::Window>() : nullptr;
    // On with --touch, or on a phone with a touch screen; otherwise hidden and idle.
    enabled = wanted(window);
    set_visible(enabled);
    set_process(enabled);
    set_process_input(enabled);
    if (!enabled) return;

    // Over the whole screen, letting the mouse through; alive under the pause.
    set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);
    set_mouse_filter(engine::MouseFilter::Ignore);
    // process() has to run during a pause, because it is what lets go of the controls held when
    // the pause began.
    set_process_mode(engine::ProcessMode::Always);
    // Touch labels in every prompt; the mouse as a finger on a desktop.
    Prompts::touch = true;
    if (!Game::is_phone() && window) window->set_emulate_touch_from_mouse(true);
    // A tap is never also a bite, a bark or a build click.
    if (tree()) {
        engine::InputMap& map = engine::InputMap::of(*tree());
        for (std::string_view action : MOUSE_FREE) {
            if (!map.has_action(action)) continue;
            // The bindings to keep are copied out before the erase and put back after it. A second
            // set-up finds no mouse button left and keeps the rest as they are.
            std::vector<engine::InputBinding> keep;
            for (const engine::InputBinding& b : map.action_get_events(action))
                if (b.kind != engine::InputBinding::Kind::MouseButton) keep.push_back(b);
            map.action_erase_events(action);
            for (const engine::InputBinding& b : keep) map.action_add_event(action, b);
        }
    }
    build_buttons();
}

void TouchControls::build_buttons() {
    // The numbers are the distance from the right edge, the distance from the bottom (or the top
    // for the last flag) and the radius. The Build set reuses places of the Play set, so b_place
    // sits exactly where bite does, and shown() must keep the two sets apart. Ids have to differ
    // because find_button() takes the first match, but actions may repeat: jump and b_up both
    // press "jump".
    buttons = {
        make("bite", "bite", "Grab", 150, 160, 74, hex("#3cb371"), Set::Play),
        make("jump", "jump", "Jump", 320, 95, 60, hex("#4a90d9"), Set::Play),
        make("bark", "bark", "Bark", 110, 335, 58, hex("#f0883e"), Set::Play),
        make("pounce", "pounce", "Pounce", 300, 265, 44, hex("#d9534f"), Set::Play),
        make("dig", "dig", "Dig", 470, 115, 44, hex("#8b6a45"), Set::Play),
        make("sniff", "sniff", "Sniff", 455, 255, 44, hex("#b58ad9"), Set::Play),
        make("wag", "wag", "Wag!", 120, 500, 44, hex("#ff7ab8"), Set::Play),
        make("play_dead", "play_dead", "Flop", 270, 420, 44, hex("#7f8c9a"), Set::Play),
        make("build", "build", "Build", 430, 395, 44, hex("#e0b03c"), Set::Play),
        make("pause", "pause", "II", 62, 58, 34, hex("#006400").with_alpha(0.85f), Set::Always,
             true),
        make("photo", "photo", "Photo", 150, 58, 34, hex("#00008b").with_alpha(0.85f), Set::Always,
             true),
        make("help", "help", "?", 238, 58, 34, hex("#8a6414").with_alpha(0.85f), Set::Always, true),
        make("gear", "gear_use", "Gear", 600, 95, 44, hex("#2fb5a8"), Set::Play),
        make("b_place", "build_place", "Place", 150, 160, 74, hex("#3cb371"), Set::Build),
        make("b_exit", "build_cancel", "Exit", 110, 335, 58, hex("#d9534f"), Set::Build),
        make("b_next", "build_next", "Change", 300, 265, 48, hex("#e0b03c"), Set::Build),
        make("b_turn", "build_rotate", "Turn", 470, 115, 48, hex("#4a90d9"), Set::Build),
        make("b_up", "jump", "Up", 320, 95, 48, hex("#5aa9e6"), Set::Build),
        make("b_down", "zoomies", "Down", 455, 255, 48, hex("#7f8c9a"), Set::Build),
    };
    // "II" and "?" read the same everywhere.
    for (Button& b : buttons)
        if (b.label != "II" && b.label != "?") b.label = tr(b.label);
}

// ---- where the buttons are ----

float TouchControls::height_scale(vec2 size) const {
    // The top row's lowest touch point, and the room under it.
    float top_row = 0.0f;
    // Each top button here reaches down to 58 + 1.15 * 34 = 97.1 px, so with the gap the other
    // touch areas must stay below y = 101.1.
    for (const Button& b : buttons)
        if (b.top) top_row = std::max(top_row, b.down + HIT_SCALE * b.r);
    const float limit = top_row + TOP_ROW_GAP;
    float scale = 1.0f;
    // The tightest button sets one scale for all, hidden ones included, so the layout does not
    // shift with the build mode. On a screen 600 px high, wag has 600 - 101.1 - 50.6 = 448.3 px
    // for its 500, which gives about 0.897. From about 652 px up the scale is 1.
    for (const Button& b : buttons) {
        if (b.top || b.down <= 0.0f) continue;
        const float room = size.y - limit - HIT_SCALE * b.r;
        // A screen without any room gives 0, which puts the centre on the bottom edge instead of
        // below it.
        scale = std::min(scale, std::max(room, 0.0f) / b.down);
    }
    return scale;
}

// Touch tests and drawing both take their places from here, so a button is pressed where it is
// seen. Only heights shrink, not radii or distances from the right.
vec2 TouchControls::center_of(const Button& b, vec2 size) const {
    if (b.top) return {size.x - b.right, b.down};
    return {size.x - b.right, size.y - b.down * height_scale(size)};
}

bool TouchControls::pet_building() const {
    PetPawn* pet = pawn.get();
    return pet && pet->build_mode;
}

bool TouchControls::shown(const Button& b) const {
    if (b.set == Set::Play && pet_building()) return false;
    if (b.set == Set::Build && !pet_building()) return false;
    // An Always button passes both tests above and depends only on its action being in the input
    // map. Without a pet the Play set counts as the current one.
    return tree() && engine::InputMap::of(*tree()).has_action(b.action);
}

std::vector<TouchControls::Shown> TouchControls::_active_buttons() const {
    std::vector<Shown> out;
    const vec2 s = size();
    for (const Button& b : buttons)
        if (shown(b)) out.push_back({b.id, center_of(b, s), b.r});
    return out;
}

std::vector<std::string> TouchControls::button_ids() const {
    std::vector<std::string> ids;
    for (const Shown& s : _active_buttons()) ids.push_back(s.id);
    return ids;
}

TouchControls::Button* TouchControls::find_button(std::string_view id) {
    for (Button& b : buttons)
        if (b.id == id) return &b;
    return nullptr;
}

// ---- pressing ----

void TouchControls::send(const std::string& action, bool pressed) {
    if (!tree() || !engine::InputMap::of(*tree()).has_action(action)) return;
    engine::InputEvent e;
    e.type = engine::InputType::Action;
    e.action = action;
    e.pressed = pressed;
    e.strength = pressed ? 1.0f : 0.0f;
    e.emulated = true;
    // If this event comes back to input(), it is passed over there, being neither a touch nor a
    // drag.
    tree()->push_input(e);
}

// An unknown id, a hidden button or a repeat of the present state does nothing, so each change
// sends one event. No finger is recorded for the press, so a later call with false is needed to
// end it.
void TouchControls::press_button(std::string_view id, bool pressed) {
    Button* b = find_button(id);
    if (!b || !shown(*b) || b->down_now == pressed) return;
    b->down_now = pressed;
    send(b->action, pressed);
    queue_redraw();
}

void TouchControls::push_stick(vec2 v) {
    const float length = glm::length(v);
    stick = length > 1.0f ? v / length : v;
    apply_stick();
}

void TouchControls::apply_stick() {
    if (!tree()) return;
    engine::InputMap& map = engine::InputMap::of(*tree());
    // Inside the dead zone all four directions are released. Past it the strength is not rescaled,
    // so movement starts at a length just above 0.14, not near zero.
    const vec2 v = glm::length(stick) > DEADZONE ? stick : vec2(0.0f);
    auto hold = [&](const char* action, float strength) {
        if (strength > 0.0f)
            map.action_press(action, strength);
        else
            map.action_release(action);
    };
    // All four are set on every call, so opposite directions cannot stay held together. A stick at
    // {0.6, -0.8} presses move_right at 0.6 and move_forward at 0.8 and releases the other two.
    hold("move_right", std::max(v.x, 0.0f));
    hold("move_left", std::max(-v.x, 0.0f));
    hold("move_back", std::max(v.y, 0.0f));
    hold("move_forward", std::max(-v.y, 0.0f));
    // The event goes out only when this value changes, not on every drag. While building, the
    // stick leaves the action alone, because the b_down button presses the same one.
    const bool zoomies = glm::length(v) >= ZOOMIES_AT && !pet_building();
    if (zoomies != _zoomies) {
        _zoomies = zoomies;
        send("zoomies", zoomies);
    }
    queue_redraw();
}

void TouchControls::release_buttons() {
    for (Button& b : buttons) {
        if (!b.down_now) continue;
        b.down_now = false;
        send(b.action, false);
    }
    // A dropped finger may still be on the glass. With its entry gone, its later drags and its
    // lift are ignored until it touches down again.
    for (auto it = fingers_.begin(); it != fingers_.end();)
        it = it->second.kind == Finger::Kind::Button ? fingers_.erase(it) : std::next(it);
}

// The stick must be zero before apply_stick() runs, since that call is what releases the move
// actions and the zoomies.
void TouchControls::release_all() {
    release_buttons();
    fingers_.clear();
    stick = vec2(0.0f);
    apply_stick();
}

// ---- fingers ----

void TouchControls::input(const engine::InputEvent& event) {
    if (!enabled || !tree() || tree()->paused()) return;
    if (event.type != engine::InputType::Touch && event.type != engine::InputType::Drag) return;
    const vec2 at = window_to_local(event.position);
    if (event.type == engine::InputType::Touch) {
        if (event.pressed)
            finger_down(event.finger, at);
        else
            finger_up(event.finger);
    } else {
        const vec2 from = window_to_local(event.position - event.relative);
        finger_drag(event.finger, at, at - from);
    }
    // The touch is the controls': nothing behind them takes it too.
    tree()->set_input_as_handled();
}

// Buttons are tried before the stick area, so they win where the two overlap. On a 1280 x 720
// screen the stick takes touches left of x = 576 and below y = 180.
void TouchControls::finger_down(int finger, vec2 at) {
    // If the same index comes down again without a lift, its old button or stick is released
    // before the new entry replaces it.
    finger_up(finger);
    const vec2 s = size();
    // A shown button within reach takes the finger, the first in table order.
    for (Button& b : buttons) {
        if (!shown(b) || glm::distance(at, center_of(b, s)) > HIT_SCALE * b.r) continue;
        fingers_[finger] = {Finger::Kind::Button, b.id, at, at};
        b.down_now = true;
        send(b.action, true);
        queue_redraw();
        return;
    }
    // The left part below the top quarter holds a floating stick; the rest turns the camera.
    if (at.x < STICK_AREA_W * s.x && at.y > STICK_AREA_TOP * s.y)
        fingers_[finger] = {Finger::Kind::Stick, "", at, at};
    else
        fingers_[finger] = {Finger::Kind::Cam, "", at, at};
}

void TouchControls::finger_up(int finger) {
    auto it = fingers_.find(finger);
    if (it == fingers_.end()) return;
    Finger f = it->second;
    fingers_.erase(it);
    if (f.kind == Finger::Kind::Button) {
        // Another finger on the same button, or press_button(), may have let it go already; then
        // no second release is sent.
        if (Button* b = find_button(f.button); b && b->down_now) {
            b->down_now = false;
            send(b->action, false);
        }
    } else if (f.kind == Finger::Kind::Stick) {
        stick = vec2(0.0f);
        apply_stick();
    }
    queue_redraw();
}

void TouchControls::finger_drag(int finger, vec2 at, vec2 motion) {
    auto it = fingers_.find(finger);
    if (it == fingers_.end()) return;
    // A finger that came down on a button keeps it pressed wherever it slides, as only a lift or a
    // drop ends that role.
    Finger& f = it->second;
    f.position = at;
    if (f.kind == Finger::Kind::Stick) {
        vec2 v = (at - f.origin) / STICK_RADIUS;
        const float length = glm::length(v);
        if (length > 1.0f) {
            // The stick's centre follows the finger, one radius behind it.
            v /= length;
            // With the origin at x = 200 and the finger level with it at x = 430, the offset is
            // two radii: the stick becomes {1, 0} and the origin moves to x = 315. Moving the
            // finger back then eases the stick at once, with no overshoot to undo first.
            f.origin = at - v * STICK_RADIUS;
        }
        stick = v;
        apply_stick();
    } else if (f.kind == Finger::Kind::Cam) {
        turn_camera(motion);
    }
}

void TouchControls::turn_camera(vec2 motion) {
    PetPawn* pet = pawn.get();
    if (!pet) return;
    // Build mode has its own camera angles and pitch limits. The pet's own angles stay untouched
    // while building, even if the component is not found.
    if (pet->build_mode) {
        if (auto* build = pet->get_component_as<BuildMode>("build")) {
            build->_yaw -= motion.x * CAM_YAW_SPEED;
            build->_pitch = std::clamp(build->_pitch - motion.y * CAM_PITCH_SPEED,
                                       BuildMode::PITCH_MIN, BuildMode::PITCH_MAX);
        }
        return;
    }
    // Dragging 100 px right lowers the yaw by 0.65 rad, and 100 px down lowers the pitch by 0.45
    // rad. Only the pitch has limits.
    pet->cam_yaw -= motion.x * CAM_YAW_SPEED;
    pet->cam_pitch = std::clamp(pet->cam_pitch - motion.y * CAM_PITCH_SPEED, PITCH_MIN, PITCH_MAX);
}

// ---- every frame, also while paused ----

void TouchControls::process(double) {
    if (!enabled || !tree()) return;
    // Paused: everything let go, nothing drawn.
    if (tree()->paused()) {
        // release_all() leaves all three of these at rest, so the releases are not repeated on
        // every paused frame.
        if (!fingers_.empty() || stick != vec2(0.0f) || _zoomies) release_all();
        queue_redraw();
        return;
    }
    // A switch of build mode lets the buttons go; the stick and the camera stay.
    if (pet_building() != build_seen_) {
        build_seen_ = pet_building();
        release_buttons();
    }
    // The pointer stays free for the fingers.
    if (auto* window = tree()->find_server<engine::Window>(); window && window->mouse_captured())
        window->set_mouse_captured(false);
    queue_redraw();
}

// The move strengths are held in the input map, not in this control, so they must be released
// before it leaves the tree.
void TouchControls::exit_tree() {
    if (enabled) release_all();
}

// ---- drawing ----

void TouchControls::draw(engine::Canvas& canvas) {
    if (!enabled || !tree() || tree()->paused()) return;
    const vec2 s = size();
    const Color white = engine::colors::WHITE;
    bool stick_shown = false;
    for (const auto& [index, f] : fingers_) {
        if (f.kind != Finger::Kind::Stick) continue;
        stick_shown = true;
        canvas.draw_circle(f.origin, STICK_RADIUS, Color{0.05f, 0.05f, 0.08f, 0.35f});
        const Color ring = _zoomies ? Color{1.0f, 0.6f, 0.25f, 0.9f} : white.with_alpha(0.55f);
        canvas.draw_circle(f.origin, STICK_RADIUS, ring, false, 4.0f, true);
        canvas.draw_circle(f.origin + stick * STICK_RADIUS, KNOB_RADIUS, white.with_alpha(0.75f));
        if (_zoomies) {
            const float y = f.origin.y - STICK_RADIUS - 18.0f;
            canvas.draw_string(engine::Font::Bold, {f.origin.x - STICK_RADIUS, y}, tr("ZOOMIES!"),
                               24, Color::hex("#ffcf4a"), engine::HAlign::Center,
                               2.0f * STICK_RADIUS);
        }
    }
    if (!stick_shown) {
        const vec2 hint{HINT_AT.x, s.y - HINT_AT.y};
        canvas.draw_circle(hint, HINT_RING, white.with_alpha(0.22f), false, 3.0f, true);
        canvas.draw_circle(hint, HINT_DISC, white.with_alpha(0.18f));
    }
    for (const Button& b : buttons) {
        if (!shown(b)) continue;
        const vec2 c = center_of(b, s);
        // Only the drawing shrinks under a finger; finger_down() tests against the full radius.
        const float r = b.down_now ? 0.92f * b.r : b.r;
        canvas.draw_circle(c + vec2(0.0f, 4.0f), r, Color{0.0f, 0.0f, 0.0f, 0.35f});
        canvas.draw_circle(c, r, b.color.with_alpha(b.color.a * (b.down_now ? 0.95f : 0.78f)));
        canvas.draw_circle(c, r, white.with_alpha(0.65f), false, 3.0f, true);
        // A radius of 74 gives 31 and is cut to 30, 58 gives 24, and 34 gives 14 and is raised to
        // 18.
        const int font = std::clamp(static_cast<int>(0.42f * b.r), 18, 30);
        const vec2 baseline{c.x - r, c.y + 0.35f * float(font)};
        canvas.draw_string_outline(engine::Font::Bold, baseline, b.label, font, 5,
                                   Color{0.0f, 0.0f, 0.0f, 0.8f}, engine::HAlign::Center, 2.0f * r);
        canvas.draw_string(engine::Font::Bold, baseline, b.label, font, white,
                           engine::HAlign::Center, 2.0f * r);
    }
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::TouchControls);
