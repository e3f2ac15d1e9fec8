#pragma once

namespace grivvy {

/// The on-screen stick and buttons for touch screens. `enabled` tells the rest of the game that
/// touch is in use: the HUD moves its panels and hints clear of the buttons. Nothing switches
/// the controls on in this build, so it stays false.
class TouchControls {
  public:
    TouchControls() = delete;
    /// Touch controls are on for this HUD.
    static inline bool enabled = false;
};

}  // namespace grivvy
