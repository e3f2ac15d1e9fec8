// The simulation behind PhysicsWorld: membership of bodies, their shapes and exceptions,
// joints, the sweeps of character bodies, and the step with its area and contact reports.
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <cmath>

#include "engine/core/console.h"
#include "engine/core/guard.h"
#include "engine/physics/internal/bullet.h"

namespace engine {

namespace {

// Resting contacts hover around zero distance; a touch a hair apart still counts.
constexpr btScalar CONTACT_SLOP = 0.005f;

// The hook set in the constructor makes Bullet ask this for each new contact point. A 0.9 body on
// a 0.2 body gets 0.2, so one slippery side is enough.
btScalar combined_friction(const btCollisionObject* a, const btCollisionObject* b) {
    return std::min(a->getFriction(), b->getFriction());
}

// The cap at 1 keeps two bouncy bodies from leaving faster than they met: 0.7 and 0.6 add up to
// 1.3 and become 1, while 0.3 and 0.2 give 0.5.
btScalar combined_restitution(const btCollisionObject* a, const btCollisionObject* b) {
    return std::min<btScalar>(1.0f, a->getRestitution() + b->getRestitution());
}

// One-way test: only the area's mask against the other's layer counts, never the reverse.
// `monitorable` matters only when the other is an area too.
bool area_sees(const BodyImpl& area, const BodyImpl& other) {
    if (!area.monitoring) return false;
    if (other.kind == BodyKind::Area && !other.monitorable) return false;
    return (area.mask & other.layer) != 0;
}

// One matching mask is enough: with `a.mask` 1 and `b.layer` 1 they collide even if `b.mask` is 0.
// Exceptions are asked of `a` alone, so the result is the same in both orders only if the
// exception count is.
bool bodies_collide(const BodyImpl& a, const BodyImpl& b) {
    return ((a.mask & b.layer) != 0 || (b.mask & a.layer) != 0) && a.exception_count(&b) == 0;
}

/// Whether a moving body (a character's sweep) stops at `other`.
bool blocks(const BodyImpl& self, const BodyImpl& other) {
    return &self != &other && other.kind != BodyKind::Area && bodies_collide(self, other);
}

// A pair with an area is kept when either side sees the other, so step() must ask area_sees()
// again for each direction before it reports anything.
bool pair_wanted(const BodyImpl& a, const BodyImpl& b) {
    if (&a == &b) return false;
    bool aa = a.kind == BodyKind::Area, ba = b.kind == BodyKind::Area;
    if (aa || ba) return (aa && area_sees(a, b)) || (ba && area_sees(b, a));
    // Static, frozen and character bodies never push each other: no pair to look at.
    if (!a.is_dynamic() && !b.is_dynamic()) return false;
    return bodies_collide(a, b);
}

// ---- character callbacks ----

/// Cosine below which a move counts as going into a surface rather than along it.
constexpr btScalar ALONG_SURFACE = 1e-4f;

// Keeps the nearest hit of one cast shape against the bodies that block `self`. `motion` is not
// normalized, which is why the test on the normal scales its threshold by the length.
struct SweepQuery : btCollisionWorld::ClosestConvexResultCallback {
    SweepQuery(const BodyImpl& self, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), self(self), motion(to - from) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const BodyImpl* b = proxy_body(proxy);
        return b && blocks(self, *b);
    }
    // Returning without calling the base leaves the closest fraction as it was, so an ignored
    // surface cannot hide a real hit behind it. For a 2 m move the limit is -0.0002: sliding on a
    // floor with a dot product of -0.0001 is ignored, going straight into a wall gives -2 and is
    // kept.
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool world_normal) override {
        btVector3 n = world_normal ? r.m_hitNormalLocal
                                   : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                         r.m_hitNormalLocal;
        // A surface the body touches while moving away from it, or along it (the floor it
        // stands on, whose normal carries rounding noise), does not stop it.
        if (n.dot(motion) >= -ALONG_SURFACE * motion.length()) return 1;
        return ClosestConvexResultCallback::addSingleResult(r, world_normal);
    }
    const BodyImpl& self;
    btVector3 motion;
};

// Keeps only the deepest contact. `depth` starts at 0 and goes down, so mere closeness never
// counts: distances of 0.01, -0.02 and -0.05 end at -0.05. `normal` then points out of the other
// body, towards `self`.
struct PenetrationQuery : btCollisionWorld::ContactResultCallback {
    explicit PenetrationQuery(const BodyImpl& self) : self(self) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const BodyImpl* b = proxy_body(proxy);
        return b && blocks(self, *b);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        if (cp.getDistance() < depth) {
            depth = cp.getDistance();
            // The normal points from the second object to the first.
            normal = w0->getCollisionObject() == self.object.get() ? cp.m_normalWorldOnB
                                                                   : -cp.m_normalWorldOnB;
        }
        return 0;
    }
    const BodyImpl& self;
    btScalar depth = 0;
    btVector3 normal{0, 0, 0};
};

// Wakes the dynamic bodies whose boxes meet the tested one. The upcast gives null for objects that
// are not rigid bodies, and activate() also resets the sleep timer.
struct Waker : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        auto* rb = btRigidBody::upcast(static_cast<btCollisionObject*>(proxy->m_clientObject));
        if (rb && !rb->isStaticOrKinematicObject()) rb->activate(true);
        return true;
    }
};

}  // namespace

// Bullet asks this when a pair forms and then keeps the pair, so a later change to layers,
// monitoring or exceptions has no effect until the pair is dropped or the body re-added. Proxies
// without a BodyImpl fall back to Bullet's own group and mask test.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    const BodyImpl* a = proxy_body(p0);
    const BodyImpl* b = proxy_body(p1);
    if (!a || !b) {
        return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
               (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0;
    }
    return pair_wanted(*a, *b);
}

// ---- WorldImpl ----

WorldImpl::WorldImpl(SceneTree& t) : tree(t) {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 16384;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 16384;
    // Each of these objects keeps raw pointers to the ones passed to it, so they are made in order
    // of dependence, the world last.
    config = std::make_unique<btDefaultCollisionConfiguration>(info);
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = make_dynamics_world(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    world->setGravity(to_bt(gravity));
    // Set before any body is added, since pairs are filtered as they form.
    world->getPairCache()->setOverlapFilterCallback(&filter);
    // Sleeping and static bodies keep their boxes; teleports update theirs explicitly.
    world->setForceUpdateAllAabbs(false);
    // The surfaces' own rules: friction takes the smaller, bounce the sum.
    gCalculateCombinedFrictionCallback = &combined_friction;
    gCalculateCombinedRestitutionCallback = &combined_restitution;
    // This time and the two callbacks are Bullet globals: they apply to every world in the
    // process, and the last one constructed sets them.
    gDeactivationTime = SLEEP_TIME;
}

// Joints go first, as their constraints point at the bodies. The loops run over copies because
// unregister_joint() erases from `joints`. No exit events are sent, and clearing `world` makes the
// surviving bodies unregistered.
WorldImpl::~WorldImpl() {
    for (JointImpl* j : std::vector<JointImpl*>(joints)) unregister_joint(*j);
    for (BodyImpl* b : std::vector<BodyImpl*>(bodies)) {
        if (b->in_bt) remove(*b, false);
        b->world = nullptr;
    }
    bodies.clear();
}

// Only lists the body; it enters Bullet when rebuild() finds a usable shape. `world_index` must
// always match its place in `bodies`, so that removal needs no search.
void WorldImpl::register_body(BodyImpl& b) {
    if (b.world == this) return;
    b.world = this;
    b.world_index = bodies.size();
    bodies.push_back(&b);
}

// Fills the gap with the last body instead of shifting the list: removing A from [A, B, C] leaves
// [C, B] with C's index set to 0. The order of `bodies` is therefore not stable.
void WorldImpl::unregister_body(BodyImpl& b, bool report) {
    if (b.world != this) return;
    std::vector<Event> events = detach(b, report);
    size_t i = b.world_index;
    if (i < bodies.size() && bodies[i] == &b) {
        bodies[i] = bodies.back();
        bodies[i]->world_index = i;
        bodies.pop_back();
    }
    b.world = nullptr;
    // Sent last, because signal handlers may call back into this world and must find the list and
    // `b` already consistent.
    emit(events);
}

namespace {

// The bits given to Bullet let everything through, static bodies included; PairFilter makes the
// real choice. The body must have its shape set and must not be in Bullet already.
void bt_add(WorldImpl& w, BodyImpl& b) {
    auto group = short(btBroadphaseProxy::DefaultFilter);
    auto mask = short(btBroadphaseProxy::AllFilter);
    if (btRigidBody* rb = b.rigid())
        w.world->addRigidBody(rb, group, mask);
    else
        w.world->addCollisionObject(b.object.get(), group, mask);
    b.in_bt = true;
}

void bt_remove(WorldImpl& w, BodyImpl& b) {
    if (btRigidBody* rb = b.rigid())
        w.world->removeRigidBody(rb);
    else
        w.world->removeCollisionObject(b.object.get());
    b.in_bt = false;
}

// The limits are on squared lengths, so each row and the origin may be off by about 1e-6.
bool is_identity(const btTransform& t) {
    return t.getOrigin().length2() < 1e-12f &&
           (t.getBasis().getRow(0) - btVector3(1, 0, 0)).length2() < 1e-12f &&
           (t.getBasis().getRow(1) - btVector3(0, 1, 0)).length2() < 1e-12f &&
           (t.getBasis().getRow(2) - btVector3(0, 0, 1)).length2() < 1e-12f;
}

}  // namespace

// Gathers the usable shape children and swaps the body's Bullet shape for them. `leaving` is a
// child to skip although it is still listed under the node. Unlike detach(), a swap keeps joints
// and the overlaps already reported.
void WorldImpl::rebuild(BodyImpl& b, const CollisionShape3D* leaving) {
    if (b.world != this) return;
    std::vector<ShapeUse> uses;
    for (auto& child : b.node->children()) {
        auto* cs = dynamic_cast<CollisionShape3D*>(child.get());
        if (!cs || cs == leaving || cs->disabled() || !cs->shape() || !cs->is_inside_tree())
            continue;
        const auto& backend = cs->shape()->backend();
        if (!backend || !backend->shape) continue;
        if (!backend->convex && (b.kind == BodyKind::Rigid || b.kind == BodyKind::Character)) {
            console::log(
                console::Level::Warn, "Physics",
                b.node->path() + ": a moving body cannot use a concave shape; it is left out");
            continue;
        }
        // A top-level child does not follow its parent, so its world transform is brought into the
        // body's space through the inverse.
        Transform3D local = cs->transform();
        if (cs->top_level())
            local = b.node->global_transform().affine_inverse() * cs->global_transform();
        // The version noted here is what step() compares to find shapes whose dimensions have
        // changed.
        uses.push_back({cs->shape(), backend, cs->shape()->version(), to_bt(local)});
    }
    if (uses.empty()) {
        std::vector<Event> events = detach(b, true);
        // The placeholder goes in before the old shapes are dropped, so the Bullet object never
        // points at a freed one. The body stays registered and a later rebuild can bring it back.
        b.object->setCollisionShape(placeholder_shape());
        b.compound.reset();
        b.shapes.clear();
        emit(events);
        return;
    }
    bool was_in = b.in_bt;
    btVector3 lo, hi;
    // The old box is read while the body still has its old shape; whatever rested against it is
    // woken at the end.
    if (was_in) {
        aabb_of(*b.object, lo, hi);
        bt_remove(*this, b);
    }
    std::unique_ptr<btCompoundShape> compound;
    btCollisionShape* shape = nullptr;
    // A lone shape with no offset is used directly, saving the compound layer. Otherwise a
    // compound holds the offsets, with a bounding tree from five children up; four or fewer are
    // simply listed.
    if (uses.size() == 1 && is_identity(uses[0].local)) {
        shape = uses[0].backend->shape.get();
    } else {
        compound = std::make_unique<btCompoundShape>(uses.size() > 4, int(uses.size()));
        for (auto& u : uses) compound->addChildShape(u.local, u.backend->shape.get());
        shape = compound.get();
    }
    // Must come before the two moves below: they release the old compound and shape list, which
    // the object pointed at until now.
    b.object->setCollisionShape(shape);
    b.compound = std::move(compound);
    b.shapes = std::move(uses);
    if (b.kind == BodyKind::Rigid) b.apply_rigid_settings();
    b.teleport();
    b.stirred = true;
    bt_add(*this, b);
    if (btRigidBody* rb = b.rigid(); rb && b.is_dynamic()) rb->activate(true);
    // Without this, a sleeper that leaned on the old shape would hang in the air when the new one
    // is smaller.
    if (was_in) wake_in(lo, hi);
}

void WorldImpl::remove(BodyImpl& b, bool report) {
    std::vector<Event> events = detach(b, report);
    emit(events);
}

// Takes the body out of Bullet and out of every report list, and returns the exit events instead
// of sending them, so that callers can finish their own changes first. With `report` false the
// lists are cleaned all the same. A body not in Bullet gives no events.
std::vector<WorldImpl::Event> WorldImpl::detach(BodyImpl& b, bool report) {
    std::vector<Event> events;
    if (!b.in_bt) return events;
    btVector3 lo, hi;
    aabb_of(*b.object, lo, hi);
    // Constraints point at the rigid body, so they go before it does. The joints stay registered,
    // and step() tries to build them again once the body is back.
    for (JointImpl* j : joints)
        if (j->a == &b || j->b == &b) release(*j);
    bt_remove(*this, b);
    wake_in(lo, hi);

    // Erases `other` from a list and queues an exit addressed to the list's owner; does nothing if
    // it was not listed.
    auto gone = [&](BodyImpl& owner, std::vector<BodyImpl*>& list, BodyImpl& other) {
        auto it = std::find(list.begin(), list.end(), &other);
        if (it == list.end()) return;
        list.erase(it);
        if (report) events.push_back({Ref<Node>(owner.node), Ref<Node>(other.node), false});
    };
    // The lists hold plain pointers, so any entry naming `b` has to go before the body can be
    // destroyed.
    for (BodyImpl* o : bodies) {
        if (o == &b) continue;
        if (o->kind == BodyKind::Area) gone(*o, o->overlaps, b);
        if (o->contact_monitor) gone(*o, o->contacts, b);
    }
    // Copies, because gone() erases from the very list being walked.
    for (BodyImpl* o : std::vector<BodyImpl*>(b.overlaps)) gone(b, b.overlaps, *o);
    for (BodyImpl* o : std::vector<BodyImpl*>(b.contacts)) gone(b, b.contacts, *o);
    return events;
}

// Removing and adding again drops the body's pairs and has them filtered afresh, which is how a
// changed filter rule takes effect. Neighbors are woken because what held them may no longer do
// so.
void WorldImpl::refresh(BodyImpl& b) {
    if (!b.in_bt) return;
    btVector3 lo, hi;
    aabb_of(*b.object, lo, hi);
    bt_remove(*this, b);
    bt_add(*this, b);
    wake_in(lo, hi);
}

// The box grows by 5 cm on each side, so one from 0 to 1 reaches from -0.05 to 1.05 and also
// catches bodies resting a small gap away.
void WorldImpl::wake_in(const btVector3& lo, const btVector3& hi) {
    Waker waker;
    btVector3 pad(0.05f, 0.05f, 0.05f);
    broadphase->aabbTest(lo - pad, hi + pad, waker);
}

// Does not record the exception; it only drops a pair that was formed under the old rule and would
// not be filtered again. Both sides wake, as one may have been resting on the other.
void WorldImpl::add_exception(BodyImpl& a, BodyImpl& b) {
    if (!a.in_bt || !b.in_bt) return;
    world->getPairCache()->removeOverlappingPair(a.object->getBroadphaseHandle(),
                                                 b.object->getBroadphaseHandle(), dispatcher.get());
    for (BodyImpl* x : {&a, &b})
        if (x->is_dynamic()) x->object->activate(true);
}

void WorldImpl::remove_exception(BodyImpl& a, BodyImpl& b) {
    if (!a.in_bt || !b.in_bt) return;
    // The broadphase only pairs boxes that start to overlap: re-add one to pair them again.
    refresh(a.is_dynamic() ? a : b);
}

void WorldImpl::set_monitoring(BodyImpl& area, bool on) {
    if (area.monitoring == on) return;
    // The flag has to change before refresh(), since the pair filter reads it. Switching off sends
    // an exit for each current overlap; switching on reports overlaps from the next step.
    area.monitoring = on;
    std::vector<Event> events;
    if (!on) {
        for (BodyImpl* o : area.overlaps)
            events.push_back({Ref<Node>(area.node), Ref<Node>(o->node), false});
        area.overlaps.clear();
    }
    refresh(area);
    emit(events);
}

// ---- joints ----

void WorldImpl::register_joint(JointImpl& j) {
    if (j.world == this) return;
    j.world = this;
    joints.push_back(&j);
    try_build(j);
}

void WorldImpl::unregister_joint(JointImpl& j) {
    if (j.world != this) return;
    release(j);
    std::erase(joints, &j);
    j.world = nullptr;
}

// Runs at registration and again in each step until a constraint exists, so a joint may be
// registered before its bodies are ready.
void WorldImpl::try_build(JointImpl& j) {
    if (j.constraint || j.world != this) return;
    Joint3D& node = *j.node;
    auto* na = dynamic_cast<CollisionObject3D*>(node.node_a());
    auto* nb = dynamic_cast<CollisionObject3D*>(node.node_b());
    BodyImpl* a = na ? &na->impl() : nullptr;
    BodyImpl* b = nb ? &nb->impl() : nullptr;
    // The rigid body has to be first, as the constraint is built on it: a static `node_a` with a
    // rigid `node_b` is turned around.
    if (a && a->kind != BodyKind::Rigid && b && b->kind == BodyKind::Rigid) std::swap(a, b);
    bool b_ok = !b || b->kind == BodyKind::Rigid || b->kind == BodyKind::Static;
    if ((node.node_a() && !a) || (node.node_b() && !nb) || (a && a->kind != BodyKind::Rigid) ||
        !b_ok) {
        if (!j.warned)
            console::log(
                console::Level::Warn, "Physics",
                node.path() + ": a joint needs a rigid body and a rigid or static body (or none)");
        // Keeps the retry in every step from repeating the warning.
        j.warned = true;
        return;
    }
    // A body it was given is gone: the joint goes too, never pinning the other to the world.
    if (node.lost_a_body()) {
        if (!node.is_queued_for_deletion()) node.queue_free();
        return;
    }
    // With no second body the joint holds `a` to the world, but only if the node did not ask for
    // one. Otherwise it waits until both are in Bullet.
    if (!a || (node.wants_node_b() && !b)) return;
    if (a->world != this || !a->in_bt || (b && (b->world != this || !b->in_bt))) return;
    j.constraint = make_constraint(node, *a->rigid(), b ? b->rigid() : nullptr);
    if (!j.constraint) return;
    world->addConstraint(j.constraint.get(), node.exclude_nodes_from_collision());
    // Set only while the constraint exists; detach() finds the joints of a body through these.
    j.a = a;
    j.b = b;
    a->object->activate(true);
    if (b && b->is_dynamic()) b->object->activate(true);
}

// The constraint leaves the world before it is destroyed. The joint itself stays registered, and
// the bodies wake because they may have hung from it.
void WorldImpl::release(JointImpl& j) {
    if (!j.constraint) return;
    world->removeConstraint(j.constraint.get());
    j.constraint.reset();
    for (BodyImpl* x : {j.a, j.b})
        if (x && x->is_dynamic()) x->object->activate(true);
    j.a = j.b = nullptr;
}

// ---- characters ----

std::optional<SweepHit> WorldImpl::sweep(const BodyImpl& b, glm::vec3 origin, glm::vec3 motion) {
    if (!b.in_bt || glm::length(motion) < 1e-9f) return std::nullopt;
    // Rotation comes from the body and position from the caller, so a character can try a path
    // without being moved.
    btTransform body_xf = b.object->getWorldTransform();
    body_xf.setOrigin(to_bt(origin));
    btVector3 m = to_bt(motion);
    std::optional<SweepHit> best;
    // Bullet casts one convex shape at a time, so each is swept on its own and the smallest
    // fraction wins: 0.6 and 0.25 give 0.25, which on a 2 m motion means contact after 0.5 m.
    for (const ShapeUse& use : b.shapes) {
        if (!use.backend->shape->isConvex()) continue;
        auto* convex = static_cast<btConvexShape*>(use.backend->shape.get());
        btTransform from = body_xf * use.local;
        btTransform to = from;
        to.setOrigin(from.getOrigin() + m);
        SweepQuery q(b, from.getOrigin(), to.getOrigin());
        world->convexSweepTest(convex, from, to, q);
        if (!q.hasHit() || (best && q.m_closestHitFraction >= best->fraction)) continue;
        glm::vec3 n = to_glm(q.m_hitNormalWorld);
        float len = glm::length(n);
        if (len < 1e-6f) continue;
        best = SweepHit{float(q.m_closestHitFraction), body_of(q.m_hitCollisionObject),
                        to_glm(q.m_hitPointWorld), n / len};
    }
    return best;
}

// Pushes the body out along its deepest contact, up to four times, since leaving one surface may
// press it into another. The test works on the object where it stands, so the object really moves
// and ends at the returned origin.
glm::vec3 WorldImpl::depenetrate(BodyImpl& b, glm::vec3 origin) {
    if (!b.in_bt) return origin;
    btTransform xf = b.object->getWorldTransform();
    for (int i = 0; i < 4; ++i) {
        xf.setOrigin(to_bt(origin));
        b.object->setWorldTransform(xf);
        PenetrationQuery q(b);
        world->contactTest(b.object.get(), q);
        // Overlaps under half a millimeter are left alone. Deeper ones are cleared by the same
        // amount: a depth of -0.02 moves the origin by 0.0205.
        if (q.depth > -0.0005f) break;
        origin += to_glm(q.normal) * float(-q.depth + 0.0005f);
    }
    // The loop places the object only at the start of a pass, so a push in the fourth pass is
    // applied here.
    xf.setOrigin(to_bt(origin));
    b.object->setWorldTransform(xf);
    return origin;
}

// ---- stepping ----

void WorldImpl::step(double dt) {
    // Shapes whose dimensions changed since their bodies were built.
    for (size_t i = 0; i < bodies.size(); ++i) {
        // Walked by index: rebuild() can send signals, and a handler that adds or removes bodies
        // would invalidate an iterator.
        BodyImpl* b = bodies[i];
        for (const ShapeUse& u : b->shapes)
            if (u.resource->version() != u.version) {
                // This replaces the shape list being walked, so the loop must end right after it.
                rebuild(*b);
                break;
            }
    }
    for (size_t i = 0; i < joints.size(); ++i)
        if (!joints[i]->constraint) try_build(*joints[i]);
    // Characters that moved since the last step wake what they touch; still ones let it sleep.
    for (BodyImpl* b : bodies)
        if (b->kind == BodyKind::Character && b->in_bt) b->settle_character();

    // With zero substeps Bullet advances by exactly `dt` in one step, without accumulating time or
    // interpolating; the caller sets the pace.
    world->stepSimulation(btScalar(dt), 0, btScalar(dt));

    // Moved rigid bodies tell their nodes, without teleporting themselves again. A body that
    // fell asleep this step still writes its last move.
    for (size_t i = 0; i < bodies.size(); ++i) {
        BodyImpl* b = bodies[i];
        if (b->kind != BodyKind::Rigid || !b->in_bt || b->frozen) continue;
        bool awake = b->object->isActive();
        // A body awake in step 10 and asleep in step 11 is written in both and skipped from step
        // 12 on.
        if (awake || b->awake_last_step) {
            Transform3D t = to_glm(b->object->getWorldTransform());
            glm::vec3 s = basis::scale_of(b->node->global_transform().basis);
            // Bullet's transform carries no scale, so the node's own is put back; otherwise a node
            // scaled by 2 would shrink to 1.
            if (glm::length(s - glm::vec3(1.0f)) > 1e-4f) t.basis = t.basis * basis::from_scale(s);
            b->writing_back = true;
            b->node->set_global_transform(t);
            b->writing_back = false;
        }
        b->awake_last_step = awake;
    }

    // What touches what after this step.
    for (BodyImpl* b : bodies)
        if (b->kind == BodyKind::Area || b->contact_monitor) b->found.clear();
    int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        int points = m->getNumContacts();
        if (points == 0) continue;
        BodyImpl* a = body_of(m->getBody0());
        BodyImpl* b = body_of(m->getBody1());
        if (!a || !b) continue;
        bool any_area = a->kind == BodyKind::Area || b->kind == BodyKind::Area;
        if (!any_area && !a->contact_monitor && !b->contact_monitor) continue;
        // Areas need a real overlap, while contact monitors accept a small gap: a distance of
        // 0.003 is a contact but not an area overlap.
        btScalar slop = any_area ? 0 : CONTACT_SLOP;
        bool touching = false;
        for (int k = 0; k < points && !touching; ++k)
            touching = m->getContactPoint(k).getDistance() <= slop;
        if (!touching) continue;
        // The check keeps a pair with several manifolds to one entry.
        auto note = [](BodyImpl* owner, BodyImpl* other) {
            if (!contains(owner->found, other)) owner->found.push_back(other);
        };
        if (any_area) {
            if (a->kind == BodyKind::Area && area_sees(*a, *b)) note(a, b);
            if (b->kind == BodyKind::Area && area_sees(*b, *a)) note(b, a);
        } else {
            if (a->contact_monitor) note(a, b);
            if (b->contact_monitor) note(b, a);
        }
    }
    std::vector<Event> events;
    for (BodyImpl* b : bodies) {
        bool area = b->kind == BodyKind::Area;
        if (!area && !b->contact_monitor) continue;
        auto& old = area ? b->overlaps : b->contacts;
        if (old.empty() && b->found.empty()) continue;
        // Those already reported stay first, so a limit does not make reports flicker.
        std::vector<BodyImpl*> now;
        for (BodyImpl* o : old)
            if (contains(b->found, o)) now.push_back(o);
        for (BodyImpl* o : b->found)
            if (!contains(old, o)) now.push_back(o);
        // With a limit of 2 and A and B already reported, finding C, A and B orders them A, B, C
        // and cuts C, so nothing is sent. A negative limit counts as 0, and areas have no limit.
        if (!area && int(now.size()) > b->max_contacts) now.resize(std::max(0, b->max_contacts));
        for (BodyImpl* o : old)
            if (!contains(now, o))
                events.push_back({Ref<Node>(b->node), Ref<Node>(o->node), false});
        for (BodyImpl* o : now)
            if (!contains(old, o)) events.push_back({Ref<Node>(b->node), Ref<Node>(o->node), true});
        old = std::move(now);
    }
    // Sent only when every list is up to date, since handlers may change bodies, joints or
    // monitoring.
    emit(events);
}

// Events whose target or other node no longer resolves are dropped. Areas have separate signals
// for areas and bodies, rigid bodies have one pair, and other targets get nothing.
void WorldImpl::emit(std::vector<Event>& events) {
    for (Event& e : events) {
        Node* target = e.target.get();
        Node* other = e.other.get();
        if (!target || !other) continue;
        guarded(target, e.entered ? "body_entered" : "body_exited", [&] {
            if (auto* area = dynamic_cast<Area3D*>(target)) {
                bool is_area = dynamic_cast<Area3D*>(other) != nullptr;
                auto& sig = is_area ? (e.entered ? area->area_entered : area->area_exited)
                                    : (e.entered ? area->body_entered : area->body_exited);
                sig.emit(other);
            } else if (auto* rb = dynamic_cast<RigidBody3D*>(target)) {
                (e.entered ? rb->body_entered : rb->body_exited).emit(other);
            }
        });
    }
}

}  // namespace engine
