/*
 * Appends vertices and triangles to mesh arrays and computes the bounds of the positions.
 */
#include "engine/scene/mesh_arrays.h"

#include <glm/common.hpp>

namespace engine {

AABB MeshArrays::compute_aabb() const {
    if (positions.empty()) return {};
    // Starting from the first position rather than zero keeps the origin out of the box unless the
    // vertices span it.
    glm::vec3 lo = positions[0], hi = positions[0];
    for (const glm::vec3& p : positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {lo, hi - lo};
}

uint32_t MeshArrays::add_vertex(glm::vec3 position, glm::vec3 normal, glm::vec2 uv) {
    positions.push_back(position);
    normals.push_back(normal);
    uvs.push_back(uv);
    // Index of the vertex just added, in the form add_triangle takes.
    return static_cast<uint32_t>(positions.size() - 1);
}

void MeshArrays::add_triangle(uint32_t a, uint32_t b, uint32_t c) {
    indices.insert(indices.end(), {a, b, c});
}

}  // namespace engine
