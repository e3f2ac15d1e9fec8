#pragma once
#include <vector>

#include "engine/core/color.h"

namespace engine {

/// Colours at offsets in 0..1, blended linearly between neighbours or held until the next
/// point (constant), and held flat beyond the ends. With no points it is white.
struct Gradient {
    enum class Interpolation { Linear, Constant };
    struct Point {
        float offset;
        Color color;
    };

    std::vector<Point> points;
    Interpolation interpolation = Interpolation::Linear;

    /// Equal constant bands, one per colour: sampling at a uniform random offset picks each
    /// colour equally often.
    static Gradient choices(const std::vector<Color>& colors);
    /// Points must come in rising offset order.
    Color sample(float offset) const;
};

}  // namespace engine
