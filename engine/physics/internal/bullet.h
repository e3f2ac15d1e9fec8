#pragma once
// Private to the physics module: the Bullet side of shapes, bodies, joints and the world.
// Never include this outside engine/physics/*.cpp.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "engine/physics/bodies.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/shape.h"
#include "engine/scene/transform.h"

namespace engine {

inline btVector3 to_bt(glm::vec3 v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 to_glm(const btVector3& v) {
    return glm::vec3(float(v.x()), float(v.y()), float(v.z()));
}
/// The rigid part of a transform (scale dropped).
btTransform to_bt(const Transform3D& t);
Transform3D to_glm(const btTransform& t);
bool is_finite(const Transform3D& t);

// A body moving slower than this (m/s, rad/s) for SLEEP_TIME seconds, together with all it
// touches, falls asleep.
inline constexpr btScalar SLEEP_LINEAR = 0.2f;
inline constexpr btScalar SLEEP_ANGULAR = 0.3f;
inline constexpr btScalar SLEEP_TIME = 1.0f;

template <class V, class T>
bool contains(const V& v, const T* x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

struct ShapeBackend {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleMesh> mesh;  // the triangles of a concave shape
    bool convex = true;
};

struct WorldImpl;

/// One enabled shape a body uses.
struct ShapeUse {
    std::shared_ptr<Shape3D> resource;
    std::shared_ptr<ShapeBackend> backend;
    uint64_t version = 0;
    btTransform local;
};

/// The backend state of a body node. It lives as long as the node; `world` is set while the
/// node is in a tree, `in_bt` while its object is in the Bullet world (it has shapes).
struct BodyImpl {
    BodyImpl(BodyKind kind, CollisionObject3D* node);
    ~BodyImpl();

    BodyKind kind;
    CollisionObject3D* node;
    WorldImpl* world = nullptr;
    size_t world_index = 0;
    std::unique_ptr<btCollisionObject> object;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<ShapeUse> shapes;
    bool in_bt = false;
    bool writing_back = false;
    bool awake_last_step = false;

    uint32_t layer = 1, mask = 1;
    /// Counted collision exceptions, kept on both partners.
    std::vector<std::pair<BodyImpl*, int>> exceptions;
    float friction = 1.0f, bounce = 0.0f;

    // rigid
    float mass = 1.0f;
    /// Principal moments of inertia given by the node; zero: made from the shapes and mass.
    glm::vec3 inertia_given{0.0f};
    float linear_damp = RigidBody3D::DEFAULT_LINEAR_DAMP;
    float angular_damp = RigidBody3D::DEFAULT_ANGULAR_DAMP;
    bool frozen = false, ccd = false, can_sleep = true;
    bool contact_monitor = false;
    int max_contacts = 0;
    std::vector<BodyImpl*> contacts;

    // character
    /// Where the last step that saw it move left it. Bullet wakes whatever a character's box
    /// overlaps while the character is awake, so one standing still is put to sleep.
    btTransform rest_xf = btTransform::getIdentity();
    /// Moved or reshaped since then.
    bool stirred = true;
    /// Awake for the coming step when it moved since the last one.
    void settle_character();

    // area
    bool monitoring = true, monitorable = true;
    std::vector<BodyImpl*> overlaps;

    btRigidBody* rigid() const { return btRigidBody::upcast(object.get()); }
    bool is_dynamic() const { return kind == BodyKind::Rigid && !frozen; }
    int exception_count(const BodyImpl* other) const;
    /// Writes mass, inertia, damping, sleep and CCD settings to the Bullet body.
    void apply_rigid_settings();
    /// Puts the Bullet object where the node is now.
    void teleport();
    /// Areas: bodies found this step; monitors: bodies touched this step.
    std::vector<BodyImpl*> found;
};

struct JointImpl {
    Joint3D* node = nullptr;
    WorldImpl* world = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
    BodyImpl* a = nullptr;
    BodyImpl* b = nullptr;
    bool warned = false;
};

/// The dynamics world whose islands are bodies that touch (not merely near each other).
std::unique_ptr<btDiscreteDynamicsWorld> make_dynamics_world(btDispatcher* dispatcher,
                                                             btBroadphaseInterface* broadphase,
                                                             btConstraintSolver* solver,
                                                             btCollisionConfiguration* config);

/// Makes the Bullet constraint of a joint node between `a` and `b` (b null: the world).
std::unique_ptr<btTypedConstraint> make_constraint(const Joint3D& joint, btRigidBody& a,
                                                   btRigidBody* b);

inline BodyImpl* body_of(const btCollisionObject* object) {
    return object ? static_cast<BodyImpl*>(object->getUserPointer()) : nullptr;
}
/// The body of a broadphase entry, or null.
inline BodyImpl* proxy_body(const btBroadphaseProxy* proxy) {
    return proxy ? body_of(static_cast<const btCollisionObject*>(proxy->m_clientObject)) : nullptr;
}
/// The shape of an object that has none yet.
btCollisionShape* placeholder_shape();
/// The object's bounding box where it is now.
inline void aabb_of(const btCollisionObject& o, btVector3& lo, btVector3& hi) {
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
}

/// The broadphase rule: which pairs the simulation looks at.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

/// A character's sweep result.
struct SweepHit {
    float fraction = 1.0f;
    BodyImpl* other = nullptr;
    glm::vec3 point{0.0f}, normal{0.0f};
};

struct WorldImpl {
    explicit WorldImpl(SceneTree& tree);
    ~WorldImpl();

    // ---- membership ----
    void register_body(BodyImpl& body);
    void unregister_body(BodyImpl& body, bool report = true);
    /// Collects the body's shapes from its node's children and puts it into (or out of) the
    /// Bullet world accordingly.
    void rebuild(BodyImpl& body, const CollisionShape3D* leaving = nullptr);
    struct Event {
        Ref<Node> target, other;
        bool entered = false;
    };
    /// Takes the body out of the Bullet world: areas and contact monitors report it gone,
    /// joints on it let go, sleeping neighbours wake.
    void remove(BodyImpl& body, bool report = true);
    /// `remove` without telling anyone yet: the reports to emit once the state is consistent.
    std::vector<Event> detach(BodyImpl& body, bool report);
    /// Re-adds a body so its broadphase pairs follow changed filters (no reports).
    void refresh(BodyImpl& body);
    /// Puts the body where its node is now.
    void wake_in(const btVector3& lo, const btVector3& hi);
    void add_exception(BodyImpl& a, BodyImpl& b);
    void remove_exception(BodyImpl& a, BodyImpl& b);
    void set_monitoring(BodyImpl& area, bool on);

    // ---- joints ----
    void register_joint(JointImpl& joint);
    void unregister_joint(JointImpl& joint);
    void try_build(JointImpl& joint);
    void release(JointImpl& joint);

    // ---- characters ----
    std::optional<SweepHit> sweep(const BodyImpl& body, glm::vec3 origin, glm::vec3 motion);
    /// Pushes the body's shapes out of whatever they sink into; returns the new origin.
    glm::vec3 depenetrate(BodyImpl& body, glm::vec3 origin);

    // ---- stepping ----
    void step(double dt);

    /// Delivers reports; a receiver may change the world meanwhile.
    void emit(std::vector<Event>& events);

    SceneTree& tree;
    double step_dt = SceneTree::PHYSICS_DT;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    PairFilter filter;
    glm::vec3 gravity{0.0f, -PhysicsWorld::DEFAULT_GRAVITY, 0.0f};

    std::vector<BodyImpl*> bodies;  // registered (in the tree)
    std::vector<JointImpl*> joints;
};

}  // namespace engine
