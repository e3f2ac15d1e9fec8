#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/scene_tree.h"
#include "engine/physics/physics.h"

namespace physics_test {

using namespace engine;

/// A tree with a scene node, a physics world and helpers to make bodies with one shape.
struct PhysicsFixture : ::testing::Test {
    SceneTree tree;
    Node3D* scene = nullptr;

    PhysicsFixture() { scene = tree.root()->add_child(std::make_unique<Node3D>("Scene")); }

    PhysicsWorld& physics() { return tree.server<PhysicsWorld>(); }

    template <class B>
    B* make_body(std::shared_ptr<Shape3D> shape, glm::vec3 pos, Node* parent = nullptr) {
        auto body = std::make_unique<B>();
        body->set_position(pos);
        body->template make_child<CollisionShape3D>(std::move(shape));
        return (parent ? parent : scene)->add_child(std::move(body));
    }

    RigidBody3D* box(glm::vec3 pos, glm::vec3 size = glm::vec3(1.0f)) {
        return make_body<RigidBody3D>(std::make_shared<BoxShape3D>(size), pos);
    }

    /// A 40 x 40 m slab whose top is at height `top`.
    StaticBody3D* ground(float top = 0.0f) {
        return make_body<StaticBody3D>(std::make_shared<BoxShape3D>(glm::vec3(40, 1, 40)),
                                       {0, top - 0.5f, 0});
    }

    StaticBody3D* wall(glm::vec3 centre, glm::vec3 size) {
        return make_body<StaticBody3D>(std::make_shared<BoxShape3D>(size), centre);
    }

    /// A standing capsule of radius 0.3 and height 1.2 whose feet are at `feet`.
    CharacterBody3D* walker(glm::vec3 feet) {
        return make_body<CharacterBody3D>(std::make_shared<CapsuleShape3D>(0.3f, 1.2f),
                                          feet + glm::vec3(0, 0.6f + 0.002f, 0));
    }

    /// One physics frame of a walker: gravity while airborne, a wished horizontal velocity.
    static void walk(CharacterBody3D* c, glm::vec3 wish, float dt = 1.0f / 60.0f) {
        c->velocity.x = wish.x;
        c->velocity.z = wish.z;
        if (!c->is_on_floor()) c->velocity.y -= PhysicsWorld::DEFAULT_GRAVITY * dt;
        c->move_and_slide();
    }
};

}  // namespace physics_test
