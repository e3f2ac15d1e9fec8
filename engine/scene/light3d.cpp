/*
 * Lists a light in its tree's RenderWorld while it is in the tree, and derives its direction from
 * the global transform.
 */
#include "engine/scene/light3d.h"

#include "engine/core/math.h"
#include "engine/scene/render_world.h"

namespace engine {

Light3D::~Light3D() {
    if (world_) world_->remove_light(this);
}

glm::vec3 Light3D::direction() const { return math::safe_normalize(global_transform().forward()); }

void Light3D::register_in_tree() {
    Node3D::register_in_tree();
    world_ = &tree()->server<RenderWorld>();
    world_->add_light(this);
}

void Light3D::unregister_from_tree() {
    if (world_) world_->remove_light(this);
    // Null again, so the destructor does not remove the light twice.
    world_ = nullptr;
}

}  // namespace engine
