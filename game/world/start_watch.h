#pragma once
#include <set>

#include "engine/core/node.h"

namespace grivvy {

/// Watches the Start button of every joypad that has not joined the game: it knows which of
/// them are held now (the world's pad poll joins those) and keeps their presses and releases
/// from every other input hook. Until a pad joins, the player copy bound to its device is
/// nobody's, so its Start must never reach that copy's pause action. It runs while the game is
/// paused too and sees input before any other node. A child of the world, which it asks for
/// the devices that joined.
class StartWatch : public engine::Node {
  public:
    /// Above every other node's priority: its input hook runs first.
    static constexpr int PRIORITY = 1 << 20;

    StartWatch();

    /// Devices whose Start is held now and that had not joined when it went down.
    const std::set<int>& held() const { return held_; }

  protected:
    void input(const engine::InputEvent& event) override;

  private:
    bool joined(int device) const;

    std::set<int> held_;
};

}  // namespace grivvy
