#pragma once
#include <cstdint>
#include <glm/ext/vector_uint4_sized.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/core/color.h"
#include "engine/scene/aabb.h"

namespace engine {

/// The CPU-side vertex arrays of one mesh surface, ready to upload: one entry per vertex in
/// `positions` and `normals`, and in `uvs` and `colors` when those are not empty. `indices` is
/// always filled: a triangle list, three per triangle. Front faces run clockwise as seen from
/// the side their normal points to (the renderer sets its front face to clockwise).
struct MeshArrays {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    /// Per-vertex colours (linear unless the material says they are sRGB); empty means white.
    std::vector<Color> colors;
    std::vector<uint32_t> indices;
    /// Skinning: the four joints (indices into the mesh instance's skin) that move each vertex
    /// and their weights (summing to 1). Empty for a rigid surface, else one entry per vertex.
    std::vector<glm::u16vec4> joints;
    std::vector<glm::vec4> weights;

    int vertex_count() const { return static_cast<int>(positions.size()); }
    int triangle_count() const { return static_cast<int>(indices.size() / 3); }
    bool empty() const { return indices.empty(); }
    /// Whether every vertex has its joints and weights.
    bool skinned() const {
        return !positions.empty() && joints.size() == positions.size() &&
               weights.size() == positions.size();
    }
    /// The bounds of the vertices (the empty box without any).
    AABB compute_aabb() const;
    /// Adds one vertex with its normal and uv; returns its index.
    uint32_t add_vertex(glm::vec3 position, glm::vec3 normal, glm::vec2 uv);
    void add_triangle(uint32_t a, uint32_t b, uint32_t c);
};

}  // namespace engine
