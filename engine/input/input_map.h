#pragma once
#include <cstdint>
#include <glm/vec2.hpp>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/input_event.h"
#include "engine/core/scene_tree.h"
#include "engine/input/keys.h"

namespace engine {

/// Matches a binding to any device.
inline constexpr int ALL_DEVICES = -1;

/// One event bound to an action: a physical key, a mouse button, a joypad button, or one
/// direction of a joypad axis, on one device (or on every device).
struct InputBinding {
    enum class Kind { Key, MouseButton, JoyButton, JoyAxis };
    /// What a key binding asks of the Shift keys (so Tab and Shift+Tab can differ).
    enum class Shift { Any, Held, NotHeld };

    Kind kind = Kind::Key;
    int code = 0;       ///< key usage id, mouse button, joypad button or axis index
    int direction = 0;  ///< joypad axis only: -1 or +1
    int device = 0;     ///< device number, or ALL_DEVICES
    Shift shift = Shift::Any;

    static InputBinding key(Key k, Shift shift = Shift::Any);
    static InputBinding mouse(MouseButton b);
    static InputBinding joy_button(JoyButton b, int device = 0);
    static InputBinding joy_axis(JoyAxis a, int direction, int device = 0);

    bool is_joypad() const { return kind == Kind::JoyButton || kind == Kind::JoyAxis; }
    bool operator==(const InputBinding&) const = default;
};

/// The action map of one tree: named actions, each with a dead zone and bound events, and
/// their live state (pressed, just pressed or released, strength) fed by every input event the
/// tree delivers. "Just pressed" and "just released" hold for the whole of the next physics
/// frame and the whole of the next drawn frame after the change, whichever callback asks, so a
/// tap between two frames is seen by both. Get it with `tree.server<InputMap>()`.
class InputMap : public TreeServer {
  public:
    static constexpr float DEFAULT_DEADZONE = 0.5f;

    explicit InputMap(SceneTree& tree);
    static InputMap& of(SceneTree& tree) { return tree.server<InputMap>(); }

    // ---- the map ----
    /// Adds an action (nothing when it exists already).
    void add_action(std::string_view name, float deadzone = DEFAULT_DEADZONE);
    bool has_action(std::string_view name) const;
    void erase_action(std::string_view name);
    /// Every action, in the order it was added.
    const std::vector<std::string>& actions() const { return order_; }
    float action_get_deadzone(std::string_view name) const;
    void action_set_deadzone(std::string_view name, float deadzone);
    /// Binds an event; a binding already there is not added twice.
    void action_add_event(std::string_view name, const InputBinding& binding);
    /// Unbinds every event; what a device held through them is let go.
    void action_erase_events(std::string_view name);
    /// The bound events in binding order (empty for an unknown action).
    const std::vector<InputBinding>& action_get_events(std::string_view name) const;

    // ---- state ----
    bool is_action_pressed(std::string_view name) const;
    bool is_action_just_pressed(std::string_view name) const;
    bool is_action_just_released(std::string_view name) const;
    /// 0..1: 1 for a button; an axis past the dead zone gives its magnitude, or with `rescaled`
    /// the part beyond the dead zone stretched to 0..1.
    float get_action_strength(std::string_view name, bool rescaled = false) const;
    /// Like the strength, but an axis counts below the dead zone too.
    float get_action_raw_strength(std::string_view name) const;
    /// Strength of `positive` minus strength of `negative`.
    float get_axis(std::string_view negative, std::string_view positive) const;
    /// Four actions as a stick: raw strengths with a circular dead zone (the four actions'
    /// mean when `deadzone` is negative), rescaled past it and limited to length 1.
    glm::vec2 get_vector(std::string_view neg_x, std::string_view pos_x, std::string_view neg_y,
                         std::string_view pos_y, float deadzone = -1.0f) const;

    /// Presses an action from code, as a device would (touch buttons, scripts).
    void action_press(std::string_view name, float strength = 1.0f);
    void action_release(std::string_view name);

    // ---- events in input hooks ----
    /// Whether the event is one of the action's (or an Action event naming it).
    bool event_is_action(const InputEvent& event, std::string_view name) const;
    /// Whether the event presses the action (a key repeat only with `allow_echo`).
    bool is_action_pressed(const InputEvent& event, std::string_view name,
                           bool allow_echo = false) const;
    /// Whether the event lets the action go.
    bool is_action_released(const InputEvent& event, std::string_view name) const;

    // TreeServer
    void input_event(const InputEvent& event) override;
    void pre_physics(double dt) override { in_physics_ = true; }
    void pre_frame(double dt) override { in_physics_ = false; }

  private:
    static constexpr uint64_t NEVER = ~uint64_t{0};
    /// One physical input (or code) holding an action.
    struct Source {
        uint64_t id = 0;
        bool pressed = false;
        float strength = 0.0f;  ///< magnitude while pressed
        float scaled = 0.0f;    ///< past the dead zone, stretched to 0..1
        float raw = 0.0f;       ///< magnitude, also below the dead zone
    };
    struct Action {
        float deadzone = DEFAULT_DEADZONE;
        std::vector<InputBinding> events;
        std::vector<Source> sources;
        bool pressed = false;
        float strength = 0.0f, scaled = 0.0f, raw = 0.0f;
        uint64_t pressed_physics = NEVER, pressed_frame = NEVER;
        uint64_t released_physics = NEVER, released_frame = NEVER;
    };
    /// How an event stands against one binding.
    struct Match {
        bool matches = false;
        bool pressed = false;
        float raw = 0.0f;
    };

    void add_builtin_actions();
    const Action* find(std::string_view name) const;
    Action* find(std::string_view name);
    Match match(const InputBinding& b, const InputEvent& e, float deadzone) const;
    void set_source(Action& a, const Source& s);
    void drop_source(Action& a, uint64_t id);
    void refresh(Action& a);

    SceneTree& tree_;
    std::map<std::string, Action, std::less<>> actions_;
    std::vector<std::string> order_;
    bool in_physics_ = false;
    bool shift_left_ = false, shift_right_ = false;
};

}  // namespace engine
