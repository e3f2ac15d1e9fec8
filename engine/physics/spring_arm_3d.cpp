/*
 * Finds how far the node's +Z axis is clear and moves its `Node3D` children to that distance. It
 * sweeps the convex shape if there is one and casts a ray otherwise. Without a world, a positive
 * length or a usable direction nothing is cast, and the children go to the full length.
 */
#include "engine/physics/spring_arm_3d.h"

#include <algorithm>

#include "engine/core/math.h"
#include "engine/physics/physics_world.h"

namespace engine {

void SpringArm3D::add_excluded_object(Node* body) {
    if (!body) return;
    for (auto& r : excluded_)
        if (r.get() == body) return;
    excluded_.emplace_back(body);
}

void SpringArm3D::remove_excluded_object(Node* body) {
    // Also drops entries whose node has since been freed.
    std::erase_if(excluded_, [&](const Ref<Node>& r) { return !r || r.get() == body; });
}

void SpringArm3D::update_arm() {
    float length = spring_length_;
    const Transform3D& g = global_transform();
    glm::vec3 dir = math::safe_normalize(g.basis[2]);
    PhysicsWorld* world = PhysicsWorld::of(this);
    if (world && length > 0.0f && dir != glm::vec3(0.0f)) {
        QueryParams params;
        params.collision_mask = mask_;
        for (auto& r : excluded_)
            if (r) params.exclude.push_back(r.get());
        std::optional<float> hit;
        if (shape_ && shape_->is_convex()) {
            Transform3D from(basis::orthonormalized(g.basis), g.origin);
            if (auto h = world->cast_shape(*shape_, from, dir * length, params))
                hit = h->fraction * length;
        } else if (auto h = world->intersect_ray(g.origin, g.origin + dir * length, params)) {
            hit = glm::distance(g.origin, h->position);
        }
        // With length 4, fraction 0.5 and margin 0.1 the arm is 1.9 long; a hit nearer than the
        // margin gives 0, not a negative length.
        if (hit) length = std::max(0.0f, *hit - margin_);
    }
    hit_length_ = length;
    for (auto& child : children())
        if (auto* n = dynamic_cast<Node3D*>(child.get())) n->set_position({0.0f, 0.0f, length});
}

}  // namespace engine
