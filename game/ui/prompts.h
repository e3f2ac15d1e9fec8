#pragma once
#include <string>
#include <string_view>

namespace engine {
struct InputEvent;
}

namespace grivvy {

/// Turns an input action into the name of the button a player would press ("RMB", "B",
/// "Bark"), so every on-screen instruction names the player's own button for the device they
/// used last. Functions over two run-wide flags; never instantiated.
///
/// Player 1 (index 0) sees keyboard and mouse names until a pad is touched, players 2 to 4
/// always see joypad names, and touch labels replace player 1's names once touch controls are
/// on. Button names are read from the bindings of the game's input map.
class Prompts {
  public:
    Prompts() = delete;

    /// Player 1 used a joypad last (true) or the keyboard and mouse (false).
    static inline bool p0_pad = false;
    /// Touch controls are on; set by the touch controls, never cleared.
    static inline bool touch = false;

    /// Follows player 1's last device: a pad button or a pad stick pushed past 0.5 on device 0
    /// sets `p0_pad`, a key or mouse-button press clears it; nothing else changes it.
    static void note_event(const engine::InputEvent& event);
    /// Players 2 to 4 always; player 1 while `p0_pad` is set.
    static bool uses_pad(int player_index);
    /// The name of the action's button for that player; "?" when there is none to show.
    static std::string button(std::string_view action, int player_index);
    /// The button name in brackets: "[RMB]".
    static std::string tag(std::string_view action, int player_index);
    /// One label for two actions side by side: "Z/X", "D-pad", or one name when they agree.
    static std::string pair(std::string_view a, std::string_view b, int player_index);
    /// A help-card chip; knows the pseudo-actions "move" (WASD, the stick) and "look".
    static std::string chip(std::string_view action, int player_index);
};

}  // namespace grivvy
