#pragma once
#include <glm/vec2.hpp>
#include <string>

namespace engine {

enum class InputType {
    Key,           ///< a physical key (`key` holds its USB HID usage id, like SDL scancodes)
    MouseButton,   ///< `button` 1 left, 2 right, 3 middle, 4/5 wheel up/down, 6/7 wheel left/right
    MouseMotion,   ///< `position` and `relative` in window pixels
    JoypadButton,  ///< `button` is an SDL game-controller button index
    JoypadMotion,  ///< `axis` is an SDL game-controller axis index, `axis_value` in [-1, 1]
    Touch,         ///< a finger down or up at `position`
    Drag,          ///< a finger moved by `relative`
    Action,        ///< an action pressed or released as a device would, with `strength`
    Text,          ///< UTF-8 text typed (`text`)
};

/// One input event as the tree delivers it to `input`, the interface and `unhandled_input`.
struct InputEvent {
    InputType type = InputType::Key;
    int device = 0;  ///< joypad number; 0 for the keyboard and the mouse
    bool pressed = false;
    bool echo = false;  ///< a key held down that repeats
    int key = 0;
    int button = 0;
    int axis = 0;
    float axis_value = 0.0f;
    int finger = 0;
    glm::vec2 position{0.0f};
    glm::vec2 relative{0.0f};
    std::string action;
    float strength = 1.0f;
    std::string text;
    bool emulated = false;  ///< made by code (a touch from the mouse, an injected action)
};

}  // namespace engine
