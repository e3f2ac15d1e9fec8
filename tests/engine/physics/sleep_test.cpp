#include "fixture.h"

using namespace physics_test;

using SleepTest = PhysicsFixture;

// A body that only stands near a restless one (their boxes overlap, they do not touch) sleeps;
// once the restless one reaches it, it wakes and is shoved, never passed through.
TEST_F(SleepTest, ARestingBodySleepsBesideARestlessOneAndWakesWhenReached) {
    ground();
    RigidBody3D* resting = box({0, 0.5f, 0});
    RigidBody3D* restless = box({1.03f, 0.5f, 0});  // 3 cm apart
    restless->set_can_sleep(false);
    tree.step(240);
    EXPECT_TRUE(resting->is_sleeping());
    EXPECT_FALSE(restless->is_sleeping());
    EXPECT_NEAR(resting->global_position().x, 0.0f, 1e-3f);

    for (int i = 0; i < 20; ++i) {
        restless->set_linear_velocity({-3, 0, 0});
        tree.step(1);
    }
    EXPECT_FALSE(resting->is_sleeping());
    EXPECT_LT(resting->global_position().x, -0.3f);
    EXPECT_GT(restless->global_position().x - resting->global_position().x, 0.9f);
}

// A character standing still against a body lets it sleep; moving again wakes it.
TEST_F(SleepTest, AStillCharacterLetsWhatItTouchesSleep) {
    ground();
    RigidBody3D* b = box({0, 0.5f, 0});
    CharacterBody3D* c = walker({0.81f, 0, 0});  // its capsule 1 cm from the box
    for (int i = 0; i < 240; ++i) {
        walk(c, {0, 0, 0});
        tree.step(1);
    }
    EXPECT_TRUE(b->is_sleeping());
    EXPECT_NEAR(c->global_position().x, 0.81f, 1e-3f);

    walk(c, {0, 0, 0.6f});  // along the box's side
    tree.step(1);
    EXPECT_FALSE(b->is_sleeping());
}

// What slept on a character that stood still falls once the character is put elsewhere.
TEST_F(SleepTest, WhatSleptOnACharacterFallsWhenItIsPutElsewhere) {
    ground();
    auto* lift =
        make_body<CharacterBody3D>(std::make_shared<BoxShape3D>(glm::vec3(2, 1, 2)), {0, 0.5f, 0});
    RigidBody3D* b = box({0, 1.5f, 0}, glm::vec3(0.5f));
    tree.step(240);
    ASSERT_TRUE(b->is_sleeping());
    lift->set_global_position({10, 0.5f, 0});
    tree.step(60);
    EXPECT_NEAR(b->global_position().y, 0.25f, 0.02f);
}
