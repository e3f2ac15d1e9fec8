/*
 * Keeps a drawable node listed in its tree's RenderWorld while it is in the tree, and tests camera
 * distance against its visibility range.
 */
#include "engine/scene/geometry_instance3d.h"

#include <glm/geometric.hpp>

#include "engine/scene/render_world.h"

namespace engine {

GeometryInstance3D::~GeometryInstance3D() {
    if (world_) world_->remove_geometry(this);
}

bool GeometryInstance3D::range_allows(float distance) const {
    if (distance < range_begin_) return false;
    // An end of 0 or less sets no upper limit: begin 10 and end 0 accept 500.
    return range_end_ <= 0.0f || distance <= range_end_;
}

bool GeometryInstance3D::in_visibility_range(glm::vec3 camera_position) const {
    if (range_begin_ <= 0.0f && range_end_ <= 0.0f) return true;
    return range_allows(glm::distance(camera_position, global_aabb().center()));
}

void GeometryInstance3D::register_in_tree() {
    Node3D::register_in_tree();
    world_ = &tree()->server<RenderWorld>();
    world_->add_geometry(this);
}

void GeometryInstance3D::unregister_from_tree() {
    if (world_) world_->remove_geometry(this);
    // Cleared so the destructor does not remove the node a second time.
    world_ = nullptr;
}

}  // namespace engine
