/*
 * Keeps a transform and a colour per copy in two parallel lists and caches the bounds of the drawn
 * copies. Setters report each edit through changed(), and the bounds query compares versions to
 * decide whether its cached box still holds.
 */
#include "engine/scene/multi_mesh.h"

#include <algorithm>

namespace engine {

MultiMesh::MultiMesh(std::shared_ptr<Mesh> mesh, int instance_count, bool use_colors)
    : mesh_(std::move(mesh)), use_colors_(use_colors) {
    set_instance_count(instance_count);
}

void MultiMesh::set_mesh(std::shared_ptr<Mesh> mesh) {
    mesh_ = std::move(mesh);
    changed();
}

void MultiMesh::set_use_colors(bool on) {
    use_colors_ = on;
    changed();
}

void MultiMesh::set_instance_count(int n) {
    n = std::clamp(n, 0, MAX_INSTANCES);
    // Both lists get the same length, so an index checked against transforms_ is valid for colors_
    // too.
    transforms_.resize(n);
    colors_.resize(n, colors::WHITE);
    changed();
}

void MultiMesh::set_visible_instance_count(int n) {
    // A count above the list's size is stored as given and capped on reading: 10 with 4 copies
    // draws 4, and draws 10 once the list has grown that far.
    visible_count_ = std::max(n, -1);
    changed();
}

int MultiMesh::drawn_count() const {
    return visible_count_ < 0 ? instance_count() : std::min(visible_count_, instance_count());
}

void MultiMesh::set_instance_transform(int i, const Transform3D& t) {
    if (i < 0 || i >= instance_count()) return;
    transforms_[i] = t;
    changed();
}

Transform3D MultiMesh::instance_transform(int i) const {
    return i >= 0 && i < instance_count() ? transforms_[i] : Transform3D();
}

void MultiMesh::set_instance_color(int i, Color c) {
    if (i < 0 || i >= instance_count()) return;
    colors_[i] = c;
    changed();
}

Color MultiMesh::instance_color(int i) const {
    // Stored colours survive while use_colors_ is off; they only read as white.
    return use_colors_ && i >= 0 && i < instance_count() ? colors_[i] : colors::WHITE;
}

AABB MultiMesh::aabb() const {
    // The mesh can change without this object's version moving, so its id and version are part of
    // the cache key.
    uint64_t mesh_id = mesh_ ? mesh_->id() : 0, mesh_version = mesh_ ? mesh_->version() : 0;
    if (aabb_version_ == version() && aabb_mesh_id_ == mesh_id &&
        aabb_mesh_version_ == mesh_version)
        return aabb_;
    aabb_ = {};
    if (mesh_) {
        AABB shape = mesh_->aabb();
        int n = drawn_count();
        for (int i = 0; i < n; ++i) {
            AABB b = shape.transformed(transforms_[i]);
            aabb_ = i == 0 ? b : aabb_.merged(b);
        }
    }
    aabb_version_ = version();
    aabb_mesh_id_ = mesh_id;
    aabb_mesh_version_ = mesh_version;
    return aabb_;
}

}  // namespace engine
