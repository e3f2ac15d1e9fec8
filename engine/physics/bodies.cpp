/*
 * The scene-node side of the physics, on top of Bullet. Each body node owns a BodyImpl with its
 * settings and its Bullet object; setters store a value there first and then pass it on to the
 * object or to the PhysicsWorld, if the body has one. Shape nodes tell their parent body about
 * changes, and the body asks its world for a rebuild. Bodies register on entering the tree and
 * unregister on leaving it, so settings made outside a tree are simply kept. Contact and overlap
 * queries read lists held in the BodyImpl instead of asking Bullet.
 */
#include "engine/physics/bodies.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/internal/bullet.h"

namespace engine {

namespace {

// Guards the setters below: a single NaN or infinity given to Bullet would spread through
// velocities into positions.
bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The overlap list mixes bodies and areas; `areas` picks which kind to return, in list order.
std::vector<Node*> nodes_of(const std::vector<BodyImpl*>& list, bool areas) {
    std::vector<Node*> out;
    for (BodyImpl* b : list)
        if ((b->kind == BodyKind::Area) == areas) out.push_back(b->node);
    return out;
}

}  // namespace

// ---- CollisionShape3D ----

CollisionShape3D::CollisionShape3D(std::shared_ptr<Shape3D> shape, std::string name)
    : Node3D(std::move(name)), shape_(std::move(shape)) {
    set_notify_transform(true);
}

// There is no check for equality, so setting the same shape again still makes the body rebuild.
void CollisionShape3D::set_shape(std::shared_ptr<Shape3D> shape) {
    shape_ = std::move(shape);
    tell_body(false);
}

void CollisionShape3D::set_disabled(bool disabled) {
    if (disabled_ == disabled) return;
    disabled_ = disabled;
    tell_body(false);
}

void CollisionShape3D::register_in_tree() {
    // Noted before the base call, so a transform notice during entry finds nothing new and the
    // single tell_body at the end reports the shape.
    seen_position_ = position();
    seen_rotation_ = rotation();
    Node3D::register_in_tree();
    tell_body(false);
}

// The shape names itself as leaving, so that the rebuild can pass over it.
void CollisionShape3D::unregister_from_tree() { tell_body(true); }

void CollisionShape3D::global_transform_changed() {
    // Every move of the body passes through here; only a move of the shape itself matters.
    if (position() == seen_position_ && rotation() == seen_rotation_) return;
    // These are local values: a body going from x = 0 to x = 5 leaves them equal and causes no
    // rebuild. Scale is not compared because shapes ignore it.
    seen_position_ = position();
    seen_rotation_ = rotation();
    tell_body(false);
}

// Only a direct parent is told; under a plain node, or without a parent, the cast gives null and
// nothing happens.
void CollisionShape3D::tell_body(bool leaving) {
    if (!is_inside_tree()) return;
    if (auto* body = dynamic_cast<CollisionObject3D*>(parent()))
        body->shapes_changed(leaving ? this : nullptr);
}

// ---- CollisionObject3D ----

CollisionObject3D::CollisionObject3D(BodyKind kind, std::string name)
    : Node3D(std::move(name)), impl_(std::make_unique<BodyImpl>(kind, this)) {
    set_notify_transform(true);
}

// Defined here because the header only declares BodyImpl, and unique_ptr needs the complete type
// to delete it.
CollisionObject3D::~CollisionObject3D() = default;

BodyKind CollisionObject3D::body_kind() const { return impl_->kind; }

uint32_t CollisionObject3D::collision_layer() const { return impl_->layer; }

// An unchanged value returns early and spares the world a refresh; outside a world the new value
// is only stored.
void CollisionObject3D::set_collision_layer(uint32_t layer) {
    if (impl_->layer == layer) return;
    impl_->layer = layer;
    if (impl_->world) impl_->world->refresh(*impl_);
}

uint32_t CollisionObject3D::collision_mask() const { return impl_->mask; }

void CollisionObject3D::set_collision_mask(uint32_t mask) {
    if (impl_->mask == mask) return;
    impl_->mask = mask;
    if (impl_->world) impl_->world->refresh(*impl_);
}

PhysicsWorld* CollisionObject3D::world() const { return PhysicsWorld::of(this); }

bool CollisionObject3D::in_simulation() const { return impl_->in_bt; }

// Outside a world there is nothing to rebuild; the shapes report themselves when they enter the
// tree.
void CollisionObject3D::shapes_changed(const CollisionShape3D* leaving) {
    if (impl_->world) impl_->world->rebuild(*impl_, leaving);
}

void CollisionObject3D::register_in_tree() {
    Node3D::register_in_tree();
    // The shapes are children: they enter after this and build the body one by one.
    if (PhysicsWorld* w = PhysicsWorld::of(this)) w->impl().register_body(*impl_);
}

void CollisionObject3D::unregister_from_tree() {
    if (impl_->world) impl_->world->unregister_body(*impl_);
}

void CollisionObject3D::global_transform_changed() { impl_->teleport(); }

// ---- PhysicsBody3D ----

float PhysicsBody3D::friction() const { return impl().friction; }

// NaN or infinity leaves the old friction in place, while -0.5 becomes 0.
void PhysicsBody3D::set_friction(float friction) {
    if (!std::isfinite(friction)) return;
    impl().friction = std::max(0.0f, friction);
    impl().object->setFriction(impl().friction);
}

float PhysicsBody3D::bounce() const { return impl().bounce; }

void PhysicsBody3D::set_bounce(float bounce) {
    if (!std::isfinite(bounce)) return;
    impl().bounce = std::clamp(bounce, 0.0f, 1.0f);
    impl().object->setRestitution(impl().bounce);
}

// Both bodies keep a list of partners with a count, and the two lists mirror each other. If two
// owners add the same pair, the count goes to 1 and then 2, and the world hears only of the first.
// Null, a node that is no PhysicsBody3D and the body itself are ignored.
void PhysicsBody3D::add_collision_exception_with(Node* other) {
    auto* o = dynamic_cast<PhysicsBody3D*>(other);
    if (!o || o == this) return;
    BodyImpl& a = impl();
    BodyImpl& b = o->impl();
    // Returns the new count, so that 1 means the pair was not listed before.
    auto bump = [](BodyImpl& x, BodyImpl& y) {
        for (auto& e : x.exceptions)
            if (e.first == &y) return ++e.second;
        x.exceptions.push_back({&y, 1});
        return 1;
    };
    int n = bump(a, b);
    bump(b, a);
    // If the two are not in the same world, only the lists record the pair.
    if (n == 1 && a.world && a.world == b.world) a.world->add_exception(a, b);
}

void PhysicsBody3D::remove_collision_exception_with(Node* other) {
    auto* o = dynamic_cast<PhysicsBody3D*>(other);
    if (!o || o == this) return;
    BodyImpl& a = impl();
    BodyImpl& b = o->impl();
    // A removal without a matching add ends here; otherwise drop would give 0 and the world would
    // be told to remove an exception it may not have.
    if (a.exception_count(&b) == 0) return;
    // Counts one owner less and returns how many are left: 2 becomes 1 and the entry stays, 1
    // becomes 0 and it goes. The return right after the erase matters, as the iterator is no
    // longer valid.
    auto drop = [](BodyImpl& x, BodyImpl& y) {
        for (auto it = x.exceptions.begin(); it != x.exceptions.end(); ++it)
            if (it->first == &y) {
                int left = --it->second;
                if (left <= 0) x.exceptions.erase(it);
                return left;
            }
        return 0;
    };
    int left = drop(a, b);
    drop(b, a);
    if (left <= 0 && a.world && a.world == b.world) a.world->remove_exception(a, b);
}

bool PhysicsBody3D::has_collision_exception_with(const Node* other) const {
    auto* o = dynamic_cast<const PhysicsBody3D*>(other);
    // One side is enough, since add and remove change both lists together.
    return o && impl().exception_count(&o->impl()) > 0;
}

// ---- StaticBody3D ----

StaticBody3D::StaticBody3D(std::string name) : PhysicsBody3D(BodyKind::Static, std::move(name)) {}

// ---- RigidBody3D ----

RigidBody3D::RigidBody3D(std::string name) : PhysicsBody3D(BodyKind::Rigid, std::move(name)) {}

float RigidBody3D::mass() const { return impl().mass; }

void RigidBody3D::set_mass(float kg) {
    // Bullet takes a mass of 0 as immovable, so the floor keeps the body dynamic: -5 becomes
    // 0.001, and NaN becomes 1.
    impl().mass = std::isfinite(kg) ? std::max(kg, 0.001f) : 1.0f;
    impl().apply_rigid_settings();
}

glm::vec3 RigidBody3D::inertia() const { return impl().inertia_given; }

void RigidBody3D::set_inertia(glm::vec3 moments) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(moments[i]) || moments[i] < 0.0f) moments[i] = 0.0f;
    impl().inertia_given = moments;
    impl().apply_rigid_settings();
}

float RigidBody3D::linear_damp() const { return impl().linear_damp; }

void RigidBody3D::set_linear_damp(float per_second) {
    if (!std::isfinite(per_second)) return;
    // The field is written first because apply_rigid_settings takes no argument and works from the
    // BodyImpl; the same order holds in the other setters that call it.
    impl().linear_damp = std::max(0.0f, per_second);
    impl().apply_rigid_settings();
}

float RigidBody3D::angular_damp() const { return impl().angular_damp; }

void RigidBody3D::set_angular_damp(float per_second) {
    if (!std::isfinite(per_second)) return;
    impl().angular_damp = std::max(0.0f, per_second);
    impl().apply_rigid_settings();
}

bool RigidBody3D::continuous_cd() const { return impl().ccd; }

void RigidBody3D::set_continuous_cd(bool on) {
    impl().ccd = on;
    impl().apply_rigid_settings();
}

bool RigidBody3D::can_sleep() const { return impl().can_sleep; }

void RigidBody3D::set_can_sleep(bool on) {
    impl().can_sleep = on;
    impl().apply_rigid_settings();
    // A body already asleep would otherwise stay so until something woke it.
    if (!on) impl().object->activate(true);
}

bool RigidBody3D::is_sleeping() const {
    // A body that Bullet merely considers for sleep still counts as awake.
    return impl().object->getActivationState() == ISLAND_SLEEPING;
}

// Putting to sleep needs can_sleep, while waking does not; both are ignored unless the body is
// dynamic.
void RigidBody3D::set_sleeping(bool sleeping) {
    BodyImpl& b = impl();
    if (!b.is_dynamic()) return;
    if (sleeping && b.can_sleep)
        b.object->setActivationState(ISLAND_SLEEPING);
    else if (!sleeping)
        b.object->activate(true);
}

bool RigidBody3D::frozen() const { return impl().frozen; }

void RigidBody3D::set_frozen(bool frozen) {
    BodyImpl& b = impl();
    if (b.frozen == frozen) return;
    b.frozen = frozen;
    btRigidBody* rb = b.rigid();
    // Cleared in both directions, so a body that is let go starts from rest instead of resuming an
    // old speed.
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
    b.apply_rigid_settings();
    // Kinematic motion is measured from here.
    rb->setInterpolationWorldTransform(rb->getWorldTransform());
    // Bullet works out a kinematic body's velocity from its interpolation state. A stale transform
    // 2 m away would read as 100 m/s over a step of 0.02 s and would throw whatever the body
    // touches.
    rb->setInterpolationLinearVelocity(btVector3(0, 0, 0));
    rb->setInterpolationAngularVelocity(btVector3(0, 0, 0));
    // Comes after the new settings, so the world refreshes the body in its new state.
    if (b.world) b.world->refresh(b);
    if (!frozen) {
        // The forced call is needed because setActivationState and activate leave
        // DISABLE_DEACTIVATION in place. The activate after it also resets the timer that leads to
        // sleep.
        rb->forceActivationState(b.can_sleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
        rb->activate(true);
    }
}

glm::vec3 RigidBody3D::linear_velocity() const {
    return to_glm(impl().rigid()->getLinearVelocity());
}

void RigidBody3D::set_linear_velocity(glm::vec3 v) {
    if (frozen() || !finite(v)) return;
    impl().rigid()->setLinearVelocity(to_bt(v));
    // Bullet does not move a sleeping body, so without waking it the new velocity would have no
    // effect yet.
    impl().object->activate(true);
}

glm::vec3 RigidBody3D::angular_velocity() const {
    return to_glm(impl().rigid()->getAngularVelocity());
}

void RigidBody3D::set_angular_velocity(glm::vec3 w) {
    if (frozen() || !finite(w)) return;
    impl().rigid()->setAngularVelocity(to_bt(w));
    impl().object->activate(true);
}

void RigidBody3D::apply_central_impulse(glm::vec3 impulse) {
    if (frozen() || !finite(impulse)) return;
    impl().object->activate(true);
    // The velocity changes by impulse over mass: 10 N s on 2 kg add 5 m/s.
    impl().rigid()->applyCentralImpulse(to_bt(impulse));
}

void RigidBody3D::apply_impulse(glm::vec3 impulse, glm::vec3 offset) {
    if (frozen() || !finite(impulse) || !finite(offset)) return;
    impl().object->activate(true);
    // Besides the push, the body gets a spin impulse of offset x impulse, so a zero offset acts
    // like apply_central_impulse.
    impl().rigid()->applyImpulse(to_bt(impulse), to_bt(offset));
}

void RigidBody3D::apply_torque_impulse(glm::vec3 impulse) {
    if (frozen() || !finite(impulse)) return;
    impl().object->activate(true);
    impl().rigid()->applyTorqueImpulse(to_bt(impulse));
}

void RigidBody3D::apply_central_force(glm::vec3 force) {
    if (frozen() || !finite(force)) return;
    impl().object->activate(true);
    // Forces add up until the step uses them: two calls with 10 N before one step act as 20 N.
    impl().rigid()->applyCentralForce(to_bt(force));
}

void RigidBody3D::apply_force(glm::vec3 force, glm::vec3 offset) {
    if (frozen() || !finite(force) || !finite(offset)) return;
    impl().object->activate(true);
    impl().rigid()->applyForce(to_bt(force), to_bt(offset));
}

void RigidBody3D::apply_torque(glm::vec3 torque) {
    if (frozen() || !finite(torque)) return;
    impl().object->activate(true);
    impl().rigid()->applyTorque(to_bt(torque));
}

bool RigidBody3D::contact_monitor() const { return impl().contact_monitor; }

void RigidBody3D::set_contact_monitor(bool on) {
    impl().contact_monitor = on;
    // The list is emptied at once, and no body_exited is emitted from here.
    if (!on) impl().contacts.clear();
}

int RigidBody3D::max_contacts_reported() const { return impl().max_contacts; }

void RigidBody3D::set_max_contacts_reported(int count) { impl().max_contacts = std::max(0, count); }

// Returns a fresh list, so a caller may loop over it while the contacts change; the node pointers
// in it own nothing.
std::vector<Node*> RigidBody3D::colliding_bodies() const {
    std::vector<Node*> out;
    for (BodyImpl* b : impl().contacts) out.push_back(b->node);
    return out;
}

// ---- Area3D ----

Area3D::Area3D(std::string name) : CollisionObject3D(BodyKind::Area, std::move(name)) {}

bool Area3D::monitoring() const { return impl().monitoring; }

// In a world the switch is left to the world, which also has to deal with what is inside; outside
// a world only the flag changes.
void Area3D::set_monitoring(bool on) {
    if (impl().world)
        impl().world->set_monitoring(impl(), on);
    else
        impl().monitoring = on;
}

bool Area3D::monitorable() const { return impl().monitorable; }

void Area3D::set_monitorable(bool on) {
    if (impl().monitorable == on) return;
    impl().monitorable = on;
    // Other areas may see this one differently now, so the world has to look at it again.
    if (impl().world) impl().world->refresh(impl());
}

std::vector<Node*> Area3D::overlapping_bodies() const { return nodes_of(impl().overlaps, false); }

std::vector<Node*> Area3D::overlapping_areas() const { return nodes_of(impl().overlaps, true); }

// Compares pointers only, so an overlapping area passed as `body` gives true as well.
bool Area3D::overlaps_body(const Node* body) const {
    for (BodyImpl* b : impl().overlaps)
        if (b->node == body) return true;
    return false;
}

// Stops at the first overlap that is not an area and builds no list, unlike overlapping_bodies.
bool Area3D::has_overlapping_bodies() const {
    for (BodyImpl* b : impl().overlaps)
        if (b->kind != BodyKind::Area) return true;
    return false;
}

}  // namespace engine
