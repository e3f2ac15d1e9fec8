#pragma once
#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/scene/node3d.h"

namespace engine {
class StandardMaterial3D;
class Tween;
}  // namespace engine

namespace grivvy {

/// The rainbow beyond the house after a daytime rain: six transparent bands standing upright,
/// their feet below the ground, facing the yard. Hidden at first; it fades in, stays, fades out
/// and hides itself by a tween of its own.
class Rainbow : public engine::Node3D {
  public:
    /// Where it stands, beyond the house (its foot below the ground).
    static constexpr glm::vec3 POSITION{4.0f, -3.0f, -45.0f};
    /// The bands, outermost first.
    static constexpr std::array<std::string_view, 6> BAND_COLORS{"#ff6b6b", "#ffa94d", "#ffe066",
                                                                 "#69db7c", "#4dabf7", "#9775fa"};
    /// The outer radius of the outermost band and the width of each band (m).
    static constexpr float OUTER_RADIUS = 26.0f, BAND_WIDTH = 0.9f;
    /// Thickness left along the ring's axis: the bands are flat.
    static constexpr float FLATTEN = 0.05f;
    static constexpr float ALPHA = 0.5f;
    /// Seconds of fading in and out.
    static constexpr double FADE_IN = 3.0, FADE_OUT = 4.0;

    Rainbow();
    ~Rainbow() override;

    /// Shows it at once with clear bands, fades them in, holds `hold_seconds` and fades out,
    /// then hides it. A running course starts over.
    void show_rainbow(double hold_seconds);
    /// Stops its course and hides it at once.
    void hide_rainbow();
    /// The bands' alpha now (0..0.5).
    float band_alpha() const;
    /// Whether its course is still running.
    bool fading() const;

  private:
    void set_alpha(float alpha);

    std::vector<std::shared_ptr<engine::StandardMaterial3D>> bands_;
    std::shared_ptr<engine::Tween> tween_;
};

}  // namespace grivvy
