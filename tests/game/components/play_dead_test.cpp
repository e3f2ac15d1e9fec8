#include "game/components/play_dead.h"

#include <cmath>

#include "engine/input/input_map.h"
#include "engine/physics/joints.h"
#include "game/core/hooks.h"
#include "game/pawn/pet_fixture.h"
#include "game/world/world_fixture.h"

using namespace pet_test;
using engine::RigidBody3D;
using engine::Transform3D;

namespace {

/// Stands in for the needs during a nap: how much of it is left, and whether it was ended.
class NapFixture : public engine::Node, public NapState {
  public:
    NapFixture() : engine::Node("Needs") {}
    bool napping = true;
    float left = 6.0f;
    int ended = 0;
    bool is_napping() const override { return napping; }
    float nap_time_left() const override { return left; }
    void end_nap() override {
        napping = false;
        ++ended;
    }
};

/// Stands in for the build component: notes being switched off.
class BuildFixture : public engine::Node, public BuildModeSwitch {
  public:
    BuildFixture() : engine::Node("Build") {}
    std::vector<bool> switched;
    void set_active(bool on) override {
        switched.push_back(on);
        if (auto* pet = dynamic_cast<PetPawn*>(parent())) pet->build_mode = on;
    }
};

struct PlayDeadTest : PetFixture {
    engine::InputMap& in() { return engine::InputMap::of(*tree); }
    int bodies() { return engine::PhysicsWorld::of(world)->body_count(); }

    /// A settled dog and its play-dead component.
    PlayDead* dog(RecordingPet*& pet, vec3 at = {0, 0.2f, 0}, const std::string& species = "dog") {
        pet = spawn(species, 0, at);
        settle(pet);
        auto* pd = pet->get_component_as<PlayDead>("play_dead");
        EXPECT_NE(pd, nullptr);
        return pd;
    }
    /// One press of this player's play-dead button, through the input map.
    void tap(PetPawn* pet, const char* action) {
        in().action_press(pet->act(action));
        tree->step();
        in().action_release(pet->act(action));
        tree->step();
    }
    /// Steps until every ragdoll part has come to rest (at most `seconds`).
    void rest(PlayDead* pd, double seconds = 6.0) {
        for (int f = 0; f < int(seconds * 60); ++f) {
            bool still = true;
            for (const auto& part : pd->parts())
                if (part && glm::length(part->linear_velocity()) > 0.02f) still = false;
            if (still && f > 30) return;
            tree->step();
        }
    }
};

/// Where a visual node sits: its parent, its place among the siblings, its local transform.
struct Seat {
    engine::Node* parent;
    int index;
    Transform3D local;
};
Seat seat_of(engine::Node3D* n) { return {n->parent(), n->index(), n->transform()}; }

void expect_same_seat(const Seat& a, engine::Node3D* n) {
    EXPECT_EQ(n->parent(), a.parent) << n->name();
    EXPECT_EQ(n->index(), a.index) << n->name();
    EXPECT_NEAR(glm::length(n->transform().origin - a.local.origin), 0.0f, 1e-5f) << n->name();
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(glm::length(n->transform().basis[c] - a.local.basis[c]), 0.0f, 1e-5f)
            << n->name();
}

}  // namespace

TEST_F(PlayDeadTest, TheButtonFlopsTheDogIntoAJointedRagdollThatCarriesItsLook) {
    RecordingPet* pet = nullptr;
    PlayDead* pd = dog(pet);
    const int before = bodies();
    const vec3 head_at = pet->head->global_position();

    tap(pet, "play_dead");
    ASSERT_NE(pd->ragdoll(), nullptr);
    EXPECT_EQ(events["play_dead"], 1);
    EXPECT_EQ(pet->bubble->text(), "*flop*");
    EXPECT_TRUE(pet->control_locked.held_by(PlayDead::LOCK));

    // Torso, head, four legs and a tail, jointed to the torso; the pet's own shapes are off.
    RigidBody3D* torso = pd->ragdoll();
    EXPECT_EQ(torso->name(), "RagdollTorso");
    EXPECT_TRUE(torso->is_in_group("pawn_ragdoll"));
    EXPECT_TRUE(torso->is_in_group("floats"));
    EXPECT_EQ(torso->parent(), world);
    EXPECT_NEAR(torso->mass(), 6.0f, 1e-4);
    ASSERT_EQ(pd->parts().size(), 7u);
    ASSERT_EQ(pd->joints().size(), 6u);
    int cone = 0, pin = 0;
    for (const auto& j : pd->joints()) {
        EXPECT_TRUE(j->is_active());
        EXPECT_EQ(j->node_b(), torso);
        cone += dynamic_cast<engine::ConeTwistJoint3D*>(j.get()) != nullptr;
        pin += dynamic_cast<engine::PinJoint3D*>(j.get()) != nullptr;
    }
    EXPECT_EQ(cone, 5);
    EXPECT_EQ(pin, 1);
    EXPECT_FALSE(pet->in_simulation());
    EXPECT_EQ(bodies(), before - 1 + 7);
    for (const auto& part : pd->parts()) EXPECT_TRUE(pet->has_collision_exception_with(part.get()));

    // The look rides the bodies: Visual on the torso, the head on the head limb, where they were.
    EXPECT_EQ(pet->visual->parent(), torso);
    EXPECT_EQ(pet->head->parent()->name(), "RagdollHead");
    EXPECT_TRUE(pet->legs[2]->parent()->name().starts_with("RagdollLeg"));
    EXPECT_EQ(pet->tail->parent()->name(), "RagdollTail");
    EXPECT_LT(glm::length(pet->head->global_position() - head_at), 0.15f);

    // The camera follows the torso; the animation leaves the limbs alone.
    tree->step(60);
    const vec3 focus = torso->global_position() + vec3(0, 0.4f, 0);
    EXPECT_LT(glm::length(pet->cam_rig->global_position() - focus), 0.05f);
    const vec3 leg = pet->legs[0]->rotation();
    tree->step(10);
    EXPECT_EQ(pet->legs[0]->rotation(), leg);
}

TEST_F(PlayDeadTest, GettingUpPutsEverythingBackAsItWas) {
    RecordingPet* pet = nullptr;
    PlayDead* pd = dog(pet);
    const int before = bodies();
    std::vector<engine::Node3D*> look = {pet->visual.get(), pet->head.get(), pet->tail.get()};
    for (const auto& leg : pet->legs) look.push_back(leg.get());
    std::vector<Seat> seats;
    for (auto* n : look) seats.push_back(seat_of(n));
    int recovered = 0;
    pd->recovered.connect([&] { ++recovered; });

    pd->flop();
    rest(pd);
    const vec3 front = -pd->ragdoll()->global_transform().basis[2];
    pd->recover();

    EXPECT_EQ(pd->ragdoll(), nullptr);
    EXPECT_EQ(recovered, 1);
    EXPECT_FALSE(pet->control_locked);
    EXPECT_EQ(pet->bubble->text(), "boing!");
    for (size_t i = 0; i < look.size(); ++i) expect_same_seat(seats[i], look[i]);
    EXPECT_TRUE(pet->in_simulation());
    for (const auto& c : pet->children())
        if (auto* s = dynamic_cast<engine::CollisionShape3D*>(c.get())) {
            EXPECT_FALSE(s->disabled());
        }
    // The ragdoll leaves the simulation at once and the world at the end of the frame.
    EXPECT_EQ(bodies(), before);
    tree->step();
    for (const auto& c : world->children()) EXPECT_FALSE(c->name().starts_with("Ragdoll"));

    // Facing where the torso's front pointed along the ground.
    vec3 flat(front.x, 0, front.z);
    ASSERT_GT(glm::length(flat), 0.1f);
    EXPECT_GT(glm::dot(pet->forward(), glm::normalize(flat)), 0.99f);
    // And it walks again.
    settle(pet);
    pet->bot_input = {1, 0};
    tree->step(30);
    EXPECT_GT(flat_speed(pet), 2.0f);
}

TEST_F(PlayDeadTest, InputGetsThePetUpOnlyAfterTheShortestFlop) {
    struct Case {
        const char* how;
        bool stick;  // else a press of this action
    };
    for (Case c : {Case{"move", true}, Case{"jump", false}, Case{"play_dead", false}}) {
        SCOPED_TRACE(c.how);
        RecordingPet* pet = nullptr;
        PlayDead* pd = dog(pet);
        tap(pet, "play_dead");
        ASSERT_NE(pd->ragdoll(), nullptr);
        auto nudge = [&] {
            if (c.stick) {
                pet->bot_input = {0, -1};
                tree->step();
                pet->bot_input = {0, 0};
            } else {
                tap(pet, c.how);
            }
        };
        tree->step(8);  // 0.2 s after the flop
        nudge();
        EXPECT_NE(pd->ragdoll(), nullptr) << "up too soon";
        tree->step(12);
        nudge();
        EXPECT_EQ(pd->ragdoll(), nullptr);
        EXPECT_FALSE(pet->control_locked);
        pet->queue_free();
        tree->step();
    }
}

TEST_F(PlayDeadTest, ANapKeepsThePetDownUntilItsLastSeconds) {
    RecordingPet* pet = nullptr;
    PlayDead* pd = dog(pet);
    if (engine::Node* needs = pet->get_component("needs")) pet->remove_child(needs);
    auto* nap = pet->make_child<NapFixture>();
    int recovered = 0;
    pd->recovered.connect([&] {
        EXPECT_FALSE(nap->napping) << "the nap ends before the pet is told it is up";
        ++recovered;
    });
    pd->flop(0.3f);
    tree->step(60);
    nap->left = 3.2f;
    pet->bot_input = {1, 0};
    tree->step(5);
    EXPECT_NE(pd->ragdoll(), nullptr);
    nap->left = 2.9f;
    tree->step();
    EXPECT_EQ(pd->ragdoll(), nullptr);
    EXPECT_EQ(nap->ended, 1);
    EXPECT_EQ(recovered, 1);

    // Getting up without a nap going leaves the needs alone.
    pet->bot_input = {0, 0};
    pd->flop();
    pd->recover();
    EXPECT_EQ(nap->ended, 1);
    EXPECT_EQ(recovered, 2);
}

TEST_F(PlayDeadTest, GettingUpStandsThePetOnWhatTheTorsoLiesOn) {
    // A low platform, 0.4 m high.
    ground({20, 0.2f, 0}, {6, 0.4f, 6});
    species("tall", R"({"verbs": ["play_dead"],
                        "body": {"length": 1.1, "height": 0.6, "width": 0.5, "leg_length": 0.6}})");
    struct Case {
        const char* species;
        vec3 at;
        float floor;
    };
    for (Case c : {Case{"dog", {0, 0.2f, 0}, 0.0f}, Case{"tall", {-20, 0.2f, 0}, 0.0f},
                   Case{"dog", {20, 0.6f, 0}, 0.4f}}) {
        SCOPED_TRACE(testing::Message() << c.species << " over " << c.floor);
        RecordingPet* pet = nullptr;
        PlayDead* pd = dog(pet, c.at, c.species);
        pd->flop();
        rest(pd);
        ASSERT_NE(pd->ragdoll(), nullptr);
        pd->recover();
        // The paws on the floor, not inside it.
        EXPECT_NEAR(pet->global_position().y, c.floor, 0.02f);
        tree->step(30);
        EXPECT_TRUE(pet->is_on_floor());
        EXPECT_NEAR(pet->global_position().y, c.floor, 0.03f);
        pet->queue_free();
        tree->step();
    }
}

TEST_F(PlayDeadTest, OverNothingThePetStandsBelowTheTorsoByItsBodyHeight) {
    RecordingPet* pet = nullptr;
    PlayDead* pd = dog(pet, {0, 0.2f, 0});
    pet->set_global_position({0, 30, 0});  // high over the ground
    pd->flop();
    const vec3 torso = pd->ragdoll()->global_position();
    pd->recover();
    // Body centre height 0.3 + 0.21, less 0.25.
    EXPECT_NEAR(pet->global_position().y, torso.y - (0.51f - 0.25f), 1e-3f);
}

TEST_F(PlayDeadTest, AHardHitOnTheTorsoThumps) {
    RecordingPet* pet = nullptr;
    PlayDead* pd = dog(pet);
    auto bursts = [&] {
        int n = 0;
        for (const auto& c : world->children()) n += c->name().starts_with("Burst");
        return n;
    };
    pet->set_global_position({0, 3, 0});
    pet->velocity = {0, -6, 0};
    pd->flop(0.0f);
    EXPECT_EQ(bursts(), 0);
    tree->step(30);  // down on the ground at over 5 m/s
    EXPECT_EQ(bursts(), 1);
    // Lying still, the next touch is soft.
    rest(pd);
    RigidBody3D* torso = pd->ragdoll();
    torso->set_global_position(torso->global_position() + vec3(0, 0.2f, 0));
    torso->set_linear_velocity({0, -1, 0});
    tree->step(30);
    EXPECT_EQ(bursts(), 0);
}

TEST_F(PlayDeadTest, APetFreedWhileFloppedTakesItsRagdollAlong) {
    const int empty = bodies();
    RecordingPet* pet = nullptr;
    PlayDead* pd = dog(pet);
    pd->flop();
    tree->step(10);
    EXPECT_GT(bodies(), empty + 1);
    pet->queue_free();
    tree->step();
    EXPECT_EQ(bodies(), empty);
    for (const auto& c : world->children()) EXPECT_FALSE(c->name().starts_with("Ragdoll"));

    // A pet taken out of the tree while flopped comes back standing, with its look.
    RecordingPet* other = nullptr;
    PlayDead* pd2 = dog(other, {5, 0.2f, 0});
    const Seat visual = seat_of(other->visual.get());
    pd2->flop();
    std::unique_ptr<engine::Node> out = world->remove_child(other);
    tree->step();
    EXPECT_EQ(bodies(), empty);
    EXPECT_FALSE(other->control_locked);
    EXPECT_EQ(other->visual->parent(), nullptr);  // kept aside while out
    world->add_child(std::move(out));
    expect_same_seat(visual, other->visual.get());
    EXPECT_EQ(pd2->ragdoll(), nullptr);
    EXPECT_TRUE(other->in_simulation());
}

TEST_F(PlayDeadTest, LockedOrBuildingPetsIgnoreTheButtonButOthersCanStillKnockThemOver) {
    RecordingPet* pet = nullptr;
    PlayDead* pd = dog(pet);
    pet->control_locked.hold("menu");
    tap(pet, "play_dead");
    EXPECT_EQ(pd->ragdoll(), nullptr);
    pet->control_locked.release("menu");
    if (engine::Node* build = pet->get_component("build")) pet->remove_child(build);
    auto* build = pet->make_child<BuildFixture>();
    pet->build_mode = true;
    tap(pet, "play_dead");
    EXPECT_EQ(pd->ragdoll(), nullptr);
    // Another pet's strong bark flops it all the same, out of build mode first.
    pet->on_bark(1.0f, pet->global_position() + vec3(1, 0, 0), world);
    EXPECT_NE(pd->ragdoll(), nullptr);
    EXPECT_EQ(build->switched, std::vector<bool>{false});
    EXPECT_FALSE(pet->build_mode);
    // Getting up takes back only its own hold on the lock.
    pet->control_locked.hold("menu");
    pd->recover();
    EXPECT_TRUE(pet->control_locked.held_by("menu"));
    EXPECT_FALSE(pet->control_locked.held_by(PlayDead::LOCK));
}

// ---- in the real yard ----

namespace {

struct YardRagdollTest : WorldFixture {
    int bodies() { return engine::PhysicsWorld::of(world)->body_count(); }
};

}  // namespace

TEST_F(YardRagdollTest, ARagdollLeftOnTheLawnComesToRestInsideTheYard) {
    start_world();
    engine::os::global_random().set_seed(11);  // the yard shuffles it at start: same tumbles
    PetPawn* pet = world->pawn.get();
    ASSERT_NE(pet, nullptr);
    auto* pd = pet->get_component_as<PlayDead>("play_dead");
    ASSERT_NE(pd, nullptr);
    // Open lawn: the sticks and balls that the yard scattered around the spot are cleared away.
    const vec3 spot{-2.0f, 0.2f, 8.0f};
    for (const auto& c : world->children())
        if (auto* prop = dynamic_cast<RigidBody3D*>(c.get());
            prop && prop->is_in_group("carryable") &&
            glm::length(prop->global_position() - spot) < 8.0f)
            prop->queue_free();
    struct Case {
        vec3 velocity;
        float spin;
    };
    // Knocked over running, by a bark and by a pounce.
    for (Case c : {Case{{0, 2, -6}, 1.0f}, Case{{-4, 2, 0}, 1.5f}, Case{{-3, 4.2f, 1}, 2.0f}}) {
        SCOPED_TRACE(testing::Message() << "spin " << c.spin);
        pet->set_global_position(spot);
        pet->velocity = vec3(0.0f);
        run_for(0.5);
        pet->velocity = c.velocity;
        pd->flop(c.spin);
        ASSERT_NE(pd->ragdoll(), nullptr);
        float highest = 0.0f;
        std::vector<Transform3D> at_9s;
        for (int f = 0; f < 600; ++f) {
            tree->step();
            highest = std::max(highest, pd->ragdoll()->global_position().y);
            if (f == 540)
                for (const auto& part : pd->parts()) at_9s.push_back(part->global_transform());
        }
        EXPECT_LT(highest, 3.0f);
        // Still at rest for the last second, every limb on its torso, all inside the fence.
        const vec3 torso = pd->ragdoll()->global_position();
        for (size_t i = 0; i < pd->parts().size(); ++i) {
            RigidBody3D* part = pd->parts()[i].get();
            SCOPED_TRACE(part->name());
            const vec3 p = part->global_position();
            EXPECT_LT(std::abs(p.x), 16.5f);
            EXPECT_LT(std::abs(p.z), 16.5f);
            EXPECT_GT(p.y, -0.05f);
            EXPECT_LT(p.y, 1.0f);
            EXPECT_LT(glm::length(p - torso), 0.9f);
            EXPECT_LT(glm::length(p - at_9s[i].origin), 0.01f);
            const glm::mat3 turn = glm::transpose(at_9s[i].basis) * part->global_transform().basis;
            EXPECT_GT(turn[0][0] + turn[1][1] + turn[2][2], 3.0f - 0.001f);  // under 1.5 degrees
            EXPECT_LT(glm::length(part->linear_velocity()), 0.05f);
            EXPECT_LT(glm::length(part->angular_velocity()), 0.2f);
        }
        pd->recover();
        run_for(0.2);
    }
}

TEST_F(YardRagdollTest, AReloadOrSceneChangeLeavesNoOrphanBodies) {
    // The main scene by its name, as the game starts it, so that it can be reloaded.
    start_world();
    tree->change_scene("scenes/main");
    tree->step();
    world = dynamic_cast<Backyard*>(tree->current_scene());
    ASSERT_NE(world, nullptr);
    run_for(0.5);
    const int fresh = bodies();
    for (bool reload : {true, false}) {  // a reload needs the scene started by its name
        SCOPED_TRACE(reload ? "reload" : "scene change");
        auto* pd = world->pawn->get_component_as<PlayDead>("play_dead");
        ASSERT_NE(pd, nullptr);
        pd->flop();
        run_for(0.3);
        ASSERT_GT(bodies(), fresh);
        if (reload)
            tree->reload_current_scene();
        else
            tree->change_scene_to(std::make_unique<Backyard>());
        tree->step();
        world = dynamic_cast<Backyard*>(tree->current_scene());
        ASSERT_NE(world, nullptr);
        run_for(0.5);
        EXPECT_EQ(bodies(), fresh);
    }
}
