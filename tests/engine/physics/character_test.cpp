#include <cmath>

#include "fixture.h"

using namespace physics_test;

using CharacterTest = PhysicsFixture;

TEST_F(CharacterTest, SlidesAlongAWallInsteadOfStopping) {
    ground();
    StaticBody3D* w = wall({2.0f, 1.5f, 0.0f}, {1.0f, 3.0f, 20.0f});  // face at x = 1.5
    CharacterBody3D* c = walker({0, 0, 0});
    for (int i = 0; i < 60; ++i) walk(c, {4, 0, 4});

    glm::vec3 p = c->global_position();
    EXPECT_NEAR(p.x, 1.5f - 0.3f, 0.02f);  // pressed against the wall, not through it
    EXPECT_GT(p.z, 3.0f);                  // kept most of its speed along the wall
    EXPECT_NEAR(p.y, 0.6f, 0.02f);         // neither climbed nor sank
    EXPECT_TRUE(c->is_on_wall());
    EXPECT_TRUE(c->is_on_floor());
    EXPECT_NEAR(c->wall_normal().x, -1.0f, 0.01f);
    EXPECT_NEAR(c->velocity.x, 0.0f, 1e-3f);  // the part into the wall is gone
    ASSERT_FALSE(c->slide_collisions().empty());
    EXPECT_EQ(c->slide_collisions().front().collider.get(), w);
    EXPECT_NEAR(c->slide_collisions().front().position.x, 1.5f, 0.02f);
}

namespace {
/// A long slab tilted by `degrees` about z, its top surface rising from the ground at x = 1.
StaticBody3D* ramp(PhysicsFixture& f, float degrees) {
    float a = math::deg_to_rad(degrees);
    glm::vec3 along(std::cos(a), std::sin(a), 0), normal(-std::sin(a), std::cos(a), 0);
    auto* r = f.wall(glm::vec3(1, 0, 0) + along * 5.0f - normal * 0.1f, {10.0f, 0.2f, 6.0f});
    r->set_rotation({0, 0, a});
    return r;
}
}  // namespace

TEST_F(CharacterTest, SnapsToTheFloorDownASlopeButNotWhenJumping) {
    ground();
    ramp(*this, 25.0f);
    struct Case {
        float snap;
        bool stays_on_floor;
    };
    for (Case k : {Case{0.3f, true}, Case{0.0f, false}}) {
        SCOPED_TRACE(k.snap);
        // Feet just above the slope at x = 6, then walking down it at 5 m/s.
        CharacterBody3D* c = walker({6.0f, 5.0f * std::tan(math::deg_to_rad(25.0f)) + 0.2f, 0});
        c->floor_snap_length = k.snap;
        for (int i = 0; i < 30 && !c->is_on_floor(); ++i) walk(c, {0, 0, 0});
        ASSERT_TRUE(c->is_on_floor());
        float y0 = c->global_position().y;
        for (int i = 0; i < 5; ++i) walk(c, {0, 0, 0});
        EXPECT_NEAR(c->global_position().y, y0, 0.01f);  // stands on the slope, no creeping
        bool always = true;
        for (int i = 0; i < 30; ++i) {
            walk(c, {-5, 0, 0});
            always = always && c->is_on_floor();
        }
        EXPECT_LT(c->global_position().x, 4.0f);
        EXPECT_EQ(always, k.stays_on_floor);
        scene->remove_child(c);
    }
    // A jump leaves the floor at once although the snap would reach it.
    CharacterBody3D* c = walker({-3, 0, 0});
    c->floor_snap_length = 0.5f;
    walk(c, {0, 0, 0});
    ASSERT_TRUE(c->is_on_floor());
    c->velocity.y = 6.0f;
    c->move_and_slide();
    EXPECT_FALSE(c->is_on_floor());
    EXPECT_NEAR(c->global_position().y, 0.6f + 0.1f, 0.01f);
}

TEST_F(CharacterTest, ASlopeSteeperThanTheFloorAngleIsAWall) {
    ground();
    struct Case {
        float degrees;
        bool climbs;
    };
    for (Case k : {Case{30.0f, true}, Case{60.0f, false}}) {
        SCOPED_TRACE(k.degrees);
        StaticBody3D* slope = ramp(*this, k.degrees);
        CharacterBody3D* c = walker({0, 0, 0});
        bool ever_floor_on_ramp = false;
        for (int i = 0; i < 120; ++i) {
            walk(c, {3, 0, 0});
            if (c->global_position().x > 1.2f && c->is_on_floor() && c->floor_normal().y < 0.99f)
                ever_floor_on_ramp = true;
        }
        if (k.climbs) {
            EXPECT_GT(c->global_position().y, 1.5f);
            EXPECT_TRUE(ever_floor_on_ramp);
        } else {
            EXPECT_LT(c->global_position().y, 0.7f);
            EXPECT_FALSE(ever_floor_on_ramp);
            EXPECT_TRUE(c->is_on_wall());
        }
        scene->remove_child(c);
        scene->remove_child(slope);
    }
}

TEST_F(CharacterTest, MovesWithCollisionWithoutSliding) {
    ground();
    wall({3.0f, 1.0f, 0.0f}, {1.0f, 2.0f, 4.0f});  // face at x = 2.5
    CharacterBody3D* c = walker({0, 0, 0});
    auto hit = c->move_and_collide({5, 0, 0}, true);  // a test leaves the body where it is
    ASSERT_TRUE(hit);
    EXPECT_NEAR(c->global_position().x, 0.0f, 1e-4f);
    hit = c->move_and_collide({5, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(c->global_position().x, 2.2f, 0.02f);
    EXPECT_NEAR(hit->travel.x + hit->remainder.x, 5.0f, 1e-3f);
    EXPECT_NEAR(hit->normal.x, -1.0f, 0.01f);
    EXPECT_FALSE(c->move_and_collide({0, 0, 1}));  // a free way gives no collision
}
