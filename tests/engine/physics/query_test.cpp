#include <algorithm>

#include "fixture.h"

using namespace physics_test;

using QueryTest = PhysicsFixture;

namespace {
bool has(const std::vector<QueryHit>& hits, const Node* n) {
    return std::any_of(hits.begin(), hits.end(),
                       [&](const QueryHit& h) { return h.collider == n; });
}
}  // namespace

TEST_F(QueryTest, ShapeQueriesListEachColliderOnceWithinTheCap) {
    std::vector<StaticBody3D*> row;
    for (int i = 0; i < 5; ++i) {
        row.push_back(wall({float(i) - 2.0f, 0, 0}, glm::vec3(0.5f)));
        row.back()->set_collision_layer(2);
    }
    // The middle one has a second shape, also inside the query.
    row[2]
        ->make_child<CollisionShape3D>(std::make_shared<SphereShape3D>(0.2f))
        ->set_position({0, 0.5f, 0});
    StaticBody3D* other_layer = wall({0, 0, 1}, glm::vec3(0.5f));
    other_layer->set_collision_layer(4);
    auto* trigger = make_body<Area3D>(std::make_shared<BoxShape3D>(glm::vec3(0.5f)), {0, 0, -1});
    trigger->set_collision_layer(2);

    QueryParams p;
    p.collision_mask = 2;
    auto hits = physics().overlap_sphere({0, 0, 0}, 3.0f, p);
    ASSERT_EQ(hits.size(), 5u);
    for (StaticBody3D* b : row) EXPECT_TRUE(has(hits, b));
    for (const QueryHit& h : hits) EXPECT_NEAR(glm::length(h.normal), 1.0f, 1e-3f);

    p.max_results = 2;
    EXPECT_EQ(physics().overlap_sphere({0, 0, 0}, 3.0f, p).size(), 2u);
    p.max_results = 32;
    p.exclude = {row[2]};
    hits = physics().overlap_sphere({0, 0, 0}, 3.0f, p);
    EXPECT_EQ(hits.size(), 4u);
    EXPECT_FALSE(has(hits, row[2]));
    p.exclude.clear();
    p.collide_with_areas = true;
    EXPECT_TRUE(has(physics().overlap_sphere({0, 0, 0}, 3.0f, p), trigger));
    p.collide_with_areas = false;
    p.collision_mask = 4;
    hits = physics().overlap_sphere({0, 0, 0}, 3.0f, p);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].collider, other_layer);

    // A box query capped at one answer, and one that touches nothing.
    p.collision_mask = 2;
    p.max_results = 1;
    hits = physics().overlap_box(Transform3D({-2, 0, 0}), glm::vec3(3.0f, 0.4f, 0.4f), p);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_TRUE(physics().overlap_box(Transform3D({0, 5, 0}), glm::vec3(1.0f), p).empty());

    // A shape grown in place is seen bigger from the next step on.
    auto shape = std::static_pointer_cast<BoxShape3D>(
        static_cast<CollisionShape3D*>(row[4]->child(0))->shape());
    p.max_results = 32;
    EXPECT_TRUE(physics().overlap_sphere({2, 0.8f, 0}, 0.1f, p).empty());
    shape->set_size(glm::vec3(2.0f));
    tree.step(1);
    EXPECT_TRUE(has(physics().overlap_sphere({2, 0.8f, 0}, 0.1f, p), row[4]));
}

TEST_F(QueryTest, RaysAndCastsFindTheNearestColliderTheyMaySee) {
    StaticBody3D* near_wall = wall({3, 0, 0}, {1, 4, 4});  // face at x = 2.5
    StaticBody3D* far_wall = wall({6, 0, 0}, {1, 4, 4});   // face at x = 5.5
    far_wall->set_collision_layer(2);

    auto hit = physics().intersect_ray({0, 0, 0}, {10, 0, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, near_wall);
    EXPECT_NEAR(hit->position.x, 2.5f, 1e-3f);
    EXPECT_NEAR(hit->normal.x, -1.0f, 1e-3f);
    QueryParams p;
    p.exclude = {near_wall};
    hit = physics().intersect_ray({0, 0, 0}, {10, 0, 0}, p);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, far_wall);
    EXPECT_NEAR(hit->position.x, 5.5f, 1e-3f);
    p.exclude.clear();
    p.collision_mask = 4;
    EXPECT_FALSE(physics().intersect_ray({0, 0, 0}, {10, 0, 0}, p));

    // Moving a node moves its body at once, before any step.
    near_wall->set_position({-3, 0, 0});
    hit = physics().intersect_ray({0, 0, 0}, {10, 0, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, far_wall);

    // A ray that starts close to a wide slab still finds its face, not a point a margin above.
    StaticBody3D* slab = wall({0, -10.5f, 0}, {400, 1, 400});  // top at y = -10
    for (float start : {0.05f, 0.21f, 1.0f}) {
        hit = physics().intersect_ray({0.07f, -10.0f + start, 0.1f}, {0.07f, -12.0f, 0.1f});
        ASSERT_TRUE(hit) << start;
        EXPECT_EQ(hit->collider, slab);
        EXPECT_NEAR(hit->position.y, -10.0f, 1e-3f) << start;
    }

    SphereShape3D ball(0.5f);
    auto cast = physics().cast_shape(ball, Transform3D(), {10, 0, 0});
    ASSERT_TRUE(cast);
    EXPECT_EQ(cast->collider, far_wall);
    EXPECT_NEAR(cast->fraction, 0.5f, 0.01f);
}

TEST_F(QueryTest, SpringArmPlacesItsChildrenShortOfWhatItHits) {
    StaticBody3D* backdrop = wall({0, 1, 3}, {4, 4, 1});  // face at z = 2.5
    auto* arm = scene->make_child<SpringArm3D>();
    arm->set_position({0, 1, 0});
    arm->set_spring_length(5.0f);
    arm->set_margin(0.2f);
    auto* camera = arm->make_child<Node3D>("Camera");
    camera->set_rotation({0.1f, 0, 0});
    tree.step(1);  // the arm updates itself every frame
    EXPECT_NEAR(arm->hit_length(), 2.3f, 0.01f);
    EXPECT_NEAR(camera->position().z, 2.3f, 0.01f);
    EXPECT_NEAR(camera->rotation().x, 0.1f, 1e-4f);  // children keep their own turn

    arm->set_shape(std::make_shared<SphereShape3D>(0.3f));
    arm->update_arm();
    EXPECT_NEAR(arm->hit_length(), 2.0f, 0.02f);
    arm->add_excluded_object(backdrop);
    arm->update_arm();
    EXPECT_NEAR(arm->hit_length(), 5.0f, 1e-4f);
    arm->clear_excluded_objects();
    arm->set_collision_mask(2);
    arm->update_arm();
    EXPECT_NEAR(arm->hit_length(), 5.0f, 1e-4f);
    arm->set_collision_mask(1);
    arm->set_rotation({0, math::PI, 0});  // now its +Z points away from the wall
    arm->update_arm();
    EXPECT_NEAR(camera->position().z, 5.0f, 1e-4f);
}
