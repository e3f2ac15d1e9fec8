/*
 * Builds banded gradients and looks colours up by scanning for the first point beyond the offset.
 */
#include "engine/scene/gradient.h"

namespace engine {

Gradient Gradient::choices(const std::vector<Color>& colors) {
    Gradient g;
    g.interpolation = Interpolation::Constant;
    // Three colours start at 0, 1/3 and 2/3, so the last band runs on to 1.
    for (size_t i = 0; i < colors.size(); ++i)
        g.points.push_back({float(i) / float(colors.size()), colors[i]});
    return g;
}

Color Gradient::sample(float t) const {
    if (points.empty()) return colors::WHITE;
    if (t <= points.front().offset) return points.front().color;
    for (size_t i = 1; i < points.size(); ++i) {
        const Point &a = points[i - 1], &b = points[i];
        // Reaching this test means t >= a.offset, so passing it proves b.offset > a.offset and the
        // division below is never by zero.
        if (t < b.offset) {
            if (interpolation == Interpolation::Constant) return a.color;
            return a.color.lerp(b.color, (t - a.offset) / (b.offset - a.offset));
        }
    }
    return points.back().color;
}

}  // namespace engine
