#pragma once
#include "engine/core/color.h"
#include "engine/ui/control.h"

namespace grivvy {

/// The small bone-price gauge of the shop and wardrobe menus: one bone per bone of a price up
/// to 10, gold for the bones the player has; above 10 a bar filled to the share they have.
class BonePips : public engine::Control {
  public:
    static constexpr int MAX_PIPS = 10;
    static constexpr float PIP_W = 18.0f;  ///< one bone's width (px)
    static constexpr float GAP = 3.0f;     ///< between two bones (px)
    static constexpr float BAR_W = 150.0f;
    static constexpr float HEIGHT = 22.0f;
    static constexpr engine::Color GOLD{1.0f, 0.827f, 0.302f, 1.0f};  // "#ffd34d"
    static constexpr engine::Color EMPTY{1.0f, 1.0f, 1.0f, 0.22f};

    /// `price` (raised to at least 0) and the bones the player has (kept within 0..price).
    explicit BonePips(int price = 0, int have = 0);

    int price() const { return price_; }
    int have() const { return have_; }

  protected:
    void draw(engine::Canvas& canvas) override;
    glm::vec2 compute_minimum_size() const override;

  private:
    void bone(engine::Canvas& canvas, glm::vec2 center, engine::Color color) const;

    int price_ = 0;
    int have_ = 0;
};

}  // namespace grivvy
