#include <algorithm>

#include "fixture.h"

using namespace physics_test;

namespace {

struct Counter {
    std::vector<Node*> entered, exited;
    void watch(Area3D* area) {
        area->body_entered.connect([this](Node* n) { entered.push_back(n); });
        area->body_exited.connect([this](Node* n) { exited.push_back(n); });
    }
};

}  // namespace

struct AreaTest : PhysicsFixture {
    Area3D* area = nullptr;
    Counter seen;

    AreaTest() {
        area = make_body<Area3D>(std::make_shared<BoxShape3D>(glm::vec3(4, 2, 4)), {0, 1, 0});
        area->set_collision_layer(0);
        area->set_collision_mask(2);
        seen.watch(area);
    }

    /// A frozen body of three small spheres in a row, out of the area.
    RigidBody3D* three_spheres(uint32_t layer = 2) {
        auto body = std::make_unique<RigidBody3D>();
        body->set_collision_layer(layer);
        body->set_frozen(true);
        body->set_position({10, 1, 0});
        auto ball = std::make_shared<SphereShape3D>(0.2f);
        for (float x : {-0.5f, 0.0f, 0.5f})
            body->make_child<CollisionShape3D>(ball)->set_position({x, 0, 0});
        return scene->add_child(std::move(body));
    }
};

TEST_F(AreaTest, ReportsABodyWithSeveralShapesOncePerVisit) {
    RigidBody3D* body = three_spheres();
    RigidBody3D* ignored = three_spheres(4);  // a layer the area does not watch
    ignored->set_position({0, 1, 1});
    tree.step(2);
    EXPECT_TRUE(seen.entered.empty());

    body->set_position({0, 1, 0});
    tree.step(5);
    EXPECT_EQ(seen.entered, std::vector<Node*>{body});
    EXPECT_EQ(area->overlapping_bodies(), std::vector<Node*>{body});
    body->set_position({10, 1, 0});
    tree.step(1);
    EXPECT_EQ(seen.exited, std::vector<Node*>{body});
    EXPECT_FALSE(area->has_overlapping_bodies());

    // Switching shapes off: the body is gone only when its last shape is.
    body->set_position({0, 1, 0});
    tree.step(1);
    ASSERT_EQ(seen.entered.size(), 2u);
    auto shape = [&](int i) { return static_cast<CollisionShape3D*>(body->child(i)); };
    shape(0)->set_disabled(true);
    shape(1)->set_disabled(true);
    tree.step(2);
    EXPECT_EQ(seen.exited.size(), 1u);
    shape(2)->set_disabled(true);
    EXPECT_EQ(seen.exited.size(), 2u);
    EXPECT_FALSE(body->in_simulation());
    shape(1)->set_disabled(false);
    tree.step(1);
    EXPECT_EQ(seen.entered.size(), 3u);

    // Freed while inside: one last report, with the body still alive to look at.
    bool alive_when_told = false;
    area->body_exited.connect([&](Node* n) { alive_when_told = n == body && n->is_inside_tree(); });
    body->queue_free();
    tree.step(3);
    EXPECT_EQ(seen.exited.size(), 3u);
    EXPECT_TRUE(alive_when_told);
    EXPECT_EQ(seen.entered.size(), 3u);
}

TEST_F(AreaTest, SeesCharactersAndReportsAllWhenItStopsWatching) {
    CharacterBody3D* pet = walker({0, 0, 0});
    pet->set_collision_layer(2);
    tree.step(1);
    EXPECT_EQ(seen.entered, std::vector<Node*>{pet});
    EXPECT_TRUE(area->overlaps_body(pet));

    area->set_monitoring(false);
    EXPECT_EQ(seen.exited, std::vector<Node*>{pet});
    tree.step(2);
    EXPECT_EQ(seen.entered.size(), 1u);
    area->set_monitoring(true);
    tree.step(1);
    EXPECT_EQ(seen.entered.size(), 2u);

    // The area itself leaving the tree reports what was inside.
    auto owned = scene->remove_child(area);
    EXPECT_EQ(seen.exited.size(), 2u);
}

TEST_F(AreaTest, OtherAreasAreSeenOnlyWhileMonitorable) {
    auto* other = make_body<Area3D>(std::make_shared<SphereShape3D>(0.5f), {0, 1, 0});
    other->set_collision_layer(2);
    other->set_collision_mask(0);
    std::vector<Node*> entered, exited;
    area->area_entered.connect([&](Node* n) { entered.push_back(n); });
    area->area_exited.connect([&](Node* n) { exited.push_back(n); });
    tree.step(1);
    EXPECT_EQ(entered, std::vector<Node*>{other});
    EXPECT_EQ(area->overlapping_areas(), std::vector<Node*>{other});
    EXPECT_TRUE(area->overlapping_bodies().empty());
    other->set_monitorable(false);
    tree.step(1);
    EXPECT_EQ(exited, std::vector<Node*>{other});
    EXPECT_TRUE(seen.entered.empty());  // areas never count as bodies
}

TEST_F(AreaTest, AReceiverMayFreeWhatItIsToldAbout) {
    // A collector that destroys whatever enters at once (no deferred free).
    area->body_entered.connect([&](Node* n) { scene->remove_child(n).reset(); });
    RigidBody3D* a = three_spheres();
    RigidBody3D* b = three_spheres();
    a->set_position({0, 1, 0});
    b->set_position({0.5f, 1, 0});
    tree.step(2);
    EXPECT_EQ(seen.entered.size(), 2u);
    EXPECT_EQ(seen.exited.size(), 2u);  // each is reported gone as it is freed
    EXPECT_FALSE(area->has_overlapping_bodies());
    EXPECT_EQ(scene->child_count(), 1);  // only the area is left
}
