/*
 * Evaluates a piecewise-linear curve by scanning for the first point at or beyond the offset.
 */
#include "engine/scene/curve.h"

namespace engine {

float Curve::sample(float t) const {
    if (points.empty()) return 1.0f;
    if (t <= points.front().x) return points.front().y;
    for (size_t i = 1; i < points.size(); ++i) {
        glm::vec2 a = points[i - 1], b = points[i];
        // Points (0, 2) and (1, 4) give 2.5 at t = 0.25.
        if (t <= b.x) return b.x > a.x ? a.y + (b.y - a.y) * (t - a.x) / (b.x - a.x) : b.y;
    }
    return points.back().y;
}

}  // namespace engine
