/*
 * Ties joint nodes to Bullet constraints. A joint registers with the physics world while in the
 * tree, and a changed body or limit drops its constraint and tries to build a new one from the
 * current settings. Outside a world the setters only store values.
 */
#include "engine/physics/joints.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/internal/bullet.h"

namespace engine {

namespace {
constexpr int JOINT_SOLVER_ITERATIONS = 30;
}  // namespace

Joint3D::Joint3D(std::string name) : Node3D(std::move(name)), impl_(std::make_unique<JointImpl>()) {
    impl_->node = this;
}

Joint3D::~Joint3D() {
    if (impl_->world) impl_->world->unregister_joint(*impl_);
}

void Joint3D::set_node_a(Node* body) {
    node_a_ = body;
    a_set_ = body != nullptr;
    rebuild();
}

void Joint3D::set_node_b(Node* body) {
    node_b_ = body;
    b_set_ = body != nullptr;
    rebuild();
}

void Joint3D::set_exclude_nodes_from_collision(bool on) {
    // Setting the same value again keeps the existing constraint instead of rebuilding it.
    if (exclude_ == on) return;
    exclude_ = on;
    rebuild();
}

bool Joint3D::is_active() const { return impl_->constraint != nullptr; }

void Joint3D::register_in_tree() {
    Node3D::register_in_tree();
    if (PhysicsWorld* w = PhysicsWorld::of(this)) w->impl().register_joint(*impl_);
}

void Joint3D::unregister_from_tree() {
    if (impl_->world) impl_->world->unregister_joint(*impl_);
}

void Joint3D::rebuild() {
    impl_->warned = false;
    if (!impl_->world) return;
    // The old constraint is released first, so the joint never holds two. Clearing warned above
    // lets the new settings be reported afresh.
    impl_->world->release(*impl_);
    impl_->world->try_build(*impl_);
}

void ConeTwistJoint3D::set_swing_span(float radians) {
    // Tested before the clamp, because std::clamp would let a NaN through.
    if (!std::isfinite(radians)) return;
    swing_span_ = std::clamp(radians, 0.0f, math::PI);
    rebuild();
}

void ConeTwistJoint3D::set_twist_span(float radians) {
    if (!std::isfinite(radians)) return;
    twist_span_ = std::clamp(radians, 0.0f, math::PI);
    rebuild();
}

std::unique_ptr<btTypedConstraint> make_constraint(const Joint3D& joint, btRigidBody& a,
                                                   btRigidBody* b) {
    // The joint's frame, seen from each body; without a second body the world holds it.
    btRigidBody& other = b ? *b : btTypedConstraint::getFixedBody();
    btTransform frame = to_bt(joint.global_transform());
    // With no rotation, a body at x = 2 and a joint at x = 5 give an offset of 3. Both frames come
    // from the poses at build time, so the bodies must already be in place.
    btTransform in_a = a.getWorldTransform().inverse() * frame;
    btTransform in_b = other.getWorldTransform().inverse() * frame;
    std::unique_ptr<btTypedConstraint> c;
    if (auto* cone = dynamic_cast<const ConeTwistJoint3D*>(&joint)) {
        auto ct = std::make_unique<btConeTwistConstraint>(a, other, in_a, in_b);
        // Equal limits on both swing axes make the cone round.
        ct->setLimit(cone->swing_span(), cone->swing_span(), cone->twist_span());
        c = std::move(ct);
    } else {
        // Only the pivot points are tied here; rotation stays free.
        c = std::make_unique<btPoint2PointConstraint>(a, other, in_a.getOrigin(), in_b.getOrigin());
    }
    // Light limbs on long levers converge slowly; only the joined bodies' islands pay for it.
    c->setOverrideNumSolverIterations(JOINT_SOLVER_ITERATIONS);
    // The caller owns the constraint, which refers to both bodies and must not outlive them.
    return c;
}

}  // namespace engine
