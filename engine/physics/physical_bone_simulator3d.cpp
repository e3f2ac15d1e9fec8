/*
 * Lets simulated sphere bodies pose the bones of the parent skeleton. Binding a bone makes a
 * frozen body with its shape disabled; starting the simulation puts each body at its bone's
 * current pose, records where it sits relative to the bone, then enables, unfreezes and joints the
 * bodies. From then on each frame turns the bodies' transforms back into bone pose overrides
 * through that recorded offset. Stopping frees the joints but keeps the bodies, so a later start
 * reuses them and builds new joints.
 */
#include "engine/physics/physical_bone_simulator3d.h"

#include <algorithm>

#include "engine/physics/bodies.h"
#include "engine/physics/joints.h"
#include "engine/physics/shape.h"
#include "engine/scene/skeleton3d.h"

namespace engine {

PhysicalBoneSimulator3D::PhysicalBoneSimulator3D(std::string name) : Node3D(std::move(name)) {}
PhysicalBoneSimulator3D::~PhysicalBoneSimulator3D() = default;

Skeleton3D* PhysicalBoneSimulator3D::skeleton() const {
    return dynamic_cast<Skeleton3D*>(parent());
}

Transform3D PhysicalBoneSimulator3D::bone_world(int bone) const {
    Skeleton3D* s = skeleton();
    return s ? s->global_transform() * s->bone_global_pose(bone) : Transform3D();
}

RigidBody3D* PhysicalBoneSimulator3D::add_bone(int bone, const std::string& name, float radius,
                                               float mass) {
    Skeleton3D* s = skeleton();
    if (!s || bone < 0 || bone >= s->bone_count()) return nullptr;
    // Nothing removes entries from `bones_`, so a bone whose body was freed still counts as bound
    // here, and `physical_bone` can return null for a valid index.
    for (const Bound& b : bones_)
        if (b.bone == bone) return nullptr;
    // In the world's frame, not the skeleton's: physics moves it.
    auto* body = make_child<RigidBody3D>(name);
    body->set_top_level(true);
    body->set_collision_layer(LAYER);
    body->set_collision_mask(MASK);
    body->set_mass(mass);
    body->set_frozen(true);
    auto* shape = body->make_child<CollisionShape3D>(std::make_shared<SphereShape3D>(radius));
    shape->set_disabled(true);
    bones_.push_back({bone, body, {}});
    return body;
}

RigidBody3D* PhysicalBoneSimulator3D::physical_bone(int i) const {
    return i >= 0 && i < physical_bone_count() ? bones_[size_t(i)].body.get() : nullptr;
}

void PhysicalBoneSimulator3D::start_simulation() {
    Skeleton3D* s = skeleton();
    if (!s || simulating_) return;
    // Each body sits halfway to its bone's first child bone (on the bone's start for a tip).
    for (Bound& b : bones_) {
        RigidBody3D* body = b.body.get();
        if (!body) continue;
        const Transform3D world = bone_world(b.bone);
        glm::vec3 mid = world.origin;
        for (int c = 0; c < s->bone_count(); ++c)
            if (s->bone_parent(c) == b.bone) {
                mid = (world.origin + bone_world(c).origin) * 0.5f;
                break;
            }
        // The body gets a pure rotation, without the bone's scale; the offset below absorbs the
        // difference, so the scale comes back when the pose is derived from the body.
        Transform3D place(basis::orthonormalized(world.basis), mid);
        // Solves world * offset = place for the offset. With no rotation or scale, a bone at x = 2
        // with a child at x = 4 puts the body at x = 3, so the offset is +1 in x.
        b.offset = world.affine_inverse() * place;
        body->set_global_transform(place);
        for (const auto& child : body->children())
            if (auto* shape = dynamic_cast<CollisionShape3D*>(child.get()))
                shape->set_disabled(false);
    }
    for (Bound& b : bones_)
        if (RigidBody3D* body = b.body.get()) body->set_frozen(false);
    // Joints at each bone's start to the nearest bound ancestor, once the bodies move.
    for (Bound& b : bones_) {
        if (!b.body) continue;
        RigidBody3D* up = nullptr;
        // Skips unbound ancestors, and also bound ones whose body is gone, since `up` then stays
        // null and the climb goes on.
        for (int p = s->bone_parent(b.bone); p >= 0 && !up; p = s->bone_parent(p))
            for (const Bound& other : bones_)
                if (other.bone == p) up = other.body.get();
        if (!up) continue;
        auto* joint = make_child<ConeTwistJoint3D>("Joint_" + b.body->name());
        joint->set_top_level(true);
        joint->set_global_transform(Transform3D(glm::mat3(1.0f), bone_world(b.bone).origin));
        joint->set_swing_span(SWING_SPAN);
        joint->set_twist_span(TWIST_SPAN);
        joint->set_node_a(b.body.get());
        joint->set_node_b(up);
    }
    simulating_ = true;
}

void PhysicalBoneSimulator3D::stop_simulation() {
    if (!simulating_) return;
    simulating_ = false;
    for (const auto& child : children())
        if (auto* joint = dynamic_cast<Joint3D*>(child.get())) joint->queue_free();
    for (Bound& b : bones_)
        if (RigidBody3D* body = b.body.get()) {
            body->set_frozen(true);
            for (const auto& child : body->children())
                if (auto* shape = dynamic_cast<CollisionShape3D*>(child.get()))
                    shape->set_disabled(true);
        }
    if (Skeleton3D* s = skeleton()) s->clear_bone_global_pose_overrides();
}

void PhysicalBoneSimulator3D::process(double) {
    Skeleton3D* s = skeleton();
    if (!simulating_ || !s) return;
    // Each bone where its body now is.
    const Transform3D to_skeleton = s->global_transform().affine_inverse();
    // Inverts the relation set at the start: bone = body * inverse(offset). With an offset of +1
    // in x, an unrotated body now at x = 5 puts its bone at x = 4 in the world, which is then
    // taken into the skeleton's frame.
    for (const Bound& b : bones_)
        if (RigidBody3D* body = b.body.get())
            s->set_bone_global_pose_override(
                b.bone, to_skeleton * body->global_transform() * b.offset.affine_inverse());
}

}  // namespace engine
