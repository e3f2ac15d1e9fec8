#include <glm/gtc/epsilon.hpp>

#include "engine/physics/physical_bone_simulator3d.h"
#include "engine/scene/skeleton3d.h"
#include "fixture.h"

using namespace physics_test;

using BodiesTest = PhysicsFixture;

TEST_F(BodiesTest, AFallingBodyComesToRestOnTheFloorAndSleeps) {
    StaticBody3D* floor = ground();
    RigidBody3D* b = box({0, 3, 0});
    b->set_contact_monitor(true);
    b->set_max_contacts_reported(2);
    std::vector<Node*> entered;
    b->body_entered.connect([&](Node* n) { entered.push_back(n); });
    EXPECT_EQ(physics().active_body_count(), 1);

    tree.step(300);
    EXPECT_NEAR(b->global_position().y, 0.5f, 0.02f);  // the node follows the simulation
    EXPECT_NEAR(b->global_position().x, 0.0f, 0.02f);
    EXPECT_TRUE(b->is_sleeping());
    EXPECT_EQ(physics().active_body_count(), 0);
    ASSERT_EQ(entered.size(), 1u);  // it touched down once and stayed
    EXPECT_EQ(entered[0], floor);
    EXPECT_EQ(b->colliding_bodies(), std::vector<Node*>{floor});

    // An impulse wakes it; moving its node teleports it.
    b->apply_central_impulse({0, 3, 0});
    EXPECT_FALSE(b->is_sleeping());
    tree.step(1);
    EXPECT_GT(b->global_position().y, 0.52f);
    b->set_linear_velocity({0, 0, 0});
    b->set_position({5, 4, 0});
    tree.step(1);
    EXPECT_NEAR(b->global_position().x, 5.0f, 0.01f);
    EXPECT_NEAR(b->global_position().y, 4.0f, 0.01f);
}

TEST_F(BodiesTest, TwoBodiesCollideWhenEitherMaskHoldsTheOthersLayer) {
    struct Case {
        uint32_t floor_layer, floor_mask, body_layer, body_mask;
        bool collide;
    };
    const Case cases[] = {
        {1, 0, 2, 1, true},   // the falling body's mask holds the floor's layer
        {1, 2, 2, 0, true},   // the floor's mask holds the body's layer
        {1, 1, 2, 2, false},  // each mask holds only its own layer
        {1, 0, 2, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.floor_mask << " " << k.body_mask);
        StaticBody3D* floor = ground();
        floor->set_collision_layer(k.floor_layer);
        floor->set_collision_mask(k.floor_mask);
        RigidBody3D* b = box({0, 2, 0});
        b->set_collision_layer(k.body_layer);
        b->set_collision_mask(k.body_mask);
        CharacterBody3D* c = walker({3, 1, 0});
        c->set_collision_layer(k.body_layer);
        c->set_collision_mask(k.body_mask);
        tree.step(60);
        EXPECT_EQ(b->global_position().y > 0.0f, k.collide);
        EXPECT_EQ(c->move_and_collide({0, -3, 0}).has_value(), k.collide);  // same rule
        scene->remove_child(floor);
        scene->remove_child(b);
        scene->remove_child(c);
    }
}

TEST_F(BodiesTest, ExceptionsAreCountedPerPair) {
    StaticBody3D* floor = ground();
    RigidBody3D* b = box({0, 2, 0});
    auto drop_and_see_it_rest = [&] {
        b->set_position({0, 2, 0});
        b->set_linear_velocity({0, 0, 0});
        tree.step(60);
        return b->global_position().y > 0.0f;
    };
    ASSERT_TRUE(drop_and_see_it_rest());
    // Two owners each hold an exception for the same pair (one from each side).
    b->add_collision_exception_with(floor);
    floor->add_collision_exception_with(b);
    EXPECT_TRUE(b->has_collision_exception_with(floor));
    EXPECT_FALSE(drop_and_see_it_rest());
    b->remove_collision_exception_with(floor);  // one owner lets go: still excepted
    EXPECT_TRUE(floor->has_collision_exception_with(b));
    EXPECT_FALSE(drop_and_see_it_rest());
    floor->remove_collision_exception_with(b);
    EXPECT_FALSE(b->has_collision_exception_with(floor));
    EXPECT_TRUE(drop_and_see_it_rest());
    b->remove_collision_exception_with(floor);  // one too many removes nothing
    EXPECT_TRUE(drop_and_see_it_rest());

    // A character's sweep honours exceptions too; a freed partner takes its exceptions along.
    CharacterBody3D* c = walker({3, 0.5f, 0});
    c->add_collision_exception_with(floor);
    EXPECT_FALSE(c->move_and_collide({0, -2, 0}, true));
    scene->remove_child(floor).reset();
    EXPECT_FALSE(c->has_collision_exception_with(nullptr));
}

TEST_F(BodiesTest, AFrozenBodyMovedByItsTransformPushesOthers) {
    ground();
    RigidBody3D* resting = box({0, 0.5f, 0});
    tree.step(240);
    ASSERT_TRUE(resting->is_sleeping());
    RigidBody3D* pusher = box({-2, 0.5f, 0});
    pusher->set_frozen(true);
    for (int i = 0; i < 60; ++i) {
        pusher->set_position({-2.0f + 0.05f * float(i + 1), 0.5f, 0});
        tree.step(1);
    }
    EXPECT_NEAR(pusher->global_position().x, 1.0f, 1e-4f);  // goes exactly where it is put
    EXPECT_NEAR(pusher->global_position().y, 0.5f, 1e-4f);  // no gravity while frozen
    EXPECT_GT(resting->global_position().x, 1.5f);          // shoved ahead, not passed through
    pusher->set_frozen(false);
    pusher->set_position({-5, 3, 0});
    tree.step(60);
    EXPECT_LT(pusher->global_position().y, 1.0f);  // falls again once unfrozen
}

TEST_F(BodiesTest, JointsKeepTheirLimbsAttached) {
    ground();
    RigidBody3D* torso = box({0, 2, 0}, {0.4f, 0.4f, 0.9f});
    torso->set_mass(6.0f);
    RigidBody3D* leg = box({0.15f, 1.6f, 0.3f}, {0.1f, 0.4f, 0.1f});
    leg->set_mass(0.35f);
    RigidBody3D* tail = box({0, 2.1f, 0.65f}, {0.07f, 0.07f, 0.38f});
    tail->set_mass(0.15f);
    RigidBody3D* swing = box({4, 3, 0}, {0.2f, 0.2f, 0.2f});

    auto* hip = scene->make_child<ConeTwistJoint3D>();
    hip->set_position({0.15f, 1.8f, 0.3f});
    hip->set_swing_span(math::deg_to_rad(70.0f));
    hip->set_twist_span(math::deg_to_rad(10.0f));
    hip->set_node_a(torso);
    hip->set_node_b(leg);
    auto* pin = scene->make_child<PinJoint3D>();
    pin->set_position({0, 2.1f, 0.45f});
    pin->set_node_a(torso);
    pin->set_node_b(tail);
    auto* hook = scene->make_child<PinJoint3D>();  // held to the world where it stands
    hook->set_position({4, 4, 0});
    hook->set_node_a(swing);
    EXPECT_TRUE(hip->is_active() && pin->is_active() && hook->is_active());

    struct Link {
        RigidBody3D* a;
        RigidBody3D* b;
        glm::vec3 in_a, in_b;
    };
    std::vector<Link> links = {
        {torso, leg, torso->to_local(hip->global_position()),
         leg->to_local(hip->global_position())},
        {torso, tail, torso->to_local(pin->global_position()),
         tail->to_local(pin->global_position())},
    };
    glm::vec3 swing_in = swing->to_local(hook->global_position());
    torso->set_angular_velocity({4, 0, 6});
    torso->set_linear_velocity({2, 3, 0});
    swing->set_linear_velocity({0, 0, 3});
    float worst = 0.0f;
    for (int i = 0; i < 180; ++i) {
        tree.step(1);
        for (const Link& l : links)
            worst = std::max(worst, glm::distance(l.a->to_global(l.in_a), l.b->to_global(l.in_b)));
        worst = std::max(worst, glm::distance(swing->to_global(swing_in), glm::vec3(4, 4, 0)));
    }
    EXPECT_LT(worst, 0.05f);
    EXPECT_GT(glm::distance(swing->global_position(), glm::vec3(4, 3, 0)), 0.05f);  // it swung

    // A freed limb takes its joint with it; the torso is never pinned to the world instead.
    Ref<PinJoint3D> pin_left(pin);
    scene->remove_child(tail).reset();
    tree.step(1);
    EXPECT_FALSE(pin_left);
    EXPECT_TRUE(hip->is_active());
}

TEST_F(BodiesTest, AJointGoesWithEitherOfItsBodiesButSurvivesAMove) {
    ground();
    struct Case {
        const char* name;
        bool second_body;  // else held to the world where it stands
        bool free_first;   // free node_a, else node_b (or, alone, node_a)
    };
    const Case cases[] = {
        {"pinned to the world, body freed", false, true},
        {"two bodies, first freed", true, true},
        {"two bodies, second freed", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RigidBody3D* a = box({0, 2, 0}, glm::vec3(0.3f));
        RigidBody3D* b = c.second_body ? box({0.5f, 2, 0}, glm::vec3(0.3f)) : nullptr;
        auto* joint = scene->make_child<PinJoint3D>();
        joint->set_position({0.25f, 2, 0});
        joint->set_node_a(a);
        if (b) joint->set_node_b(b);
        tree.step(1);
        ASSERT_TRUE(joint->is_active());
        Ref<PinJoint3D> kept(joint);
        Ref<RigidBody3D> other(c.free_first ? b : a);
        RigidBody3D* gone = c.free_first || !b ? a : b;
        gone->queue_free();
        tree.step(2);
        EXPECT_FALSE(kept);
        if (RigidBody3D* o = other.get()) {
            // The body left behind falls freely: nothing holds it any more.
            const float y = o->global_position().y;
            tree.step(30);
            EXPECT_LT(o->global_position().y, y - 0.2f);
            o->queue_free();
        }
        tree.step(1);
    }

    // A body that only leaves the tree for a while keeps its joint, which takes hold again.
    RigidBody3D* a = box({3, 2, 0}, glm::vec3(0.3f));
    auto* joint = scene->make_child<PinJoint3D>();
    joint->set_position({3, 2.3f, 0});
    joint->set_node_a(a);
    tree.step(1);
    std::unique_ptr<Node> away = scene->remove_child(a);
    tree.step(2);
    Ref<PinJoint3D> kept(joint);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(joint->is_active());
    scene->add_child(std::move(away));
    tree.step(1);
    EXPECT_TRUE(kept && joint->is_active());
}

TEST_F(BodiesTest, EveryShapeKindRestsAtItsSizeOnATriangleMeshGround) {
    const float h = 20.0f;
    auto mesh = std::make_shared<ConcavePolygonShape3D>(std::vector<glm::vec3>{
        {-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {-h, 0, -h}, {h, 0, h}, {h, 0, -h}});
    StaticBody3D* ground_mesh = make_body<StaticBody3D>(mesh, {0, 0, 0});
    std::vector<glm::vec3> slab;
    for (float x : {-0.3f, 0.3f})
        for (float y : {-0.05f, 0.05f})
            for (float z : {-0.3f, 0.3f}) slab.push_back({x, y, z});
    struct Case {
        const char* name;
        std::shared_ptr<Shape3D> shape;
        float rest_height;  // of the origin
    };
    const Case cases[] = {
        {"box", std::make_shared<BoxShape3D>(glm::vec3(0.4f, 0.2f, 0.4f)), 0.1f},
        {"sphere", std::make_shared<SphereShape3D>(0.25f), 0.25f},
        {"capsule", std::make_shared<CapsuleShape3D>(0.1f, 0.8f), 0.1f},  // it topples over
        {"cylinder", std::make_shared<CylinderShape3D>(0.3f, 0.2f), 0.1f},
        {"convex", std::make_shared<ConvexPolygonShape3D>(slab), 0.05f},
    };
    std::vector<RigidBody3D*> bodies;
    float x = -6.0f;
    for (const Case& k : cases) {
        bodies.push_back(make_body<RigidBody3D>(k.shape, {x += 2.0f, 1.0f, 0}));
        bodies.back()->set_angular_damp(2.0f);
    }
    bodies[2]->set_rotation({0.3f, 0, 0.2f});
    tree.step(240);
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_NEAR(bodies[i]->global_position().y, cases[i].rest_height, 0.02f);
    }
    // A moving body cannot use a concave shape: it is left without it, out of the simulation.
    RigidBody3D* odd = make_body<RigidBody3D>(mesh, {0, 5, 5});
    EXPECT_FALSE(odd->in_simulation());
    auto hit = physics().intersect_ray({0.5f, 3, 3}, {0.5f, -3, 3});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, ground_mesh);
    EXPECT_NEAR(hit->normal.y, 1.0f, 1e-3f);
}

namespace {

/// A body kind whose own hooks never call the base.
template <class B>
struct NoBaseCall : B {
    int entered = 0, exited = 0;
    void enter_tree() override { ++entered; }
    void exit_tree() override { ++exited; }
};

template <class B>
void joins_and_leaves_without_the_base_call(PhysicsFixture& f, bool area) {
    auto* body =
        f.make_body<NoBaseCall<B>>(std::make_shared<BoxShape3D>(glm::vec3(1.0f)), {0, 0, 0});
    EXPECT_EQ(body->entered, 1);
    EXPECT_TRUE(body->in_simulation());
    QueryParams params;
    params.collide_with_areas = area;
    params.collide_with_bodies = !area;
    auto hit = f.physics().intersect_ray({0, 5, 0}, {0, -5, 0}, params);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider, body);

    std::unique_ptr<Node> owned = f.scene->remove_child(body);
    EXPECT_EQ(body->exited, 1);
    EXPECT_FALSE(body->in_simulation());
    EXPECT_EQ(f.physics().body_count(), 0);
    EXPECT_FALSE(f.physics().intersect_ray({0, 5, 0}, {0, -5, 0}, params).has_value());
}

}  // namespace

TEST_F(BodiesTest, ABodyOverridingItsTreeHooksWithoutTheBaseStillJoinsAndLeavesTheWorld) {
    {
        SCOPED_TRACE("static");
        joins_and_leaves_without_the_base_call<StaticBody3D>(*this, false);
    }
    {
        SCOPED_TRACE("rigid");
        joins_and_leaves_without_the_base_call<RigidBody3D>(*this, false);
    }
    {
        SCOPED_TRACE("character");
        joins_and_leaves_without_the_base_call<CharacterBody3D>(*this, false);
    }
    {
        SCOPED_TRACE("area");
        joins_and_leaves_without_the_base_call<Area3D>(*this, true);
    }
}

TEST_F(BodiesTest, GivenMomentsOfInertiaReplaceThoseOfTheShapesAxisByAxis) {
    // A 2 kg cube of 1 m: 2 x (1 + 1) / 12 = 1/3 kg m^2 about every axis from its shape.
    RigidBody3D* b = box({0, 5, 0});
    b->set_mass(2.0f);
    physics().set_gravity({0, 0, 0});
    struct Case {
        const char* name;
        glm::vec3 given;
        glm::vec3 spin;  // after a torque impulse of 1 N m s about each axis
    };
    const Case cases[] = {
        {"from the shape", glm::vec3(0.0f), glm::vec3(3.0f)},
        {"given", glm::vec3(0.5f), glm::vec3(2.0f)},
        {"one axis given", {0.0f, 4.0f, 0.0f}, {3.0f, 0.25f, 3.0f}},
        {"nonsense counts as not given", {-1.0f, NAN, 0.0f}, glm::vec3(3.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b->set_inertia(c.given);
        b->set_angular_velocity(glm::vec3(0.0f));
        b->set_rotation(glm::vec3(0.0f));
        for (int axis = 0; axis < 3; ++axis) {
            b->set_angular_velocity(glm::vec3(0.0f));
            glm::vec3 impulse(0.0f);
            impulse[axis] = 1.0f;
            b->apply_torque_impulse(impulse);
            EXPECT_NEAR(b->angular_velocity()[axis], c.spin[axis], 0.02f) << axis;
        }
    }
    EXPECT_EQ(b->inertia(), glm::vec3(0.0f));
}

TEST_F(BodiesTest, PhysicalBonesFallAsARagdollAndPoseTheirBones) {
    ground();
    // A root bone and a chain of three above it, standing up from y = 1.
    auto* skeleton = scene->make_child<Skeleton3D>();
    skeleton->add_bone("Root", -1, {0, 1, 0});
    const char* names[] = {"", "B1", "B2", "B3"};
    for (int i = 1; i <= 3; ++i) skeleton->add_bone(names[i], i - 1, {0, 0.3f, 0});
    auto* sim = skeleton->make_child<PhysicalBoneSimulator3D>();
    EXPECT_FALSE(sim->add_bone(7, "PB_bad", 0.05f, 0.3f));
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(sim->add_bone(i, std::string("PB_") + names[i], 0.05f, 0.3f));
    EXPECT_FALSE(sim->add_bone(2, "PB_again", 0.05f, 0.3f));
    tree.step(10);
    // Before the simulation the bodies take no part: the bones keep their poses.
    EXPECT_NEAR(skeleton->bone_global_pose(3).origin.y, 1.9f, 1e-5f);
    sim->start_simulation();
    ASSERT_TRUE(sim->is_simulating());
    tree.step(180);
    // The chain has fallen onto the floor; the root bone, unbound, stays where it was.
    for (int i = 1; i <= 3; ++i) {
        const float y = sim->physical_bone(i - 1)->global_position().y;
        EXPECT_GT(y, 0.0f) << i;
        EXPECT_LT(y, 0.3f) << i;
        EXPECT_TRUE(skeleton->has_bone_global_pose_override(i));
    }
    EXPECT_LT(skeleton->bone_global_pose(3).origin.y, 0.35f);
    EXPECT_NEAR(skeleton->bone_global_pose(0).origin.y, 1.0f, 1e-5f);
    // The chain holds together: each bone stays about a bone's length from its parent.
    for (int i = 2; i <= 3; ++i)
        EXPECT_NEAR(glm::distance(skeleton->bone_global_pose(i).origin,
                                  skeleton->bone_global_pose(i - 1).origin),
                    0.3f, 0.06f);
    sim->stop_simulation();
    EXPECT_NEAR(skeleton->bone_global_pose(3).origin.y, 1.9f, 1e-5f);
}
