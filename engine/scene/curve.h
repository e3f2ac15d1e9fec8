#pragma once
#include <glm/vec2.hpp>
#include <vector>

namespace engine {

/// A value over 0..1 given by a few points (offset, value), joined by straight lines and held
/// flat beyond the first and last. With no points it is 1 everywhere.
struct Curve {
    std::vector<glm::vec2> points;

    Curve() = default;
    Curve(std::initializer_list<glm::vec2> pts) : points(pts) {}
    /// Points must come in rising offset order.
    float sample(float offset) const;
};

}  // namespace engine
