#pragma once
#include "engine/core/node.h"
#include "engine/ui/control.h"
#include "game/ui/hud_widget.h"

namespace engine {
class Label;
}

namespace grivvy {

/// The gear line at the bottom centre: what player 1's pet wears ("Gear: Cape Glider", or "no
/// gear") and the gear button's tag. It shows once the game owns any gear, and hides while the
/// pet has no gear component.
class GearLabel : public engine::Control, public HudWidget {
  public:
    static constexpr float WIDTH = 220.0f, HEIGHT = 24.0f;  ///< px
    static constexpr float ABOVE_BOTTOM = 34.0f;            ///< px from the screen's bottom
    static constexpr int FONT_SIZE = 18;

    GearLabel();
    void setup(HudHost& hud) override;

    engine::Ref<engine::Label> label;

  protected:
    void process(double dt) override;

  private:
    HudHost* hud_ = nullptr;
};

}  // namespace grivvy
