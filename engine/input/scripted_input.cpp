/*
 * Builds input events and feeds them to a tree while keeping a list of the presses in force. The
 * press methods go through `hold_on` and the release methods through `let_go`, which update the
 * list before pushing the event, so code run by the push meets the new state. `same_input` decides
 * which held entry a new event replaces or ends. The static builders and `push` leave the list
 * alone.
 */
#include "engine/input/scripted_input.h"

#include <algorithm>

namespace engine {

namespace {

// Two events that press and release the same thing.
bool same_input(const InputEvent& a, const InputEvent& b) {
    // Pressed state, strength and axis value are not compared, so a release finds its press and a
    // new axis position finds the old one. The same button on devices 0 and 1 counts as two
    // inputs.
    if (a.type != b.type || a.device != b.device) return false;
    switch (a.type) {
        case InputType::Key:
            return a.key == b.key;
        case InputType::MouseButton:
        // Both kinds share the `button` field; the type check above keeps the left mouse button
        // (1) apart from joypad B (also 1).
        case InputType::JoypadButton:
            return a.button == b.button;
        case InputType::JoypadMotion:
            return a.axis == b.axis;
        case InputType::Action:
            return a.action == b.action;
        default:
            return false;
    }
}

}  // namespace

InputEvent ScriptedInput::key_event(Key key, bool pressed, bool echo) {
    InputEvent e;
    e.type = InputType::Key;
    e.key = static_cast<int>(key);
    e.pressed = pressed;
    e.echo = echo;
    return e;
}

InputEvent ScriptedInput::mouse_event(MouseButton button, bool pressed) {
    InputEvent e;
    e.type = InputType::MouseButton;
    e.button = static_cast<int>(button);
    e.pressed = pressed;
    return e;
}

InputEvent ScriptedInput::button_event(JoyButton button, bool pressed, int device) {
    InputEvent e;
    e.type = InputType::JoypadButton;
    e.button = static_cast<int>(button);
    e.pressed = pressed;
    e.device = device;
    return e;
}

InputEvent ScriptedInput::axis_event(JoyAxis axis, float value, int device) {
    InputEvent e;
    e.type = InputType::JoypadMotion;
    e.axis = static_cast<int>(axis);
    e.axis_value = value;
    // Any deflection counts as pressed, even 0.01 or -0.3; no dead zone is applied here.
    e.pressed = value != 0.0f;
    e.device = device;
    return e;
}

InputEvent ScriptedInput::action_event(std::string_view action, bool pressed, float strength) {
    InputEvent e;
    e.type = InputType::Action;
    e.action = std::string(action);
    e.pressed = pressed;
    // A release carries no strength, whatever the caller passed.
    e.strength = pressed ? strength : 0.0f;
    e.emulated = true;
    return e;
}

// Copies the press so that type, device and code stay equal and `same_input` still matches; only
// the state is cleared.
InputEvent ScriptedInput::released(const InputEvent& press) {
    InputEvent e = press;
    e.pressed = false;
    e.echo = false;
    e.axis_value = 0.0f;
    e.strength = 0.0f;
    return e;
}

void ScriptedInput::hold_on(const InputEvent& press) {
    // Dropping the earlier entry keeps one per input: moving an axis to 0.5 and then 1.0 leaves
    // just the 1.0 event, now last in the list.
    std::erase_if(held_, [&](const InputEvent& h) { return same_input(h, press); });
    held_.push_back(press);
    tree_.push_input(press);
}

void ScriptedInput::let_go(const InputEvent& release) {
    std::erase_if(held_, [&](const InputEvent& h) { return same_input(h, release); });
    // Pushed even when nothing matching was held.
    tree_.push_input(release);
}

void ScriptedInput::press_key(Key key) { hold_on(key_event(key, true)); }
void ScriptedInput::release_key(Key key) { let_go(key_event(key, false)); }
void ScriptedInput::press_mouse(MouseButton button) { hold_on(mouse_event(button, true)); }
void ScriptedInput::release_mouse(MouseButton button) { let_go(mouse_event(button, false)); }
void ScriptedInput::press_button(JoyButton button, int device) {
    hold_on(button_event(button, true, device));
}
void ScriptedInput::release_button(JoyButton button, int device) {
    let_go(button_event(button, false, device));
}

void ScriptedInput::move_axis(JoyAxis axis, float value, int device) {
    // Only exact zero releases the axis; any other value replaces the held position.
    if (value == 0.0f)
        let_go(axis_event(axis, 0.0f, device));
    else
        hold_on(axis_event(axis, value, device));
}

void ScriptedInput::press_action(std::string_view action, float strength) {
    hold_on(action_event(action, true, strength));
}
void ScriptedInput::release_action(std::string_view action) { let_go(action_event(action, false)); }

void ScriptedInput::hold(const InputEvent& press, int frames) {
    hold_on(press);
    tree_.step(frames);
    let_go(released(press));
}

// Order follows the latest press: after A, Shift and A again, A is let go first.
void ScriptedInput::release_all() {
    while (!held_.empty()) let_go(released(held_.back()));
}

}  // namespace engine
