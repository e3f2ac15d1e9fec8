/*
 * Builds a prism with a movable apex out of five flat faces that share no vertices, so each keeps
 * its own normal and the edges stay sharp. The constructor and the setters clamp what they store
 * and then rebuild the arrays through generate().
 */
#include "engine/scene/primitives/prism_mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"

namespace engine {

using namespace mesh_gen;

PrismMesh::PrismMesh(glm::vec3 size, float left_to_right) {
    size_ = {clamp_size(size.x), clamp_size(size.y), clamp_size(size.z)};
    // std::clamp would let NaN through, so a ratio that is not finite becomes a centred apex
    // instead.
    left_to_right_ = std::isfinite(left_to_right) ? std::clamp(left_to_right, 0.0f, 1.0f) : 0.5f;
    rebuild();
}

void PrismMesh::set_size(glm::vec3 s) {
    size_ = {clamp_size(s.x), clamp_size(s.y), clamp_size(s.z)};
    rebuild();
}

void PrismMesh::set_left_to_right(float t) {
    left_to_right_ = std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.5f;
    rebuild();
}

MeshArrays PrismMesh::generate() const {
    MeshArrays a;
    glm::vec3 h = size_ * 0.5f;
    // A width of 2 and a ratio of 0.25 put the apex at -1 + 0.5 = -0.5.
    float apex_x = -h.x + size_.x * left_to_right_;
    // Front and back triangles, clockwise seen from +z and from -z.
    for (float side : {1.0f, -1.0f}) {
        glm::vec3 n(0, 0, side);
        uint32_t apex = a.add_vertex({apex_x, h.y, side * h.z}, n, {left_to_right_, 0});
        uint32_t right = a.add_vertex({h.x, -h.y, side * h.z}, n, {1, 1});
        uint32_t left = a.add_vertex({-h.x, -h.y, side * h.z}, n, {0, 1});
        if (side > 0)
            a.add_triangle(apex, right, left);
        else
            a.add_triangle(apex, left, right);
    }
    // Right (+x) cross up (+z) gives -y, the normal add_face() expects for the base.
    add_face(a, {0, -h.y, 0}, {h.x, 0, 0}, {0, 0, h.z}, {0, -1, 0});
    // The slopes: "up" runs from the base edge to the ridge, "right" along z.
    glm::vec3 left_edge(apex_x + h.x, size_.y, 0), right_edge(apex_x - h.x, size_.y, 0);
    // Each normal is its edge turned by 90 degrees in the xy plane: a 1 x 1 triangle with a
    // centred apex has the left edge (0.5, 1) and so the normal (-1, 0.5) before normalising.
    glm::vec3 left_n = math::safe_normalize(glm::vec3(-left_edge.y, left_edge.x, 0));
    glm::vec3 right_n = math::safe_normalize(glm::vec3(right_edge.y, -right_edge.x, 0));
    // A slope's centre lies halfway between a base corner and the apex, which always puts it at y
    // = 0.
    add_face(a, {(apex_x - h.x) * 0.5f, 0, 0}, {0, 0, h.z}, left_edge * 0.5f, left_n);
    add_face(a, {(apex_x + h.x) * 0.5f, 0, 0}, {0, 0, -h.z}, right_edge * 0.5f, right_n);
    return a;
}

}  // namespace engine
