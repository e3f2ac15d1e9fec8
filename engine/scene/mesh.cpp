/*
 * Stores a mesh's surfaces and keeps its cached bounds in step with them. Array changes go through
 * set_surface_arrays or clear, which recompute the bounds before calling changed(); setting a
 * material does neither.
 */
#include "engine/scene/mesh.h"

namespace engine {

namespace {
// The getters return references, so their fallbacks for a bad index must outlive the call.
const MeshArrays EMPTY_ARRAYS;
const std::shared_ptr<Material> NO_MATERIAL;
}  // namespace

const MeshArrays& Mesh::surface_arrays(int i) const {
    return i >= 0 && i < surface_count() ? surfaces_[i].arrays : EMPTY_ARRAYS;
}

const std::shared_ptr<Material>& Mesh::surface_material(int i) const {
    return i >= 0 && i < surface_count() ? surfaces_[i].material : NO_MATERIAL;
}

void Mesh::set_surface_material(int i, std::shared_ptr<Material> material) {
    if (i >= 0 && i < surface_count()) surfaces_[i].material = std::move(material);
}

int Mesh::vertex_count() const {
    int n = 0;
    for (const Surface& s : surfaces_) n += s.arrays.vertex_count();
    return n;
}

int Mesh::triangle_count() const {
    int n = 0;
    for (const Surface& s : surfaces_) n += s.arrays.triangle_count();
    return n;
}

void Mesh::set_surface_arrays(int i, MeshArrays arrays) {
    if (i < 0) return;
    // Growing fills any gap with empty surfaces and may move the existing ones, which invalidates
    // references taken earlier from surface_arrays().
    if (i >= surface_count()) surfaces_.resize(i + 1);
    surfaces_[i].arrays = std::move(arrays);
    update_aabb();
    changed();
}

void Mesh::clear() {
    surfaces_.clear();
    update_aabb();
    changed();
}

void Mesh::update_aabb() {
    bool first = true;
    aabb_ = {};
    for (const Surface& s : surfaces_) {
        // Surfaces without vertices are left out, and the first real box replaces the default one
        // instead of merging with it.
        if (s.arrays.positions.empty()) continue;
        AABB b = s.arrays.compute_aabb();
        aabb_ = first ? b : aabb_.merged(b);
        first = false;
    }
}

int ArrayMesh::add_surface(MeshArrays arrays, std::shared_ptr<Material> material) {
    int i = surface_count();
    // The arrays go first because this call creates the surface; set_surface_material ignores an
    // index that does not exist yet.
    set_surface_arrays(i, std::move(arrays));
    set_surface_material(i, std::move(material));
    return i;
}

}  // namespace engine
