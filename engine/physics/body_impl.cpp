// The backend of one body node: its Bullet object, its settings, and how it follows its node.
#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/internal/bullet.h"

namespace engine {

namespace {

constexpr btScalar ROLLING_FRICTION = 0.02f;
/// A character that moved less than this (m, and about as much turn) since the last step
/// counts as standing still.
constexpr btScalar STILL_DISTANCE = 1e-4f;

bool same_place(const btTransform& a, const btTransform& b) {
    const btScalar d2 = STILL_DISTANCE * STILL_DISTANCE;
    if ((a.getOrigin() - b.getOrigin()).length2() > d2) return false;
    for (int r = 0; r < 3; ++r)
        if ((a.getBasis().getRow(r) - b.getBasis().getRow(r)).length2() > d2) return false;
    return true;
}

}  // namespace

// ---- helpers shared by the physics module ----

btTransform to_bt(const Transform3D& t) {
    glm::mat3 b = basis::orthonormalized(t.basis);
    btMatrix3x3 m(b[0][0], b[1][0], b[2][0], b[0][1], b[1][1], b[2][1], b[0][2], b[1][2], b[2][2]);
    return btTransform(m, to_bt(t.origin));
}

Transform3D to_glm(const btTransform& t) {
    const btMatrix3x3& m = t.getBasis();
    glm::mat3 b;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) b[c][r] = float(m[r][c]);
    return Transform3D(b, to_glm(t.getOrigin()));
}

btCollisionShape* placeholder_shape() {
    static btEmptyShape empty;
    return &empty;
}

bool is_finite(const Transform3D& t) {
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            if (!std::isfinite(t.basis[c][r])) return false;
    return std::isfinite(t.origin.x) && std::isfinite(t.origin.y) && std::isfinite(t.origin.z);
}

// ---- BodyImpl ----

BodyImpl::BodyImpl(BodyKind k, CollisionObject3D* n) : kind(k), node(n) {
    switch (kind) {
        case BodyKind::Static:
        case BodyKind::Rigid: {
            float m = kind == BodyKind::Static ? 0.0f : mass;
            btRigidBody::btRigidBodyConstructionInfo info(m, nullptr, placeholder_shape());
            object = std::make_unique<btRigidBody>(info);
            if (kind == BodyKind::Rigid) {
                // Round things come to rest on the ground instead of rolling for ever.
                object->setRollingFriction(ROLLING_FRICTION);
                apply_rigid_settings();
            }
            break;
        }
        case BodyKind::Character:
            object = std::make_unique<btCollisionObject>();
            object->setCollisionShape(placeholder_shape());
            object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
            break;
        case BodyKind::Area:
            object = std::make_unique<btCollisionObject>();
            object->setCollisionShape(placeholder_shape());
            object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                      btCollisionObject::CF_NO_CONTACT_RESPONSE);
            object->forceActivationState(DISABLE_DEACTIVATION);
            break;
    }
    object->setUserPointer(this);
    object->setFriction(friction);
    object->setRestitution(bounce);
}

BodyImpl::~BodyImpl() {
    // The node is half gone by now: nobody hears about it any more.
    if (world) world->unregister_body(*this, false);
    for (auto& [other, count] : exceptions)
        std::erase_if(other->exceptions, [&](auto& e) { return e.first == this; });
}

int BodyImpl::exception_count(const BodyImpl* other) const {
    for (auto& [b, n] : exceptions)
        if (b == other) return n;
    return 0;
}

void BodyImpl::apply_rigid_settings() {
    btRigidBody* rb = rigid();
    if (!rb || kind != BodyKind::Rigid) return;
    if (frozen) {
        rb->setMassProps(0, btVector3(0, 0, 0));
        rb->setCollisionFlags((rb->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                              btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
        btVector3 inertia(0, 0, 0);
        if (!shapes.empty()) rb->getCollisionShape()->calculateLocalInertia(mass, inertia);
        // The moments given override those of the shapes, axis by axis.
        for (int i = 0; i < 3; ++i)
            if (inertia_given[i] > 0.0f) inertia[i] = inertia_given[i];
        rb->setMassProps(mass, inertia);
        rb->setCollisionFlags(rb->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    }
    rb->updateInertiaTensor();
    // Damping is given as the share lost per second at the physics rate; Bullet wants the
    // factor per second of its power law, which must stay below 1.
    auto bullet_damp = [](float per_second) {
        double dt = SceneTree::PHYSICS_DT;
        double keep = std::max(0.0, 1.0 - std::max(0.0f, per_second) * dt);
        return btScalar(std::min(1.0 - std::pow(keep, 1.0 / dt), 1.0));
    };
    rb->setDamping(bullet_damp(linear_damp), bullet_damp(angular_damp));
    rb->setSleepingThresholds(SLEEP_LINEAR, SLEEP_ANGULAR);
    if (frozen || !can_sleep)
        rb->forceActivationState(DISABLE_DEACTIVATION);
    else if (rb->getActivationState() == DISABLE_DEACTIVATION)
        rb->forceActivationState(ACTIVE_TAG);
    if (ccd && !frozen && !shapes.empty()) {
        btVector3 lo, hi;
        rb->getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 half = (hi - lo) * 0.5f;
        btScalar r = std::max<btScalar>(0.005f, std::min({half.x(), half.y(), half.z()}));
        rb->setCcdMotionThreshold(r * 0.5f);
        rb->setCcdSweptSphereRadius(r * 0.5f);
    } else {
        rb->setCcdMotionThreshold(0);
        rb->setCcdSweptSphereRadius(0);
    }
    if (!frozen && world) rb->setGravity(to_bt(world->gravity));
}

void BodyImpl::settle_character() {
    const btTransform& now = object->getWorldTransform();
    const bool moved = stirred || !same_place(now, rest_xf);
    // Bullet never changes a character's state itself; awake, it wakes what its box touches.
    object->forceActivationState(moved ? ACTIVE_TAG : ISLAND_SLEEPING);
    // Put far off in one go, it would leave what slept on it hanging: wake where it stood.
    if (moved && !stirred && world) {
        btVector3 lo, hi;
        object->getCollisionShape()->getAabb(rest_xf, lo, hi);
        world->wake_in(lo, hi);
    }
    if (moved) rest_xf = now;
    stirred = false;
}

void BodyImpl::teleport() {
    if (writing_back) return;
    const Transform3D& g = node->global_transform();
    if (!is_finite(g)) return;
    btTransform t = to_bt(g);
    btRigidBody* rb = rigid();
    btVector3 lo, hi;
    bool wake_old = kind == BodyKind::Static && in_bt;
    if (wake_old) aabb_of(*object, lo, hi);
    if (kind == BodyKind::Rigid && !frozen) {
        rb->setCenterOfMassTransform(t);
        if (in_bt) rb->activate(true);
    } else if (kind == BodyKind::Rigid && in_bt) {
        // Frozen: the step derives the push velocity from where it was to where it is now.
        rb->setWorldTransform(t);
    } else {
        object->setWorldTransform(t);
        object->setInterpolationWorldTransform(t);
    }
    if (!in_bt || !world) return;
    world->world->updateSingleAabb(object.get());
    if (wake_old) {
        world->wake_in(lo, hi);
        aabb_of(*object, lo, hi);
        world->wake_in(lo, hi);
    }
}

}  // namespace engine
