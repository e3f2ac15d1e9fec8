/*
 * Builds a ring from a grid of vertices, slice by slice around the axis, then joins neighbouring
 * slices with two triangles per cell. The index formula relies on the order in which the vertices
 * were added, so the two loops must change together. Roundness is left at its default, so this
 * shape has no coarser levels.
 */
#include "engine/scene/primitives/torus_mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"

namespace engine {

using namespace mesh_gen;

TorusMesh::TorusMesh(float inner_radius, float outer_radius, int rings, int ring_segments)
    : inner_radius_(clamp_size(inner_radius)),
      outer_radius_(clamp_size(outer_radius)),
      rings_(clamp_segments(rings, 3)),
      ring_segments_(clamp_segments(ring_segments, 3)) {
    rebuild();
}

void TorusMesh::set_inner_radius(float r) {
    inner_radius_ = clamp_size(r);
    rebuild();
}

void TorusMesh::set_outer_radius(float r) {
    outer_radius_ = clamp_size(r);
    rebuild();
}

void TorusMesh::set_rings(int n) {
    rings_ = clamp_segments(n, 3);
    rebuild();
}

void TorusMesh::set_ring_segments(int n) {
    ring_segments_ = clamp_segments(n, 3);
    rebuild();
}

MeshArrays TorusMesh::generate() const {
    MeshArrays a;
    // The radii may come in either order: 1 and 0.5 still give a major radius of 0.75 and a minor
    // one of 0.25.
    float lo = std::min(inner_radius_, outer_radius_), hi = std::max(inner_radius_, outer_radius_);
    float major = (lo + hi) * 0.5f, minor = (hi - lo) * 0.5f;
    // The first and last vertex of a circle share a position but need texture coordinates 0 and 1,
    // hence one more than the segments.
    int rows = ring_segments_ + 1;
    // Columns go around the axis (to the right seen from outside), rows around the tube,
    // downward on its outer side: (top-left, top-right, bottom-right) is clockwise.
    for (int i = 0; i <= rings_; ++i) {
        float phi = math::TAU * i / rings_;
        glm::vec3 out(std::sin(phi), 0.0f, std::cos(phi));
        for (int j = 0; j <= ring_segments_; ++j) {
            // The minus sign sends the rows downward from the outermost point: a quarter of the
            // way round, the sine is -1, the lowest point of the tube.
            float theta = -math::TAU * j / ring_segments_;
            glm::vec3 n = out * std::cos(theta) + glm::vec3(0, std::sin(theta), 0);
            a.add_vertex(out * major + n * minor, n,
                         {float(i) / rings_, float(j) / ring_segments_});
        }
    }
    for (int i = 0; i < rings_; ++i) {
        for (int j = 0; j < ring_segments_; ++j) {
            // The same step on the next slice lies `rows` vertices further on: with 8 ring
            // segments, slice 2 step 3 is vertex 2 * 9 + 3 = 21 and its right neighbour is 30.
            uint32_t tl = i * rows + j, tr = tl + rows;
            uint32_t bl = tl + 1, br = tr + 1;
            a.add_triangle(tl, tr, br);
            a.add_triangle(tl, br, bl);
        }
    }
    return a;
}

}  // namespace engine
