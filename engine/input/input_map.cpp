/*
 * Turns input events into named actions and answers what is held now, what changed this frame and
 * how strongly. input_event finds the actions whose bindings match and stores one source per
 * physical input in each; refresh then merges an action's sources into its pressed flag, strengths
 * and frame stamps, which the polling queries read. Code presses go through the same path as a
 * source of their own, so an action stays held until its last pressed source is gone. The queries
 * that take an event test it against the bindings and leave the stored state alone, reading only
 * the Shift flags that input_event keeps.
 */
#include "engine/input/input_map.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

using Kind = InputBinding::Kind;

// Code presses and Action events share one source, apart from every device.
constexpr uint64_t EMULATED_SOURCE = uint64_t{1} << 63;

// Packs one physical input into a key: kind from bit 56, device in bits 40 to 55, code in bits 8
// to 39 and direction in the lowest bits (1 negative, 2 positive, 0 none). The unsigned casts keep
// a negative number from spreading over its neighbours. The two directions of an axis are thus
// separate sources.
uint64_t source_id(Kind kind, int device, int code, int direction) {
    uint64_t dir = direction < 0 ? 1 : (direction > 0 ? 2 : 0);
    return (uint64_t{static_cast<uint32_t>(kind)} << 56) |
           (uint64_t{static_cast<uint16_t>(device)} << 40) |
           (uint64_t{static_cast<uint32_t>(code)} << 8) | dir;
}

bool device_matches(int bound, int device) { return bound == ALL_DEVICES || bound == device; }

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Stretches the range above the deadzone to 0..1: with a deadzone of 0.2, 0.6 becomes 0.5. A
// deadzone of 1 would divide by zero, so there only a full magnitude counts.
float rescale(float magnitude, float deadzone) {
    if (deadzone >= 1.0f) return magnitude >= 1.0f ? 1.0f : 0.0f;
    return clamp01((magnitude - deadzone) / (1.0f - deadzone));
}

const std::vector<InputBinding> NO_EVENTS;

}  // namespace

// ---- bindings ----

InputBinding InputBinding::key(Key k, Shift shift) {
    InputBinding b;
    b.kind = Kind::Key;
    b.code = static_cast<int>(k);
    b.shift = shift;
    return b;
}

InputBinding InputBinding::mouse(MouseButton button) {
    InputBinding b;
    b.kind = Kind::MouseButton;
    b.code = static_cast<int>(button);
    return b;
}

InputBinding InputBinding::joy_button(JoyButton button, int device) {
    InputBinding b;
    b.kind = Kind::JoyButton;
    b.code = static_cast<int>(button);
    b.device = device;
    return b;
}

InputBinding InputBinding::joy_axis(JoyAxis axis, int direction, int device) {
    InputBinding b;
    b.kind = Kind::JoyAxis;
    b.code = static_cast<int>(axis);
    // Stored as -1 or 1, with 0 taken as 1, because match multiplies the axis value by it.
    b.direction = direction < 0 ? -1 : 1;
    b.device = device;
    return b;
}

// ---- the map ----

InputMap::InputMap(SceneTree& tree) : tree_(tree) { add_builtin_actions(); }

void InputMap::add_builtin_actions() {
    // The interface's own actions, on every device.
    using B = InputBinding;
    auto pad = [](JoyButton b) { return B::joy_button(b, ALL_DEVICES); };
    auto stick = [](JoyAxis a, int dir) { return B::joy_axis(a, dir, ALL_DEVICES); };
    struct Builtin {
        const char* name;
        std::vector<B> events;
    };
    // One key may serve several actions: Space sets both ui_accept and ui_select, while the two
    // Tab bindings are told apart by Shift.
    const Builtin builtins[] = {
        {"ui_accept",
         {B::key(Key::Return), B::key(Key::KpEnter), B::key(Key::Space), pad(JoyButton::A)}},
        {"ui_select", {B::key(Key::Space), pad(JoyButton::Y)}},
        {"ui_cancel", {B::key(Key::Escape), pad(JoyButton::B)}},
        {"ui_focus_next", {B::key(Key::Tab, B::Shift::NotHeld)}},
        {"ui_focus_prev", {B::key(Key::Tab, B::Shift::Held)}},
        {"ui_left", {B::key(Key::Left), pad(JoyButton::DpadLeft), stick(JoyAxis::LeftX, -1)}},
        {"ui_right", {B::key(Key::Right), pad(JoyButton::DpadRight), stick(JoyAxis::LeftX, 1)}},
        {"ui_up", {B::key(Key::Up), pad(JoyButton::DpadUp), stick(JoyAxis::LeftY, -1)}},
        {"ui_down", {B::key(Key::Down), pad(JoyButton::DpadDown), stick(JoyAxis::LeftY, 1)}},
        {"ui_page_up", {B::key(Key::PageUp)}},
        {"ui_page_down", {B::key(Key::PageDown)}},
        {"ui_home", {B::key(Key::Home)}},
        {"ui_end", {B::key(Key::End)}},
    };
    for (const Builtin& b : builtins) {
        add_action(b.name);
        for (const B& e : b.events) action_add_event(b.name, e);
    }
}

const InputMap::Action* InputMap::find(std::string_view name) const {
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : &it->second;
}

InputMap::Action* InputMap::find(std::string_view name) {
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : &it->second;
}

void InputMap::add_action(std::string_view name, float deadzone) {
    // An existing action keeps its deadzone and events, and its name enters order_ only once.
    if (find(name)) return;
    Action a;
    a.deadzone = clamp01(deadzone);
    actions_.emplace(std::string(name), std::move(a));
    order_.emplace_back(name);
}

bool InputMap::has_action(std::string_view name) const { return find(name) != nullptr; }

void InputMap::erase_action(std::string_view name) {
    auto it = actions_.find(name);
    if (it == actions_.end()) return;
    actions_.erase(it);
    std::erase(order_, name);
}

float InputMap::action_get_deadzone(std::string_view name) const {
    const Action* a = find(name);
    return a ? a->deadzone : DEFAULT_DEADZONE;
}

void InputMap::action_set_deadzone(std::string_view name, float deadzone) {
    // Strengths already stored keep the former deadzone until the next event of their axis.
    if (Action* a = find(name)) a->deadzone = clamp01(deadzone);
}

void InputMap::action_add_event(std::string_view name, const InputBinding& binding) {
    Action* a = find(name);
    if (!a) return;
    if (std::find(a->events.begin(), a->events.end(), binding) == a->events.end())
        a->events.push_back(binding);
}

void InputMap::action_erase_events(std::string_view name) {
    Action* a = find(name);
    if (!a) return;
    a->events.clear();
    // A pad that held the action through a binding now gone must not keep it held.
    std::erase_if(a->sources, [](const Source& s) { return s.id != EMULATED_SOURCE; });
    // A source made by action_press stays, so refresh may still find the action pressed.
    refresh(*a);
}

const std::vector<InputBinding>& InputMap::action_get_events(std::string_view name) const {
    const Action* a = find(name);
    return a ? a->events : NO_EVENTS;
}

// ---- state ----

bool InputMap::is_action_pressed(std::string_view name) const {
    const Action* a = find(name);
    return a && a->pressed;
}

// Compares the stamp left by refresh with the current physics or drawn frame, as in_physics_
// selects. A press and a release between two frames get the same stamp, so this can be true while
// is_action_pressed is false.
bool InputMap::is_action_just_pressed(std::string_view name) const {
    const Action* a = find(name);
    if (!a) return false;
    return in_physics_ ? a->pressed_physics == tree_.physics_frames()
                       : a->pressed_frame == tree_.process_frames();
}

bool InputMap::is_action_just_released(std::string_view name) const {
    const Action* a = find(name);
    if (!a) return false;
    return in_physics_ ? a->released_physics == tree_.physics_frames()
                       : a->released_frame == tree_.process_frames();
}

float InputMap::get_action_strength(std::string_view name, bool rescaled) const {
    const Action* a = find(name);
    if (!a) return 0.0f;
    return rescaled ? a->scaled : a->strength;
}

float InputMap::get_action_raw_strength(std::string_view name) const {
    const Action* a = find(name);
    return a ? a->raw : 0.0f;
}

float InputMap::get_axis(std::string_view negative, std::string_view positive) const {
    return get_action_strength(positive) - get_action_strength(negative);
}

// Applies the deadzone to the length of the vector, not to each axis, which is why it starts from
// raw strengths. Input (0.3, 0.4) has length 0.5; a deadzone of 0.2 rescales that to 0.375 and
// gives (0.225, 0.3).
glm::vec2 InputMap::get_vector(std::string_view neg_x, std::string_view pos_x,
                               std::string_view neg_y, std::string_view pos_y,
                               float deadzone) const {
    glm::vec2 v(get_action_raw_strength(pos_x) - get_action_raw_strength(neg_x),
                get_action_raw_strength(pos_y) - get_action_raw_strength(neg_y));
    // A negative deadzone asks for the average of the four actions' own.
    if (deadzone < 0.0f)
        deadzone = 0.25f * (action_get_deadzone(neg_x) + action_get_deadzone(pos_x) +
                            action_get_deadzone(neg_y) + action_get_deadzone(pos_y));
    float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (length <= deadzone || length <= 0.0f) return glm::vec2(0.0f);
    // Two keys held give (1, 1), cut to about (0.71, 0.71) so that diagonals are no stronger.
    if (length > 1.0f) return v / length;
    return v * (rescale(length, deadzone) / length);
}

void InputMap::action_press(std::string_view name, float strength) {
    Action* a = find(name);
    if (!a) return;
    // A NaN or infinite strength counts as a full press. A strength of 0 still holds the action
    // pressed.
    float s = std::isfinite(strength) ? clamp01(strength) : 1.0f;
    set_source(*a, Source{EMULATED_SOURCE, true, s, s, s});
}

void InputMap::action_release(std::string_view name) {
    // Leaves keys and pads alone: the action stays pressed while one of them holds it.
    if (Action* a = find(name)) drop_source(*a, EMULATED_SOURCE);
}

// ---- sources ----

void InputMap::set_source(Action& a, const Source& s) {
    auto it = std::find_if(a.sources.begin(), a.sources.end(),
                           [&](const Source& o) { return o.id == s.id; });
    if (it == a.sources.end())
        a.sources.push_back(s);
    else
        *it = s;
    refresh(a);
}

void InputMap::drop_source(Action& a, uint64_t id) {
    auto before = a.sources.size();
    std::erase_if(a.sources, [&](const Source& s) { return s.id == id; });
    if (a.sources.size() != before) refresh(a);
}

// Rebuilds the action from its sources, taking the largest value instead of the sum, so two held
// keys still give 1. Stamps are set only when the pressed state flips: a second key pressed while
// the first is held is no new press.
void InputMap::refresh(Action& a) {
    bool was = a.pressed;
    a.pressed = false;
    a.strength = a.scaled = a.raw = 0.0f;
    for (const Source& s : a.sources) {
        // Raw counts even from a source below the deadzone, which get_vector needs.
        a.raw = std::max(a.raw, s.raw);
        if (!s.pressed) continue;
        a.pressed = true;
        a.strength = std::max(a.strength, s.strength);
        a.scaled = std::max(a.scaled, s.scaled);
    }
    // A change counts from the next physics frame and the next drawn frame on.
    if (a.pressed && !was) {
        a.pressed_physics = tree_.physics_frames() + 1;
        a.pressed_frame = tree_.process_frames() + 1;
    } else if (!a.pressed && was) {
        a.released_physics = tree_.physics_frames() + 1;
        a.released_frame = tree_.process_frames() + 1;
    }
}

// ---- events ----

InputMap::Match InputMap::match(const InputBinding& b, const InputEvent& e, float deadzone) const {
    Match m;
    if (!device_matches(b.device, e.device)) return m;
    switch (e.type) {
        case InputType::Key:
            if (b.kind != Kind::Key || b.code != e.key) return m;
            // Only a press asks about Shift: a release lets go whatever Shift does meanwhile.
            if (e.pressed && b.shift != InputBinding::Shift::Any) {
                bool held = shift_left_ || shift_right_;
                if (held != (b.shift == InputBinding::Shift::Held)) return m;
            }
            break;
        case InputType::MouseButton:
            if (b.kind != Kind::MouseButton || b.code != e.button) return m;
            break;
        case InputType::JoypadButton:
            if (b.kind != Kind::JoyButton || b.code != e.button) return m;
            break;
        case InputType::JoypadMotion: {
            // Either direction of the axis is this binding's event: the other way releases it.
            if (b.kind != Kind::JoyAxis || b.code != e.axis) return m;
            float value = std::isfinite(e.axis_value) ? e.axis_value : 0.0f;
            float along = value * static_cast<float>(b.direction);
            m.matches = true;
            // With an axis value of -0.7, the binding for -1 gets raw 0.7, while the one for 1
            // gets raw 0 and a match that is not pressed, so input_event drops its source.
            m.raw = along > 0.0f ? clamp01(along) : 0.0f;
            m.pressed = along > 0.0f && along >= deadzone;
            return m;
        }
        default:
            return m;
    }
    m.matches = true;
    m.pressed = e.pressed;
    m.raw = e.pressed ? 1.0f : 0.0f;
    return m;
}

void InputMap::input_event(const InputEvent& e) {
    switch (e.type) {
        case InputType::Action: {
            if (e.pressed)
                action_press(e.action, e.strength);
            else
                action_release(e.action);
            return;
        }
        case InputType::Key:
            if (e.echo) return;
            // Updated before the bindings are tested, so that match sees the Shift state as of
            // this event.
            if (e.key == static_cast<int>(Key::LShift)) shift_left_ = e.pressed;
            if (e.key == static_cast<int>(Key::RShift)) shift_right_ = e.pressed;
            break;
        case InputType::MouseButton:
        case InputType::JoypadButton:
        case InputType::JoypadMotion:
            break;
        default:
            return;
    }
    if (e.type == InputType::JoypadMotion) {
        for (auto& [name, a] : actions_) {
            for (const InputBinding& b : a.events) {
                Match m = match(b, e, a.deadzone);
                if (!m.matches) continue;
                // Uses the event's device, not the binding's, so two pads on an ALL_DEVICES
                // binding hold the action separately.
                uint64_t id = source_id(Kind::JoyAxis, e.device, b.code, b.direction);
                // Inside the deadzone the source stays, not pressed and with only its raw value:
                // 0.1 under a deadzone of 0.2 gives strength 0 and raw 0.1.
                if (m.raw <= 0.0f)
                    drop_source(a, id);
                else
                    set_source(a, Source{id, m.pressed, m.pressed ? m.raw : 0.0f,
                                         m.pressed ? rescale(m.raw, a.deadzone) : 0.0f, m.raw});
            }
        }
        return;
    }
    Kind kind = e.type == InputType::Key           ? Kind::Key
                : e.type == InputType::MouseButton ? Kind::MouseButton
                                                   : Kind::JoyButton;
    int code = e.type == InputType::Key ? e.key : e.button;
    uint64_t id = source_id(kind, e.device, code, 0);
    for (auto& [name, a] : actions_) {
        if (!e.pressed) {
            // Dropped by id without asking the bindings, so releasing Tab ends the action it
            // started even if Shift changed since.
            drop_source(a, id);
            continue;
        }
        for (const InputBinding& b : a.events) {
            if (match(b, e, a.deadzone).matches) {
                set_source(a, Source{id, true, 1.0f, 1.0f, 1.0f});
                break;
            }
        }
    }
}

// Asks only whether the event belongs to the action: a release matches too, and so does an axis
// moved the other way.
bool InputMap::event_is_action(const InputEvent& e, std::string_view name) const {
    if (e.type == InputType::Action) return e.action == name;
    const Action* a = find(name);
    if (!a) return false;
    for (const InputBinding& b : a->events)
        if (match(b, e, a->deadzone).matches) return true;
    return false;
}

// Judges the event, not the held state: an axis motion past the deadzone counts each time, not
// only the first.
bool InputMap::is_action_pressed(const InputEvent& e, std::string_view name,
                                 bool allow_echo) const {
    if (e.type == InputType::Action) return e.action == name && e.pressed;
    if (e.echo && !allow_echo) return false;
    const Action* a = find(name);
    if (!a) return false;
    for (const InputBinding& b : a->events)
        if (match(b, e, a->deadzone).pressed) return true;
    return false;
}

bool InputMap::is_action_released(const InputEvent& e, std::string_view name) const {
    if (e.type == InputType::Action) return e.action == name && !e.pressed;
    const Action* a = find(name);
    if (!a) return false;
    bool matched = false;
    for (const InputBinding& b : a->events) {
        Match m = match(b, e, a->deadzone);
        // With both directions of an axis bound, a move past the deadzone releases one binding and
        // presses the other; the press wins.
        if (m.pressed) return false;
        matched = matched || m.matches;
    }
    return matched;
}

}  // namespace engine
