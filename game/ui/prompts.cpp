/*
 * Finds the label to show for an action, choosing among touch labels, pad names and keyboard or
 * mouse names. note_event watches input and flips p0_pad, which button reads through uses_pad;
 * touch labels come first for player index 0. button is the core: it strips a player prefix,
 * fetches the action's bindings from the input map and returns the first one that fits the mode.
 * tag, pair and chip build their text on it. Nothing is cached, so a call reflects the flags and
 * bindings of that moment.
 */
#include "game/ui/prompts.h"

#include <cmath>
#include <optional>
#include <utility>

#include "engine/core/input_event.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/input/keys.h"
#include "game/core/game.h"
#include "game/core/i18n.h"

namespace grivvy {

namespace {

using engine::InputBinding;

// A pad stick has to move this far before player 1 counts as on the pad (wobble stays out).
constexpr float PAD_AXIS_SWITCH = 0.5f;

// Touch labels by base action (translated when shown).
constexpr std::pair<std::string_view, std::string_view> TOUCH[] = {
    {"bite", "Grab"},
    {"jump", "Jump"},
    {"bark", "Bark"},
    {"pounce", "Pounce"},
    {"dig", "Dig"},
    {"sniff", "Sniff"},
    {"wag", "Wag!"},
    {"play_dead", "Flop"},
    {"build", "Build"},
    {"pause", "II"},
    {"photo", "Photo"},
    {"gear_use", "Gear"},
    {"build_place", "Place"},
    {"build_cancel", "Exit"},
    {"build_next", "Change"},
    {"build_prev", "Change"},
    {"build_rotate", "Turn"},
    {"zoomies", "Joystick to the edge"},
    {"move_forward", "Joystick"},
    {"move_back", "Joystick"},
    {"move_left", "Joystick"},
    {"move_right", "Joystick"},
    {"help", "?"},
};

// Pad buttons in the common layout, by SDL game-controller index.
constexpr std::pair<engine::JoyButton, std::string_view> JOY_BUTTONS[] = {
    {engine::JoyButton::A, "A"},
    {engine::JoyButton::B, "B"},
    {engine::JoyButton::X, "X"},
    {engine::JoyButton::Y, "Y"},
    {engine::JoyButton::LeftShoulder, "LB"},
    {engine::JoyButton::RightShoulder, "RB"},
    {engine::JoyButton::Back, "Back"},
    {engine::JoyButton::Start, "Start"},
    {engine::JoyButton::Guide, "Guide"},
    {engine::JoyButton::LeftStick, "L-stick click"},
    {engine::JoyButton::RightStick, "R-stick click"},
    {engine::JoyButton::DpadUp, "D-pad Up"},
    {engine::JoyButton::DpadDown, "D-pad Down"},
    {engine::JoyButton::DpadLeft, "D-pad Left"},
    {engine::JoyButton::DpadRight, "D-pad Right"},
};

// Both axes of a stick carry one name, so pair() on two actions bound to the same stick shows
// "L-stick" once instead of "L-stick/L-stick".
constexpr std::pair<engine::JoyAxis, std::string_view> JOY_AXES[] = {
    {engine::JoyAxis::LeftX, "L-stick"},  {engine::JoyAxis::LeftY, "L-stick"},
    {engine::JoyAxis::RightX, "R-stick"}, {engine::JoyAxis::RightY, "R-stick"},
    {engine::JoyAxis::TriggerLeft, "LT"}, {engine::JoyAxis::TriggerRight, "RT"},
};

constexpr std::pair<engine::MouseButton, std::string_view> MOUSE_BUTTONS[] = {
    {engine::MouseButton::Left, "LMB"},        {engine::MouseButton::Right, "RMB"},
    {engine::MouseButton::Middle, "MMB"},      {engine::MouseButton::WheelUp, "Wheel"},
    {engine::MouseButton::WheelDown, "Wheel"},
};

// Keys whose prompt names the key, not its side of the keyboard.
constexpr std::pair<engine::Key, std::string_view> KEYS[] = {
    {engine::Key::LShift, "Shift"},
    {engine::Key::RShift, "Shift"},
};

// Linear search by numeric code; the first matching row wins. N is deduced from the array, so a
// row can be added without touching a count. The returned view points at a string literal and
// outlives the call.
template <class Enum, size_t N>
std::optional<std::string_view> lookup(const std::pair<Enum, std::string_view> (&table)[N],
                                       int code) {
    for (const auto& [key, name] : table)
        if (static_cast<int>(key) == code) return name;
    return std::nullopt;
}

// Expects the base action, so a player prefix has to be stripped first. An empty result, as for
// "look_left", sends button() on to the bindings.
std::optional<std::string_view> touch_label(std::string_view action) {
    for (const auto& [name, label] : TOUCH)
        if (name == action) return label;
    return std::nullopt;
}

// Names a code the tables lack: "Button " with 20 gives "Button 20", so the prefix must bring its
// own space.
std::string with_number(std::string_view prefix, int n) {
    return std::string(prefix).append(std::to_string(n));
}

// A binding's name in pad mode (pad buttons and axes) or keyboard mode (keys and mouse).
std::optional<std::string> binding_name(const InputBinding& b, bool pad) {
    using Kind = InputBinding::Kind;
    // An empty result means the binding belongs to the other mode, not that its code is unknown:
    // within the mode, a code outside the table still gets a name. button() relies on this to move
    // on to the next binding.
    if (pad) {
        if (b.kind == Kind::JoyButton) {
            auto name = lookup(JOY_BUTTONS, b.code);
            return name ? std::string(*name) : with_number("Button ", b.code);
        }
        if (b.kind == Kind::JoyAxis) {
            auto name = lookup(JOY_AXES, b.code);
            return name ? std::string(*name) : with_number("Axis ", b.code);
        }
        return std::nullopt;
    }
    if (b.kind == Kind::Key) {
        auto name = lookup(KEYS, b.code);
        return name ? std::string(*name) : engine::key_name(b.code);
    }
    if (b.kind == Kind::MouseButton) {
        auto name = lookup(MOUSE_BUTTONS, b.code);
        return name ? std::string(*name) : with_number("Mouse ", b.code);
    }
    return std::nullopt;
}

// Player copies ("p3_bite") name the same buttons as their base action.
std::string_view base_action(std::string_view action) {
    // One digit is recognised, and at least one character must follow the underscore: "p3_bite"
    // becomes "bite", while "pause", "play_dead" and "p3_" pass unchanged. The result is a view
    // into the argument and lives no longer than its characters.
    bool copy = action.size() > 3 && action[0] == 'p' && action[1] >= '0' && action[1] <= '9' &&
                action[2] == '_';
    return copy ? action.substr(3) : action;
}

// Null while there is no game, no tree or no input map, so callers must test it.
const engine::InputMap* input_map() {
    Game* game = Game::get();
    engine::SceneTree* tree = game ? game->tree() : nullptr;
    return tree ? tree->find_server<engine::InputMap>() : nullptr;
}

}  // namespace

void Prompts::note_event(const engine::InputEvent& event) {
    using engine::InputType;
    switch (event.type) {
        case InputType::JoypadButton:
            // Device 0 is player 1's pad; presses on other pads leave the flag alone, and so do
            // releases.
            if (event.pressed && event.device == 0) p0_pad = true;
            break;
        case InputType::JoypadMotion:
            // The absolute value makes both directions count: -0.6 switches to pad names, 0.3 does
            // not. A stick returning to its centre does not switch back.
            if (event.device == 0 && std::abs(event.axis_value) > PAD_AXIS_SWITCH) p0_pad = true;
            break;
        case InputType::Key:
        case InputType::MouseButton:
            // There is no device test here, so a press on whichever keyboard or mouse brings the
            // key names back.
            if (event.pressed) p0_pad = false;
            break;
        default:
            break;
    }
}

bool Prompts::uses_pad(int player_index) { return player_index > 0 || p0_pad; }

std::string Prompts::button(std::string_view action, int player_index) {
    std::string_view base = base_action(action);
    // Tested before the input map, so touch labels show even when there is no map.
    if (touch && player_index == 0) {
        if (auto label = touch_label(base)) return tr(*label);
    }
    const engine::InputMap* map = input_map();
    if (!map || !map->has_action(base)) return "?";
    bool pad = uses_pad(player_index);
    const std::vector<InputBinding>& events = map->action_get_events(base);
    // Binding order decides: with both a key and a mouse button bound, the one listed first is
    // shown.
    for (const InputBinding& b : events)
        if (auto name = binding_name(b, pad)) return *name;
    // An action bound only to a stick ("look_left") still gets a name on the keyboard.
    if (!pad) {
        for (const InputBinding& b : events)
            if (auto name = binding_name(b, true)) return *name;
    }
    // Reached, for example, in pad mode when the action has only keys: pad mode has no fallback to
    // keyboard names.
    return "?";
}

std::string Prompts::tag(std::string_view action, int player_index) {
    // Built with append: GCC 12 warns falsely about "literal" + std::string temporaries.
    return std::string("[").append(button(action, player_index)).append("]");
}

std::string Prompts::pair(std::string_view a, std::string_view b, int player_index) {
    std::string first = button(a, player_index), second = button(b, player_index);
    // Comes before the equality test, so "D-pad Left" with "D-pad Right" gives "D-pad", and so
    // does the same direction twice.
    if (first.starts_with("D-pad ") && second.starts_with("D-pad ")) return "D-pad";
    if (first == second) return first;
    return first + "/" + second;
}

std::string Prompts::chip(std::string_view action, int player_index) {
    // "move" and "look" have no row in TOUCH, so they are answered here before button() could miss
    // them.
    if (touch && player_index == 0) {
        if (action == "move") return tr("Joystick");
        if (action == "look") return tr("Drag");
    }
    bool pad = uses_pad(player_index);
    if (action == "move") {
        // One direction stands for all four, as a stick's axes share a name.
        if (pad) return button("move_forward", player_index);
        // Joined without a separator in the order forward, left, back, right, so W, A, S and D
        // read "WASD".
        return button("move_forward", player_index) + button("move_left", player_index) +
               button("move_back", player_index) + button("move_right", player_index);
    }
    // binding_name knows no mouse movement, hence the fixed word; "look_left" in keyboard mode
    // could end up with the stick's name.
    if (action == "look") return pad ? button("look_left", player_index) : "Mouse";
    return button(action, player_index);
}

}  // namespace grivvy
