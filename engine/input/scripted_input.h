#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/input_event.h"
#include "engine/core/scene_tree.h"
#include "engine/input/keys.h"

namespace engine {

/// A scripted input device for tests and bots: builds key, mouse, joypad and action events,
/// pushes them into a tree as a device would, and remembers what it holds so it can let go.
class ScriptedInput {
  public:
    explicit ScriptedInput(SceneTree& tree) : tree_(tree) {}
    ~ScriptedInput() = default;

    // ---- events, for tests that push them themselves ----
    static InputEvent key_event(Key key, bool pressed, bool echo = false);
    static InputEvent mouse_event(MouseButton button, bool pressed);
    static InputEvent button_event(JoyButton button, bool pressed, int device = 0);
    static InputEvent axis_event(JoyAxis axis, float value, int device = 0);
    static InputEvent action_event(std::string_view action, bool pressed, float strength = 1.0f);

    // ---- holding and letting go ----
    void press_key(Key key);
    void release_key(Key key);
    void press_mouse(MouseButton button);
    void release_mouse(MouseButton button);
    void press_button(JoyButton button, int device = 0);
    void release_button(JoyButton button, int device = 0);
    /// Moves an axis; 0 lets it go.
    void move_axis(JoyAxis axis, float value, int device = 0);
    void press_action(std::string_view action, float strength = 1.0f);
    void release_action(std::string_view action);

    /// Pushes `press`, steps the tree `frames` times, then pushes its release.
    void hold(const InputEvent& press, int frames);
    void hold_key(Key key, int frames) { hold(key_event(key, true), frames); }
    /// Lets go of everything still held, in reverse order of pressing.
    void release_all();
    /// Pushes any event as it is.
    void push(const InputEvent& event) { tree_.push_input(event); }

  private:
    static InputEvent released(const InputEvent& press);
    void hold_on(const InputEvent& press);
    void let_go(const InputEvent& release);

    SceneTree& tree_;
    std::vector<InputEvent> held_;
};

}  // namespace engine
