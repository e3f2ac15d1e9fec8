/*
 * Collects triangles in one MeshArrays and hands them over as a mesh surface. Each new vertex is
 * stamped with the colour, normal and uv current at that moment, so those must be set before it is
 * added. Flat normals split shared vertices again, so merging with index() belongs after
 * generate_normals(). Committing moves the arrays out and resets the current values as well.
 */
#include "engine/scene/surface_builder.h"

#include <map>
#include <tuple>

#include "engine/core/math.h"
#include "engine/scene/mesh.h"

namespace engine {

namespace {
// The normal of a clockwise front face.
glm::vec3 face_normal(glm::vec3 a, glm::vec3 b, glm::vec3 c) { return glm::cross(c - a, b - a); }

auto key_of(glm::vec3 p) { return std::make_tuple(p.x, p.y, p.z); }
}  // namespace

void SurfaceBuilder::add_vertex(glm::vec3 position) {
    uint32_t i = arrays_.add_vertex(position, normal_, uv_);
    arrays_.colors.push_back(color_);
    arrays_.indices.push_back(i);
}

void SurfaceBuilder::add_triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    add_vertex(a);
    add_vertex(b);
    add_vertex(c);
}

void SurfaceBuilder::add_triangle_facing(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 facing) {
    // With a = (0,0,0), b = (1,0,0), c = (0,0,1) the face normal is (0,1,0); a facing of (0,-1,0)
    // gives a dot of -1, so b and c swap.
    if (glm::dot(face_normal(a, b, c), facing) < 0) std::swap(b, c);
    // This normal stays current after the call and also applies to vertices added later.
    set_normal(math::safe_normalize(facing));
    add_triangle(a, b, c);
}

void SurfaceBuilder::generate_normals(bool smooth) {
    auto& pos = arrays_.positions;
    auto& idx = arrays_.indices;
    auto& nrm = arrays_.normals;
    if (!smooth) {
        // A vertex shared by triangles of different facing must be split first.
        MeshArrays flat;
        // The bound skips one or two leftover indices that form no whole triangle; in the flat
        // case they are dropped from the result.
        for (size_t t = 0; t + 2 < idx.size(); t += 3) {
            glm::vec3 n =
                math::safe_normalize(face_normal(pos[idx[t]], pos[idx[t + 1]], pos[idx[t + 2]]));
            for (int k = 0; k < 3; ++k) {
                uint32_t v = idx[t + k];
                uint32_t nv = flat.add_vertex(pos[v], n, arrays_.uvs[v]);
                flat.colors.push_back(arrays_.colors[v]);
                flat.indices.push_back(nv);
            }
        }
        arrays_ = std::move(flat);
        return;
    }
    // Sums are keyed by exact position, so vertices that differ only in uv or colour still share
    // one smooth normal, while the slightest gap keeps them apart.
    std::map<std::tuple<float, float, float>, glm::vec3> sum;
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        // The cross product's length is twice the area: larger faces weigh more.
        glm::vec3 n = face_normal(pos[idx[t]], pos[idx[t + 1]], pos[idx[t + 2]]);
        for (int k = 0; k < 3; ++k) sum[key_of(pos[idx[t + k]])] += n;
    }
    for (size_t v = 0; v < pos.size(); ++v) nrm[v] = math::safe_normalize(sum[key_of(pos[v])]);
}

void SurfaceBuilder::index() {
    using Key = std::tuple<float, float, float, float, float, float, float, float, float, float,
                           float, float>;
    std::map<Key, uint32_t> seen;
    MeshArrays merged;
    for (uint32_t& i : arrays_.indices) {
        glm::vec3 p = arrays_.positions[i], n = arrays_.normals[i];
        glm::vec2 uv = arrays_.uvs[i];
        Color c = arrays_.colors[i];
        Key k{p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, c.r, c.g, c.b, c.a};
        // The size read before the insert is the index a new vertex will get; a known key keeps
        // its earlier one. Two triangles sharing two equal corners go from 6 vertices to 4, still
        // with 6 indices.
        auto [it, fresh] = seen.try_emplace(k, static_cast<uint32_t>(merged.positions.size()));
        if (fresh) {
            merged.add_vertex(p, n, uv);
            merged.colors.push_back(c);
        }
        merged.indices.push_back(it->second);
    }
    arrays_ = std::move(merged);
}

MeshArrays SurfaceBuilder::commit() {
    MeshArrays out = std::move(arrays_);
    clear();
    return out;
}

void SurfaceBuilder::commit(ArrayMesh& mesh, std::shared_ptr<Material> material) {
    MeshArrays out = commit();
    if (!out.empty()) mesh.add_surface(std::move(out), std::move(material));
}

void SurfaceBuilder::clear() {
    arrays_ = {};
    color_ = colors::WHITE;
    normal_ = {0, 1, 0};
    uv_ = {0, 0};
}

}  // namespace engine
