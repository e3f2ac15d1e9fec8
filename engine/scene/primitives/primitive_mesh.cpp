#include "engine/scene/primitives/primitive_mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"

namespace engine {

int PrimitiveMesh::coarse_segments(int n, int level, int lo) {
    const int d = 1 << level;
    return std::max(std::min(n, lo), (n + d - 1) / d);
}

// A chord of n segments around a circle of r pixels falls r (1 - cos(pi / n)) ~ r pi^2 / 2n^2
// inside it: the facets hide while that stays within the tolerance.
int PrimitiveMesh::lod_for(float pixels_per_unit) const {
    const Roundness round = roundness();
    if (round.segments <= LOD_MIN_SEGMENTS || !(pixels_per_unit >= 0.0f)) return 0;
    const float needed =
        math::PI * std::sqrt(round.radius * pixels_per_unit / (2.0f * LOD_TOLERANCE));
    for (int level = LOD_LEVELS - 1; level > 0; --level) {
        const int n = coarse_segments(round.segments, level, LOD_MIN_SEGMENTS);
        if (n < round.segments && float(n) >= needed) return level;
    }
    return 0;
}

std::shared_ptr<Mesh> PrimitiveMesh::lod_mesh(int level) const {
    if (level <= 0 || level >= LOD_LEVELS || roundness().segments <= LOD_MIN_SEGMENTS)
        return nullptr;
    auto& slot = lods_[size_t(level)];
    if (!slot) {
        auto mesh = std::make_shared<ArrayMesh>();
        mesh->add_surface(generate_coarse(level));
        slot = std::move(mesh);
    }
    return slot;
}

}  // namespace engine

namespace engine::mesh_gen {

float clamp_size(float v) { return std::isfinite(v) && v > 0 ? std::min(v, 1e6f) : 0.0f; }

int clamp_segments(int n, int lo) { return std::clamp(n, lo, PrimitiveMesh::MAX_SEGMENTS); }

// Columns run with the angle phi, x = sin(phi), z = cos(phi): seen from outside they go to the
// right, and rows go down, so (top-left, top-right, bottom-right) is clockwise.
void add_lathe(MeshArrays& a, const std::vector<LatheRow>& rows, int segments) {
    uint32_t base = static_cast<uint32_t>(a.positions.size());
    int cols = segments + 1;
    for (const LatheRow& row : rows) {
        for (int c = 0; c <= segments; ++c) {
            float phi = math::TAU * c / segments;
            glm::vec3 out(std::sin(phi), 0.0f, std::cos(phi));
            glm::vec3 n =
                math::safe_normalize(out * row.normal_out + glm::vec3(0, row.normal_up, 0));
            if (n == glm::vec3(0.0f)) n = {0, row.y >= 0 ? 1.0f : -1.0f, 0};
            // A pole's vertices sit between their neighbours' columns in the texture.
            float u = row.radius > 0 ? float(c) / segments : (c + 0.5f) / segments;
            a.add_vertex(out * row.radius + glm::vec3(0, row.y, 0), n, {u, row.v});
        }
    }
    for (size_t r = 0; r + 1 < rows.size(); ++r) {
        bool top_point = rows[r].radius <= 0, bottom_point = rows[r + 1].radius <= 0;
        if (top_point && bottom_point) continue;
        for (int c = 0; c < segments; ++c) {
            uint32_t tl = base + r * cols + c, tr = tl + 1;
            uint32_t bl = tl + cols, br = bl + 1;
            if (!top_point) a.add_triangle(tl, tr, br);
            if (!bottom_point) a.add_triangle(tl, br, bl);
        }
    }
}

void add_cap(MeshArrays& a, float y, float radius, int segments, bool facing_up) {
    if (radius <= 0) return;
    glm::vec3 n(0, facing_up ? 1.0f : -1.0f, 0);
    uint32_t center = a.add_vertex({0, y, 0}, n, {0.5f, 0.5f});
    for (int c = 0; c <= segments; ++c) {
        float phi = math::TAU * c / segments;
        float s = std::sin(phi), k = std::cos(phi);
        a.add_vertex({s * radius, y, k * radius}, n, {0.5f + 0.5f * s, 0.5f - 0.5f * k});
    }
    // Seen from above the angle runs counter-clockwise, seen from below clockwise.
    for (int c = 0; c < segments; ++c) {
        uint32_t i = center + 1 + c;
        if (facing_up)
            a.add_triangle(center, i + 1, i);
        else
            a.add_triangle(center, i, i + 1);
    }
}

void add_face(MeshArrays& a, glm::vec3 center, glm::vec3 half_right, glm::vec3 half_up,
              glm::vec3 normal) {
    uint32_t tl = a.add_vertex(center - half_right + half_up, normal, {0, 0});
    uint32_t tr = a.add_vertex(center + half_right + half_up, normal, {1, 0});
    uint32_t br = a.add_vertex(center + half_right - half_up, normal, {1, 1});
    uint32_t bl = a.add_vertex(center - half_right - half_up, normal, {0, 1});
    a.add_triangle(tl, tr, br);
    a.add_triangle(tl, br, bl);
}

}  // namespace engine::mesh_gen
