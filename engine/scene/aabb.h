#pragma once
#include <glm/vec3.hpp>

#include "engine/scene/transform.h"

namespace engine {

/// An axis-aligned box: its least corner and its size (never negative). The empty box (size 0
/// at the origin) is what an empty mesh has.
struct AABB {
    glm::vec3 position{0.0f};
    glm::vec3 size{0.0f};

    AABB() = default;
    AABB(glm::vec3 position, glm::vec3 size) : position(position), size(size) {}
    /// The box spanning two corners in any order.
    static AABB from_corners(glm::vec3 a, glm::vec3 b);

    glm::vec3 end() const { return position + size; }
    glm::vec3 center() const { return position + size * 0.5f; }
    bool has_volume() const { return size.x > 0 && size.y > 0 && size.z > 0; }
    /// No extent along any axis (a point, or nothing at all).
    bool is_empty() const { return size.x <= 0 && size.y <= 0 && size.z <= 0; }
    bool has_point(glm::vec3 p) const;
    /// Touching boxes count as intersecting.
    bool intersects(const AABB& o) const;
    /// The box grown to hold `p`.
    AABB expanded(glm::vec3 p) const;
    AABB merged(const AABB& o) const;
    AABB grown(float by) const;
    /// The box around this box after the transform.
    AABB transformed(const Transform3D& t) const;
    bool operator==(const AABB&) const = default;
};

}  // namespace engine
