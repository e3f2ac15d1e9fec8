#pragma once
#include <glm/vec2.hpp>
#include <vector>

#include "engine/ui/control.h"
#include "game/ui/hud_widget.h"

namespace grivvy {

/// The bond heart at the left edge: a heart that fills with pink, like liquid in a glass, as
/// the bond with the family grows (0 to 100, the save section "family"). It shows from the
/// first time the family kid was met, for every later start too.
class BondHeart : public engine::Control, public HudWidget {
  public:
    static constexpr float W = 44.0f, H = 40.0f;  ///< px
    /// From the left edge, and its top below the screen's middle (px).
    static constexpr float LEFT = 14.0f, BELOW_MIDDLE = 40.0f;
    static constexpr int OUTLINE_POINTS = 40;
    /// How fast the shown level follows the bond (share of the heart a second).
    static constexpr float FILL_RATE = 0.5f;
    /// The heart is drawn again once the level moved this much.
    static constexpr float REDRAW_STEP = 0.0005f;

    BondHeart();
    void setup(HudHost& hud) override;

    /// The heart's outline in the widget's pixels, made at set-up.
    std::vector<glm::vec2> outline;
    /// The shown fill level, 0..1; -1 before the heart first showed.
    float level = -1.0f;

    /// The heart curve sampled at `OUTLINE_POINTS` points, fitted to W x H.
    static std::vector<glm::vec2> heart_outline();
    /// The parts of `heart` below the height `H (1 - level)`.
    static std::vector<std::vector<glm::vec2>> liquid(const std::vector<glm::vec2>& heart,
                                                      float level);

  protected:
    void process(double dt) override;
    void draw(engine::Canvas& canvas) override;

  private:
    float drawn_level_ = -1.0f;
};

}  // namespace grivvy
