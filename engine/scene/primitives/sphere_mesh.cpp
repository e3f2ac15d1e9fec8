/*
 * Builds a spheroid as a stack of lathe rows from the top pole to the bottom one. Each setter
 * clamps its value and rebuilds at once. Full detail and the coarser levels share build() and
 * differ only in the counts passed to it.
 */
#include "engine/scene/primitives/sphere_mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"

namespace engine {

using namespace mesh_gen;

SphereMesh::SphereMesh(float radius, float height, int radial_segments, int rings)
    : radius_(clamp_size(radius)),
      height_(clamp_size(height)),
      radial_segments_(clamp_segments(radial_segments, 3)),
      rings_(clamp_segments(rings, 1)) {
    rebuild();
}

void SphereMesh::set_radius(float r) {
    radius_ = clamp_size(r);
    rebuild();
}

void SphereMesh::set_height(float h) {
    height_ = clamp_size(h);
    rebuild();
}

void SphereMesh::set_radial_segments(int n) {
    radial_segments_ = clamp_segments(n, 3);
    rebuild();
}

void SphereMesh::set_rings(int n) {
    rings_ = clamp_segments(n, 1);
    rebuild();
}

PrimitiveMesh::Roundness SphereMesh::roundness() const {
    // The longer half-axis stands for the widest curve, so a tall spheroid is judged by its
    // height.
    return {radial_segments_, std::max(radius_, height_ * 0.5f)};
}

MeshArrays SphereMesh::generate_coarse(int level) const {
    // Rings shrink along with the segments but stop at 3: 8 rings become 4 at level 1 and 3, not
    // 2, at level 2.
    return build(coarse_segments(radial_segments_, level, LOD_MIN_SEGMENTS),
                 coarse_segments(rings_, level, 3));
}

MeshArrays SphereMesh::build(int radial_segments, int rings) const {
    MeshArrays a;
    float hh = height_ * 0.5f;
    std::vector<LatheRow> rows;
    int bands = rings + 1;
    for (int k = 0; k <= bands; ++k) {
        float theta = math::PI * k / bands;
        // sin(pi) is not exactly 0 in floating point, so the poles are set by hand: add_lathe()
        // knows a pole by its radius and joins it as a fan.
        float s = k == 0 || k == bands ? 0.0f : std::sin(theta), c = std::cos(theta);
        // The spheroid's normal: (x / r^2, y / hh^2) scaled by r * hh, so no division.
        rows.push_back({c * hh, s * radius_, s * hh, c * radius_, float(k) / bands});
    }
    add_lathe(a, rows, radial_segments);
    return a;
}

}  // namespace engine
