/*
 * Builds a capsule from a profile of rows running from the top pole to the bottom pole, which
 * add_lathe turns into the surface. Setters clamp their value and rebuild, and the full and coarse
 * versions differ only in their segment and ring counts.
 */
#include "engine/scene/primitives/capsule_mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"

namespace engine {

using namespace mesh_gen;

CapsuleMesh::CapsuleMesh(float radius, float height, int radial_segments, int rings)
    : radius_(clamp_size(radius)),
      height_(clamp_size(height)),
      radial_segments_(clamp_segments(radial_segments, 3)),
      rings_(clamp_segments(rings, 0)) {
    rebuild();
}

void CapsuleMesh::set_radius(float r) {
    radius_ = clamp_size(r);
    rebuild();
}

void CapsuleMesh::set_height(float h) {
    height_ = clamp_size(h);
    rebuild();
}

void CapsuleMesh::set_radial_segments(int n) {
    radial_segments_ = clamp_segments(n, 3);
    rebuild();
}

void CapsuleMesh::set_rings(int n) {
    rings_ = clamp_segments(n, 0);
    rebuild();
}

MeshArrays CapsuleMesh::generate_coarse(int level) const {
    return build(coarse_segments(radial_segments_, level, LOD_MIN_SEGMENTS),
                 coarse_segments(rings_, level, 2));
}

MeshArrays CapsuleMesh::build(int radial_segments, int rings) const {
    MeshArrays a;
    float r = radius_;
    // Zero when the height is at most twice the radius: radius 0.5 with height 0.8 yields a sphere
    // 1 tall.
    float half_mid = std::max(height_ * 0.5f - r, 0.0f);  // half the straight part
    float total = 2 * half_mid + 2 * r;
    std::vector<LatheRow> rows;
    // v follows height from 0 at the top to 1 at the bottom: with radius 0.5 and height 2, the
    // upper equator at y = 0.5 gets 0.25.
    auto v_at = [&](float y) { return total > 0 ? (total * 0.5f - y) / total : 0.0f; };
    int steps = rings + 1;  // from the pole to the equator
    for (int k = 0; k <= steps; ++k) {
        // alpha is the angle from the pole, so its sine and cosine also give the outward and y
        // parts of the normal.
        float alpha = math::PI * 0.5f * k / steps;
        float s = k == 0 ? 0.0f : std::sin(alpha), c = std::cos(alpha);
        float y = half_mid + c * r;
        rows.push_back({y, s * r, s, c, v_at(y)});
    }
    // Without a straight part the two equators are one.
    for (int k = half_mid > 0 ? steps : steps - 1; k >= 0; --k) {
        // k counts down here, so the rows carry on from the equator to the bottom pole.
        float alpha = math::PI * 0.5f * k / steps;
        float s = k == 0 ? 0.0f : std::sin(alpha), c = std::cos(alpha);
        float y = -half_mid - c * r;
        rows.push_back({y, s * r, s, -c, v_at(y)});
    }
    add_lathe(a, rows, radial_segments);
    return a;
}

}  // namespace engine
