// The gardener in the real yard: his loop, the sausage a bite takes for a short chase, and his
// answers to barks, pounces, bumps, wags and splashes.
#include "game/world/gardener.h"

#include "actor_fixture.h"
#include "game/ui/prompts.h"
#include "game/world/yard_layout.h"

using namespace actor_test;

namespace {

struct GardenerTest : ActorTest {
    Gardener* gardener = nullptr;

    void begin() {
        ActorTest::begin();
        gardener = actor<Gardener>("Gardener");
        ASSERT_NE(gardener, nullptr);
        game().borrowers_enabled = false;  // the magpie leaves his sausage alone here
    }
    /// Stands the pet in front of him, facing him, its mouth (where a bark comes from)
    /// `ahead` metres from him.
    void before_him(float ahead) {
        const vec3 me = gardener->global_position();
        float at = ahead;
        for (int i = 0; i < 3; ++i) {
            const vec3 p = me + gardener->forward() * at;
            place({p.x, 0.2f, p.z}, me);
            at += ahead - glm::length(pet->mouth->global_position() - me);
        }
    }
    bool holds_sausage() const {
        return gardener->sausage && gardener->sausage->held_by == gardener;
    }
};

}  // namespace

TEST_F(GardenerTest, ABiteInFrontOfHimTakesTheSausageForAShortFriendlyChase) {
    begin();
    ASSERT_TRUE(holds_sausage());
    ASSERT_TRUE(gardener->hat && gardener->hat->held_by == gardener);
    Prop* sausage = gardener->sausage.get();

    // The pet runs at him on bot input and bites him, through its own bite button.
    ASSERT_TRUE(bite_at(gardener)) << where();
    EXPECT_EQ(bite->held_id(), "sausage");
    EXPECT_EQ(bite->held.get(), sausage);
    EXPECT_EQ(sausage->held_by.get(), pet);
    EXPECT_EQ(count("stole:sausage"), 1);
    EXPECT_EQ(count("picked:sausage"), 1);
    EXPECT_EQ(gardener->state, "chase");
    EXPECT_EQ(said(gardener->bubble.get()), "Oh! You want it? Okay, it's yours!");
    EXPECT_EQ(gardener->offer_hint(), "");

    // He follows the pet that stands still, and laughs it off.
    const float apart =
        engine::math::flat_distance(gardener->global_position(), pet->global_position());
    run_for(2.5);
    EXPECT_LT(engine::math::flat_distance(gardener->global_position(), pet->global_position()),
              std::max(1.5f, apart - 0.5f));
    run_for(0.9);
    EXPECT_TRUE(gardener->state == "laugh" || gardener->state == "walk") << gardener->state;
    EXPECT_EQ(said(gardener->bubble.get()), "Ha ha! You're too fast, dog!");

    // A new sausage from the grill 14 s after, once he walks again.
    run_for(9.0);
    EXPECT_FALSE(holds_sausage());
    run_for(3.0);
    ASSERT_TRUE(holds_sausage());
    EXPECT_NE(gardener->sausage.get(), sausage);
    EXPECT_EQ(gardener->offer_hint(), "[LMB / X] grab the sausage!");
}

TEST_F(GardenerTest, BarksAndPouncesStartleHimByStrength) {
    struct Case {
        const char* what;
        float strength, from;  // bark strength, distance of the bark's origin (m)
        bool pounce;
        const char* line;  // "" when he takes no notice
        bool drops_sausage, loses_hat;
    };
    const Case cases[] = {
        {"full bark close by", 1.0f, 2.5f, false, "My hat!", true, true},
        {"weak bark near", 0.2f, 2.9f, false, "Eep!", false, false},
        {"weak bark far", 0.2f, 3.5f, false, "", false, false},
        {"middling bark", 0.5f, 6.0f, false, "Eep!", false, false},
        {"strong bark", 0.7f, 6.0f, false, "Eep!", true, false},
        {"pounce", 0.0f, 1.0f, true, "Whoa there!", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        begin();
        before_him(c.from);
        const vec3 ahead = gardener->forward();
        Prop* sausage = gardener->sausage.get();
        Prop* hat = gardener->hat.get();
        // As the verbs call their hooks: the bark from the pet's mouth.
        if (c.pounce)
            gardener->on_pounce(pet);
        else
            gardener->on_bark(c.strength, pet->mouth->global_position(), pet);
        if (!*c.line) {
            EXPECT_EQ(gardener->state, "walk");
            EXPECT_TRUE(holds_sausage());
            continue;
        }
        EXPECT_EQ(gardener->state, "startled");
        EXPECT_EQ(said(gardener->bubble.get()), c.line);
        EXPECT_GT(gardener->velocity.y, 3.4f) << "he hops";
        EXPECT_EQ(holds_sausage(), !c.drops_sausage);
        EXPECT_EQ(gardener->hat.get() == hat, !c.loses_hat);
        if (c.loses_hat) {
            EXPECT_FALSE(hat->frozen());
            EXPECT_NEAR(hat->linear_velocity().y, 6.0f, 0.01f);
        }
        if (c.drops_sausage) {
            // Released with the throw as its velocity: forward and up at a few m/s.
            EXPECT_FALSE(sausage->frozen());
            EXPECT_EQ(sausage->held_by.get(), nullptr);
            const vec3 v = sausage->linear_velocity();
            EXPECT_NEAR(v.y, 4.0f, 0.01f);
            EXPECT_NEAR(glm::dot(vec3(v.x, 0, v.z), ahead), 2.0f, 0.01f);
            run_for(2.0);
            EXPECT_LT(engine::math::flat_distance(sausage->global_position(),
                                                  gardener->global_position()),
                      4.0f)
                << "it lands by him";
            EXPECT_GT(sausage->global_position().y, 0.0f);
        }
    }
}

TEST_F(GardenerTest, AStartledGardenerIsNotStartledAgainAndChasesOnlyAfterABite) {
    begin();
    gardener->on_bark(0.5f, gardener->global_position(), pet);
    gardener->say("first", 5.0f);
    gardener->on_bark(1.0f, gardener->global_position(), pet);
    EXPECT_EQ(said(gardener->bubble.get()), "first");
    EXPECT_TRUE(holds_sausage());
    run_for(0.8);
    EXPECT_EQ(gardener->state, "walk") << "no pet to chase";
}

TEST_F(GardenerTest, APetRunningIntoHimWithZoomiesStartlesHimAWalkingOneDoesNot) {
    for (bool zoomies : {false, true}) {
        SCOPED_TRACE(zoomies ? "zoomies" : "walking");
        begin();
        // He walks his north leg toward +x; the pet comes at him from 9 m ahead.
        gardener->waypoint = 1;
        gardener->set_global_position({-3.0f, 0.1f, -6.0f});
        run_for(0.3);
        place({6.0f, 0.2f, -6.0f}, gardener->global_position());
        pet->bot_zoomies = zoomies;
        bool startled = false;
        for (int f = 0; f < 4 * 60 && !startled; ++f) {
            steer(gardener->global_position(), 0.0f);
            startled = gardener->state == "startled";
        }
        pet->bot_zoomies = false;
        pet->bot_input = {0.0f, 0.0f};
        EXPECT_EQ(startled, zoomies);
        if (zoomies) {
            EXPECT_EQ(said(gardener->bubble.get()), "Whoa!");
        }
    }
}

TEST_F(GardenerTest, WagsPayOneBoneInEightSecondsAndASplashMakesHimLaughButNotStopAChase) {
    begin();
    gardener->on_wag(*pet);
    EXPECT_EQ(gardener->state, "petting");
    EXPECT_EQ(said(gardener->bubble.get()), "Who's a good dog?");
    EXPECT_EQ(count("petted"), 1);
    const int bones = game().bones;  // his bone, and the dare's
    run_for(2.0);                    // walking again
    ASSERT_EQ(gardener->state, "walk");
    gardener->on_wag(*pet);
    EXPECT_EQ(gardener->state, "petting");
    EXPECT_EQ(count("petted"), 1);
    EXPECT_EQ(game().bones, bones);
    run_for(8.0);
    gardener->on_wag(*pet);
    EXPECT_EQ(count("petted"), 2);

    // A splash while walking: a laugh; while chasing: he speaks and keeps chasing.
    run_for(2.0);
    ASSERT_EQ(gardener->state, "walk");
    gardener->on_splashed(*pet);
    EXPECT_EQ(gardener->state, "laugh");
    run_for(1.6);
    before_him(0.9f);
    ASSERT_NE(gardener->offer_item(*pet), nullptr);
    ASSERT_EQ(gardener->state, "chase");
    gardener->on_splashed(*pet);
    EXPECT_EQ(gardener->state, "chase");
    EXPECT_EQ(said(gardener->bubble.get()), "Hey! I'm soaked! Ha ha!");
    EXPECT_EQ(count("splashed_gardener"), 2);
    // Nothing left to hand over.
    EXPECT_EQ(gardener->offer_item(*pet), nullptr);
}

TEST_F(GardenerTest, HisLoopStaysClearOfTheFurniture) {
    begin();
    // Two rounds of the loop, never standing still for a second while walking.
    std::vector<float> nearest(gardener->waypoints.size(), 1e9f);
    vec3 last = gardener->global_position();
    float still = 0.0f, longest_still = 0.0f;
    for (int f = 0; f < 45 * 60; ++f) {
        tree->step();
        const vec3 at = gardener->global_position();
        for (size_t i = 0; i < nearest.size(); ++i)
            nearest[i] =
                std::min(nearest[i], engine::math::flat_distance(at, gardener->waypoints[i]));
        still = engine::math::flat_distance(at, last) < 0.005f ? still + 1.0f / 60 : 0.0f;
        longest_still = std::max(longest_still, still);
        last = at;
    }
    for (size_t i = 0; i < nearest.size(); ++i) EXPECT_LT(nearest[i], 0.5f) << "waypoint " << i;
    EXPECT_LT(longest_still, 0.5f);
}

TEST_F(GardenerTest, AGardenerStuckAtTheBenchGoesOnAfterThreeSeconds) {
    begin();
    // The old west leg at x -5 runs into the picnic bench: he gives up on that point.
    gardener->waypoints = {{-5, 0, -6}, {5, 0, -6}, {5, 0, -1}, {-5, 0, -1}};
    gardener->waypoint = 0;
    gardener->set_global_position({-5.0f, 0.1f, -1.0f});
    run_for(1.5);
    const vec3 stuck = gardener->global_position();
    EXPECT_GT(stuck.z, -1.6f) << "the bench stops him";
    run_for(2.5);
    EXPECT_EQ(gardener->waypoint, 1);
    run_for(3.0);
    EXPECT_GT(engine::math::flat_distance(gardener->global_position(), stuck), 2.0f);
}

TEST_F(GardenerTest, HeNamesThePetByItsSpecies) {
    begin();
    const engine::Node plain("NotAPet");
    EXPECT_EQ(gardener->_pet_name(pet), "dog");
    EXPECT_EQ(gardener->_pet_name(&plain), "friend");
    EXPECT_EQ(gardener->_pet_name(nullptr), "friend");
    pet->species().erase("display_name");
    EXPECT_EQ(gardener->_pet_name(pet), "friend");
    i18n().set_language("pt_BR");
    EXPECT_EQ(gardener->_pet_name(&plain), "amigo");
    pet->species()["display_name"] = "Dog";
    EXPECT_EQ(gardener->_pet_name(pet), "cachorro");
}

TEST_F(GardenerTest, LettingGoRestoresCollisionsLaterOnlyWhileBothExist) {
    begin();
    Prop* sausage = gardener->sausage.get();
    ASSERT_TRUE(gardener->has_collision_exception_with(sausage));
    gardener->on_bark(0.7f, gardener->global_position(), pet);
    ASSERT_FALSE(holds_sausage());
    run_for(0.3);
    EXPECT_TRUE(gardener->has_collision_exception_with(sausage));
    run_for(0.3);
    EXPECT_FALSE(gardener->has_collision_exception_with(sausage));

    // Both let go at once; the sausage is freed before its delay ends, then the gardener
    // before the hat's: neither delay touches a freed node.
    run_for(14.5);
    ASSERT_TRUE(holds_sausage());
    engine::Ref<Prop> second(gardener->sausage.get()), hat(gardener->hat.get());
    gardener->on_bark(1.0f, gardener->global_position(), pet);
    ASSERT_FALSE(holds_sausage());
    ASSERT_EQ(gardener->hat.get(), nullptr);
    second->queue_free();
    run_for(0.1);
    gardener->queue_free();
    run_for(1.0);
    EXPECT_EQ(world->find_child("Gardener"), nullptr);
    ASSERT_TRUE(hat);
    EXPECT_FALSE(hat->held_by);
}
