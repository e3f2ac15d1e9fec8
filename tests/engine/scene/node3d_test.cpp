#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/core/math.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/node3d.h"

using namespace engine;

namespace {
bool near(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
    return glm::all(glm::epsilonEqual(a, b, eps));
}
}  // namespace

TEST(Node3D, GlobalTransformComposesThroughParents) {
    Node3D root;
    auto* child = root.make_child<Node3D>();
    root.set_position({1, 0, 0});
    root.set_rotation({0, math::PI / 2, 0});  // yaw 90 degrees: local -Z becomes global -X
    child->set_position({0, 0, -2});
    EXPECT_TRUE(near(child->global_position(), {-1, 0, 0}));
    root.set_position({0, 5, 0});  // the child follows its parent's later moves
    EXPECT_TRUE(near(child->global_position(), {-2, 5, 0}));
    child->set_top_level(true);  // stays where it is, then ignores the parent
    root.set_position({100, 0, 0});
    EXPECT_TRUE(near(child->global_position(), {-2, 5, 0}));
}

TEST(Node3D, ReparentKeepsTheGlobalTransform) {
    Node3D root;
    auto* a = root.make_child<Node3D>("A");
    auto* b = root.make_child<Node3D>("B");
    a->set_position({3, 0, 0});
    b->set_position({0, 0, 4});
    b->set_rotation({0, 1.0f, 0});
    b->set_scale({2, 2, 2});
    auto* c = a->make_child<Node3D>("C");
    c->set_position({1, 1, 1});
    glm::vec3 before = c->global_position();
    c->reparent(b);
    EXPECT_EQ(c->parent(), b);
    EXPECT_TRUE(near(c->global_position(), before));
}

TEST(Node3D, EulerYxzRoundTripsAndLookAt) {
    for (glm::vec3 e :
         {glm::vec3(0.3f, 1.2f, -0.4f), glm::vec3(-1.0f, -2.5f, 0.7f), glm::vec3(0, 3.0f, 0)}) {
        EXPECT_TRUE(near(basis::to_euler(basis::from_euler(e)), e));
    }
    Node3D n;
    n.set_position({0, 0, 0});
    n.look_at({0, 0, 5});
    EXPECT_TRUE(near(n.global_transform().forward(), {0, 0, 1}));
    n.look_at({0, 0, 0});  // onto itself: nothing happens, nothing becomes NaN
    EXPECT_TRUE(near(n.global_transform().forward(), {0, 0, 1}));
    n.look_at({0, 10, 0});  // straight up still gives a usable basis
    EXPECT_TRUE(near(n.global_transform().forward(), {0, 1, 0}));
}

TEST(Math, ZeroSafeHelpers) {
    EXPECT_EQ(math::safe_normalize(glm::vec3(0)), glm::vec3(0));
    EXPECT_TRUE(near(math::safe_normalize(glm::vec3(0, 3, 4)), {0, 0.6f, 0.8f}));
    EXPECT_NEAR(math::angle_difference(0.1f, math::TAU - 0.1f), -0.2f, 1e-5f);
    EXPECT_NEAR(math::wrapf(-0.5f, 0, 2), 1.5f, 1e-6f);
    EXPECT_FLOAT_EQ(math::move_toward(0, 10, 3), 3);
    EXPECT_FLOAT_EQ(math::move_toward(9, 10, 3), 10);
}

TEST(Node3D, ANodeOverridingItsTreeHooksWithoutTheBaseFollowsItsNewParent) {
    // Overrides both hooks and calls neither base: the transform bookkeeping is the engine's.
    struct Seer : Node3D {
        glm::vec3 seen{0.0f};
        void enter_tree() override { seen = global_position(); }
        void exit_tree() override {}
    };
    SceneTree tree;
    auto* a = tree.root()->make_child<Node3D>("A");
    auto* b = tree.root()->make_child<Node3D>("B");
    a->set_position({1, 0, 0});
    b->set_position({5, 0, 0});
    auto* seer = a->make_child<Seer>();
    EXPECT_TRUE(near(seer->seen, {1, 0, 0}));
    // Taken out and added elsewhere (no reparent that keeps the global transform).
    b->add_child(a->remove_child(seer));
    EXPECT_TRUE(near(seer->seen, {5, 0, 0}));
    EXPECT_TRUE(near(seer->global_position(), {5, 0, 0}));
}
