/*
 * Runs ray, overlap and sweep queries against a Bullet world and passes time steps on to it. Each
 * query builds a callback that screens colliders through one shared filter, lets Bullet do the
 * geometry, then maps the collision object it met back to a scene node. Gravity, the frame length
 * and the list of bodies live in `WorldImpl`. The frame length is recorded even while the tree is
 * paused, whereas stepping stops.
 */
#include "engine/physics/physics_world.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/internal/bullet.h"

namespace engine {

namespace {

// The test is one-way: the collider's layer is matched against the query's mask, and the
// collider's own mask plays no part. With a mask of 5 (binary 101), layer 4 passes and layer 2
// does not.
bool query_sees(const QueryParams& p, const BodyImpl& b) {
    if (b.kind == BodyKind::Area ? !p.collide_with_areas : !p.collide_with_bodies) return false;
    if ((p.collision_mask & b.layer) == 0) return false;
    return std::find(p.exclude.begin(), p.exclude.end(), b.node) == p.exclude.end();
}

// ---- query callbacks ----

struct RayQuery : btCollisionWorld::ClosestRayResultCallback {
    RayQuery(const btVector3& from, const btVector3& to, const QueryParams& p)
        : ClosestRayResultCallback(from, to), params(p) {
        // The default cast against convex shapes stops up to their margin (4 cm) short of a
        // box's face when the ray starts near it; GJK finds the face itself.
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    // Replaces Bullet's own group and mask test without calling it, so the filter fields of the
    // base callback have no effect on these queries.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const BodyImpl* b = proxy_body(proxy);
        return b && query_sees(params, *b);
    }
    // Held by reference, so the caller's parameters must outlive the query object.
    const QueryParams& params;
};

struct ShapeQuery : btCollisionWorld::ContactResultCallback {
    ShapeQuery(const btCollisionObject* self, const QueryParams& p) : self(self), params(p) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // Once the list is full, the remaining pairs are refused before any contact is computed
        // for them.
        if (int(hits.size()) >= params.max_results) return false;
        const BodyImpl* b = proxy_body(proxy);
        return b && query_sees(params, *b);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        // A positive distance is a gap between the surfaces, so just touching or penetrating pairs
        // count as overlaps.
        if (cp.getDistance() > 0 || int(hits.size()) >= params.max_results) return 0;
        // The probe may arrive as either object of the pair. Bullet's normal points from the
        // second object (B) toward the first (A), so it already faces the probe when the probe is
        // first and is flipped otherwise; the reported point is likewise the one on the other
        // collider.
        bool self_first = w0->getCollisionObject() == self;
        const BodyImpl* b = body_of((self_first ? w1 : w0)->getCollisionObject());
        // One collider can yield many contacts, such as several triangles of a mesh. The first one
        // accepted stands for it, which need not be the deepest.
        if (!b || contains(seen, b)) return 0;
        seen.push_back(b);
        glm::vec3 n = to_glm(cp.m_normalWorldOnB);
        hits.push_back({b->node,
                        to_glm(self_first ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA()),
                        self_first ? n : -n});
        return 0;
    }
    const btCollisionObject* self;
    const QueryParams& params;
    std::vector<const BodyImpl*> seen;
    std::vector<QueryHit> hits;
};

struct CastQuery : btCollisionWorld::ClosestConvexResultCallback {
    CastQuery(const btVector3& from, const btVector3& to, const QueryParams& p)
        : ClosestConvexResultCallback(from, to), params(p) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const BodyImpl* b = proxy_body(proxy);
        return b && query_sees(params, *b);
    }
    const QueryParams& params;
};

}  // namespace

// ---- PhysicsWorld ----

PhysicsWorld::PhysicsWorld(SceneTree& tree)
    : tree_(tree), impl_(std::make_unique<WorldImpl>(tree)) {}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::of(const Node* node) {
    SceneTree* tree = node ? node->tree() : nullptr;
    return tree ? &tree->server<PhysicsWorld>() : nullptr;
}

glm::vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::set_gravity(glm::vec3 g) {
    // One bad component rejects the whole vector, and the previous gravity stays.
    if (!std::isfinite(g.x) || !std::isfinite(g.y) || !std::isfinite(g.z)) return;
    impl_->gravity = g;
    impl_->world->setGravity(to_bt(g));
    // Bullet's world hands a new gravity just to its active bodies, so the dynamic ones are also
    // set one by one to reach those asleep.
    for (BodyImpl* b : impl_->bodies)
        if (b->is_dynamic()) b->rigid()->setGravity(to_bt(g));
}

double PhysicsWorld::step_dt() const { return impl_->step_dt; }

void PhysicsWorld::pre_physics(double dt) {
    // A zero, negative or non-finite length leaves the last good value in place.
    if (dt > 0.0 && std::isfinite(dt)) impl_->step_dt = dt;
}

void PhysicsWorld::physics_step(double dt) {
    // Written as a negated comparison so that NaN is refused along with zero and negative steps.
    if (tree_.paused() || !(dt > 0.0) || !std::isfinite(dt)) return;
    impl_->step(dt);
}

std::optional<QueryHit> PhysicsWorld::intersect_ray(glm::vec3 from, glm::vec3 to,
                                                    const QueryParams& params) const {
    if (glm::length(to - from) < 1e-9f) return std::nullopt;
    RayQuery q(to_bt(from), to_bt(to), params);
    impl_->world->rayTest(to_bt(from), to_bt(to), q);
    if (!q.hasHit()) return std::nullopt;
    const BodyImpl* b = body_of(q.m_collisionObject);
    if (!b) return std::nullopt;
    return QueryHit{b->node, to_glm(q.m_hitPointWorld),
                    math::safe_normalize(to_glm(q.m_hitNormalWorld))};
}

namespace {

std::vector<QueryHit> shape_query(btCollisionWorld& world, btCollisionShape* shape,
                                  const Transform3D& xf, const QueryParams& params) {
    if (params.max_results <= 0 || !is_finite(xf)) return {};
    // The probe is a temporary that is not added to the world. It borrows the shape without owning
    // it, so the shape must stay alive until the test ends.
    btCollisionObject probe;
    probe.setCollisionShape(shape);
    probe.setWorldTransform(to_bt(xf));
    ShapeQuery q(&probe, params);
    world.contactTest(&probe, q);
    // A member of a local is not moved implicitly on return; without the move the vector would be
    // copied.
    return std::move(q.hits);
}

}  // namespace

std::vector<QueryHit> PhysicsWorld::intersect_shape(const Shape3D& shape, const Transform3D& xf,
                                                    const QueryParams& params) const {
    const auto& backend = shape.backend();
    // A hull or mesh with no usable points has a backend without a shape, and it overlaps nothing.
    if (!backend || !backend->shape) return {};
    return shape_query(*impl_->world, backend->shape.get(), xf, params);
}

std::vector<QueryHit> PhysicsWorld::overlap_sphere(glm::vec3 center, float radius,
                                                   const QueryParams& params) const {
    if (!(radius > 0.0f)) return {};
    btSphereShape sphere(radius);
    return shape_query(*impl_->world, &sphere, Transform3D(center), params);
}

std::vector<QueryHit> PhysicsWorld::overlap_box(const Transform3D& xf, glm::vec3 size,
                                                const QueryParams& params) const {
    // The box raises each edge to at least 0.001, so a zero or negative size still tests a tiny
    // box, while `overlap_sphere` returns nothing for such a radius.
    BoxShape3D box(size);
    return intersect_shape(box, xf, params);
}

std::optional<CastHit> PhysicsWorld::cast_shape(const Shape3D& shape, const Transform3D& from,
                                                glm::vec3 motion, const QueryParams& params) const {
    const auto& backend = shape.backend();
    // Bullet sweeps convex shapes alone, and the convexity check is what makes the downcast below
    // valid.
    if (!backend || !backend->shape || !backend->shape->isConvex() || !is_finite(from)) return {};
    if (glm::length(motion) < 1e-9f) return std::nullopt;
    btTransform a = to_bt(from);
    // Both ends share one rotation, so the shape slides without turning. For a motion 4 m long, a
    // hit fraction of 0.25 means it travelled 1 m.
    btTransform b = a;
    b.setOrigin(a.getOrigin() + to_bt(motion));
    CastQuery q(a.getOrigin(), b.getOrigin(), params);
    impl_->world->convexSweepTest(static_cast<btConvexShape*>(backend->shape.get()), a, b, q);
    if (!q.hasHit()) return std::nullopt;
    const BodyImpl* body = body_of(q.m_hitCollisionObject);
    if (!body) return std::nullopt;
    return CastHit{float(q.m_closestHitFraction), body->node, to_glm(q.m_hitPointWorld),
                   math::safe_normalize(to_glm(q.m_hitNormalWorld))};
}

int PhysicsWorld::body_count() const {
    int n = 0;
    // The list also holds bodies that are not in the simulation at present, hence the test.
    for (BodyImpl* b : impl_->bodies) n += b->in_bt ? 1 : 0;
    return n;
}

int PhysicsWorld::active_body_count() const {
    int n = 0;
    for (BodyImpl* b : impl_->bodies)
        n += b->in_bt && b->is_dynamic() && b->object->isActive() ? 1 : 0;
    return n;
}

}  // namespace engine
