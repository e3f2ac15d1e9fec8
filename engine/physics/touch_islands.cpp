// Simulation islands made of bodies that touch.
//
// Bullet joins two bodies into one island when their bounding boxes overlap, and an island
// sleeps only once every body in it is still. In a yard strewn with props nearly every box
// overlaps another's, so a few props still rocking kept hundreds awake. Here only pairs with a
// contact point join: a heap sleeps in the parts that are at rest. A body that comes into
// contact with a sleeping one joins its island in the same step (the pair is looked at while
// either side is awake), so the sleeper wakes before the solver runs.
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <new>

#include "engine/physics/internal/bullet.h"

namespace engine {

namespace {

struct TouchIslands : btSimulationIslandManager {
    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override {
        // Number the bodies that can join an island, as Bullet's own manager does.
        btCollisionObjectArray& objects = world->getCollisionObjectArray();
        int count = 0;
        for (int i = 0; i < objects.size(); ++i) {
            btCollisionObject* o = objects[i];
            if (!o->isStaticOrKinematicObject()) o->setIslandTag(count++);
            o->setCompanionId(-1);
            o->setHitFraction(btScalar(1));
        }
        initUnionFind(count);
        // Join the pairs that touch.
        for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
            const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
            if (m->getNumContacts() == 0) continue;
            const btCollisionObject* a = m->getBody0();
            const btCollisionObject* b = m->getBody1();
            if (a->mergesSimulationIslands() && b->mergesSimulationIslands())
                getUnionFind().unite(a->getIslandTag(), b->getIslandTag());
        }
    }
};

struct TouchIslandsWorld : btDiscreteDynamicsWorld {
    TouchIslandsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                      btConstraintSolver* solver, btCollisionConfiguration* config)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {
        // The base made and owns its manager; it frees whichever one it holds.
        m_islandManager->~btSimulationIslandManager();
        btAlignedFree(m_islandManager);
        m_islandManager = new (btAlignedAlloc(sizeof(TouchIslands), 16)) TouchIslands();
    }
};

}  // namespace

std::unique_ptr<btDiscreteDynamicsWorld> make_dynamics_world(btDispatcher* dispatcher,
                                                             btBroadphaseInterface* broadphase,
                                                             btConstraintSolver* solver,
                                                             btCollisionConfiguration* config) {
    return std::make_unique<TouchIslandsWorld>(dispatcher, broadphase, solver, config);
}

}  // namespace engine
