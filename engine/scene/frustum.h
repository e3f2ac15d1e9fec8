#pragma once
#include <array>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/aabb.h"

namespace engine {

/// A plane n . p + d = 0 with a unit normal; points with a positive distance lie in front.
struct Plane {
    glm::vec3 normal{0, 1, 0};
    float d = 0.0f;
    float distance_to(glm::vec3 p) const;
};

/// The six planes of a camera's view volume, normals pointing inward (left, right, bottom, top,
/// near, far).
struct Frustum {
    std::array<Plane, 6> planes;

    /// From a projection times view matrix (OpenGL clip space).
    static Frustum from_matrix(const glm::mat4& view_projection);
    bool has_point(glm::vec3 p) const;
    /// Conservative: false only when the box lies wholly outside one plane.
    bool intersects(const AABB& box) const;
};

}  // namespace engine
