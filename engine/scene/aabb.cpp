/*
 * Box operations on a minimum corner and a size; most compute new corners and convert back. Bounds
 * are inclusive throughout, so points on a face are inside and touching boxes intersect.
 */
#include "engine/scene/aabb.h"

#include <glm/common.hpp>

namespace engine {

// Accepts the corners in any order and sorts each axis, so the size is never negative.
AABB AABB::from_corners(glm::vec3 a, glm::vec3 b) {
    glm::vec3 lo = glm::min(a, b);
    return {lo, glm::max(a, b) - lo};
}

bool AABB::has_point(glm::vec3 p) const {
    glm::vec3 e = end();
    return p.x >= position.x && p.y >= position.y && p.z >= position.z && p.x <= e.x &&
           p.y <= e.y && p.z <= e.z;
}

bool AABB::intersects(const AABB& o) const {
    glm::vec3 e = end(), oe = o.end();
    return position.x <= oe.x && o.position.x <= e.x && position.y <= oe.y && o.position.y <= e.y &&
           position.z <= oe.z && o.position.z <= e.z;
}

AABB AABB::expanded(glm::vec3 p) const {
    return from_corners(glm::min(position, p), glm::max(end(), p));
}

AABB AABB::merged(const AABB& o) const {
    return from_corners(glm::min(position, o.position), glm::max(end(), o.end()));
}

AABB AABB::grown(float by) const { return {position - glm::vec3(by), size + glm::vec3(2 * by)}; }

AABB AABB::transformed(const Transform3D& t) const {
    // Centre through the transform, half extents through the absolute basis.
    glm::vec3 half = size * 0.5f;
    // The result encloses the turned box: a unit cube turned 45 degrees about y has half extents
    // of 0.707 in x and z.
    glm::vec3 c = t.xform(center());
    glm::vec3 h(0.0f);
    for (int axis = 0; axis < 3; ++axis) h += glm::abs(t.basis[axis]) * half[axis];
    return {c - h, h * 2.0f};
}

}  // namespace engine
