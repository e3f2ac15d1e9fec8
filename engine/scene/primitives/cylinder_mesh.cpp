/*
 * Turns two radii, a height and segment counts into a side surface and up to two discs. The
 * numeric setters clamp their input, and every setter then stores it and rebuilds at once, which
 * runs generate() into build() and drops the cached coarser levels. Those levels come from the
 * same build() with fewer segments around.
 */
#include "engine/scene/primitives/cylinder_mesh.h"

#include <algorithm>

namespace engine {

using namespace mesh_gen;

CylinderMesh::CylinderMesh(float top_radius, float bottom_radius, float height, int radial_segments,
                           int rings)
    : top_radius_(clamp_size(top_radius)),
      bottom_radius_(clamp_size(bottom_radius)),
      height_(clamp_size(height)),
      radial_segments_(clamp_segments(radial_segments, 3)),
      rings_(clamp_segments(rings, 0)) {
    // Must run here and not in a base constructor: generate() is virtual and reads the members set
    // above.
    rebuild();
}

void CylinderMesh::set_top_radius(float r) {
    top_radius_ = clamp_size(r);
    rebuild();
}

void CylinderMesh::set_bottom_radius(float r) {
    bottom_radius_ = clamp_size(r);
    rebuild();
}

void CylinderMesh::set_height(float h) {
    height_ = clamp_size(h);
    rebuild();
}

void CylinderMesh::set_radial_segments(int n) {
    radial_segments_ = clamp_segments(n, 3);
    rebuild();
}

void CylinderMesh::set_rings(int n) {
    rings_ = clamp_segments(n, 0);
    rebuild();
}

void CylinderMesh::set_cap_top(bool on) {
    cap_top_ = on;
    rebuild();
}

void CylinderMesh::set_cap_bottom(bool on) {
    cap_bottom_ = on;
    rebuild();
}

PrimitiveMesh::Roundness CylinderMesh::roundness() const {
    // The wider end has the longest chords, so it decides how coarse a level may be.
    return {radial_segments_, std::max(top_radius_, bottom_radius_)};
}

// Its rings are straight: only the segments around change.
MeshArrays CylinderMesh::generate_coarse(int level) const {
    // 16 segments become 8 at level 1 and 6 at level 2, where the minimum stops a fall to 4.
    return build(coarse_segments(radial_segments_, level, LOD_MIN_SEGMENTS));
}

MeshArrays CylinderMesh::build(int radial_segments) const {
    MeshArrays a;
    float hh = height_ * 0.5f;
    // The side's normal leans up by the slope (bottom radius - top radius) / height.
    float up = height_ > 0 ? (bottom_radius_ - top_radius_) / height_ : 0.0f;
    std::vector<LatheRow> rows;
    int bands = rings_ + 1;
    // Both edges need a row, hence `<=`: with 0 rings there are two rows, at t = 0 (top) and t = 1
    // (bottom).
    for (int k = 0; k <= bands; ++k) {
        float t = float(k) / bands;
        float r = top_radius_ + (bottom_radius_ - top_radius_) * t;
        rows.push_back({hh - height_ * t, r, 1.0f, up, t});
    }
    add_lathe(a, rows, radial_segments);
    // Caps get vertices of their own because their normals differ from the side's at the rim; the
    // same segment count makes both outlines meet.
    if (cap_top_) add_cap(a, hh, top_radius_, radial_segments, true);
    if (cap_bottom_) add_cap(a, -hh, bottom_radius_, radial_segments, false);
    return a;
}

}  // namespace engine
