#include "engine/scene/frustum.h"

#include <glm/geometric.hpp>

namespace engine {

float Plane::distance_to(glm::vec3 p) const { return glm::dot(normal, p) + d; }

Frustum Frustum::from_matrix(const glm::mat4& m) {
    // Each plane is the fourth row plus or minus one of the others (glm is column-major).
    auto row = [&](int r) { return glm::vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
    glm::vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    glm::vec4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    Frustum f;
    for (int i = 0; i < 6; ++i) {
        glm::vec3 n(raw[i]);
        float len = glm::length(n);
        if (len < 1e-12f) len = 1.0f;
        f.planes[i] = {n / len, raw[i].w / len};
    }
    return f;
}

bool Frustum::has_point(glm::vec3 p) const {
    for (const Plane& pl : planes)
        if (pl.distance_to(p) < 0) return false;
    return true;
}

bool Frustum::intersects(const AABB& box) const {
    glm::vec3 lo = box.position, hi = box.end();
    for (const Plane& pl : planes) {
        // The corner furthest along the normal.
        glm::vec3 p(pl.normal.x >= 0 ? hi.x : lo.x, pl.normal.y >= 0 ? hi.y : lo.y,
                    pl.normal.z >= 0 ? hi.z : lo.z);
        if (pl.distance_to(p) < 0) return false;
    }
    return true;
}

}  // namespace engine
