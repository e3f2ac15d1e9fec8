// The magpie in the real yard: it borrows a shiny, unguarded prop to its nest; a pet running
// under it on bot input or a bark near it foils it; it stays home while borrowing is off; and
// it lifts only the collision exceptions it added.
#include "game/world/magpie.h"

#include "actor_fixture.h"

using namespace actor_test;

namespace {

constexpr vec3 LOOT_AT{-6.0f, 0.15f, 6.0f};
constexpr vec3 PET_AWAY{9.0f, 0.2f, -2.5f};
constexpr vec3 OPEN_LAWN{-6.0f, 0.15f, 2.5f};

struct MagpieTest : ActorTest {
    Magpie* magpie = nullptr;
    Prop* ball = nullptr;

    void begin() {
        ActorTest::begin();
        magpie = actor<Magpie>("Magpie");
        ASSERT_NE(magpie, nullptr);
        ASSERT_TRUE(magpie->nest);
        EXPECT_EQ(magpie->state, "perch");
        // One loose ball is all the loot there is.
        for (auto& c : world->children())
            if (auto* p = dynamic_cast<Prop*>(c.get()); p && !p->held_by) {
                const auto& shiny = Magpie::SHINY;
                if (std::find(shiny.begin(), shiny.end(), p->item_id) != shiny.end())
                    p->queue_free();
            }
        ball = Prop::spawn(*world, "ball", LOOT_AT);
        place(PET_AWAY, vec3(0.0f));
        run_for(0.5);  // the ball settles
    }
    /// Sends it after the ball at once; true once it carries it.
    bool carry(double limit = 15.0) {
        magpie->timer = 0.0f;
        magpie->theft_cooldown = 0.0f;
        for (int f = 0; f < int(limit * 60) && magpie->state != "carry"; ++f) tree->step();
        return magpie->state == "carry" && magpie->carried.get() == ball;
    }
    vec3 at() const { return magpie->global_position(); }
};

}  // namespace

TEST_F(MagpieTest, ItBorrowsAnUnguardedBallAndAPetRunningUnderItFoilsIt) {
    begin();
    EXPECT_GE(magpie->nest->global_position().y, 0.9f);
    ASSERT_TRUE(carry()) << magpie->state;
    ASSERT_EQ(count("magpie_grab"), 1);
    EXPECT_EQ(*last("magpie_grab"), (Json{{"item", "ball"}}));
    EXPECT_EQ(ball->held_by.get(), magpie);
    EXPECT_TRUE(ball->frozen());
    EXPECT_TRUE(pet->has_collision_exception_with(ball));

    // It rises with the ball toward the nest; the pet runs up under it on bot input.
    bool foiled = false;
    for (int f = 0; f < 15 * 60 && !foiled; ++f) {
        steer(at(), 0.0f);
        foiled = count("magpie_foiled") > 0;
    }
    pet->bot_input = {0.0f, 0.0f};
    ASSERT_TRUE(foiled) << where();
    EXPECT_EQ(*last("magpie_foiled"), (Json{{"item", "ball"}, {"how", "chased"}}));
    EXPECT_EQ(magpie->state, "flee");
    EXPECT_EQ(magpie->label->text(), "SQUAWK!");
    EXPECT_FALSE(ball->held_by);
    EXPECT_FALSE(ball->frozen());
    run_for(0.4);
    EXPECT_FALSE(pet->has_collision_exception_with(ball));
}

TEST_F(MagpieTest, UnchasedItDropsTheLootInItsNestAndLooksForNoMoreWhileItLiesThere) {
    begin();
    ASSERT_TRUE(carry());
    for (int f = 0; f < 30 * 60 && count("magpie_borrowed") == 0; ++f) tree->step();
    ASSERT_EQ(count("magpie_borrowed"), 1);
    EXPECT_EQ(*last("magpie_borrowed"), (Json{{"item", "ball"}}));
    EXPECT_EQ(magpie->state, "perch");
    run_for(1.0);
    EXPECT_LT(glm::length(ball->global_position() - magpie->nest_pos), 0.8f) << "in the nest";
    // Another ball lies unguarded: while the first is in the nest it is left alone.
    Prop* other = Prop::spawn(*world, "ball", LOOT_AT);
    run_for(0.5);
    EXPECT_TRUE(magpie->borrowable(other));
    EXPECT_EQ(magpie->pick_target(), nullptr);
}

TEST_F(MagpieTest, WhatItMayBorrow) {
    begin();
    // The doghouse site at (-10, 0, -10.8) keeps loot 2.4 + 0.5 m around it.
    struct Case {
        const char* what;
        const char* id;
        vec3 pos;
        vec3 velocity;
        bool ok;
    };
    const Case cases[] = {
        {"ball 3.0 m from a site", "ball", {-7.0f, 0.15f, -10.8f}, {}, true},
        {"ball 2.0 m from a site", "ball", {-8.0f, 0.15f, -10.8f}, {}, false},
        {"stick", "stick", OPEN_LAWN, {}, false},
        {"sock", "sock", OPEN_LAWN, {}, true},
        {"rolling ball", "ball", OPEN_LAWN, {2.0f, 0.0f, 0.0f}, false},
        {"ball on the roof", "ball", {3.0f, 5.6f, -14.0f}, {}, false},
        {"ball by the nest", "ball", magpie->nest_pos + vec3(0.5f, 0.1f, 0.5f), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prop* p = Prop::spawn(*world, c.id, c.pos);
        p->set_linear_velocity(c.velocity);
        EXPECT_EQ(magpie->borrowable(p), c.ok);
        p->queue_free();
        tree->step();
    }
    // A pet within 5 m guards it.
    place(ball->global_position() + vec3(4.0f, 0.05f, 0.0f), ball->global_position());
    EXPECT_FALSE(magpie->borrowable(ball));
    place(ball->global_position() + vec3(6.0f, 0.05f, 0.0f), ball->global_position());
    EXPECT_TRUE(magpie->borrowable(ball));
    EXPECT_EQ(magpie->pick_target(), ball);
    // Nor what something holds.
    ball->held_by = pet;
    EXPECT_FALSE(magpie->borrowable(ball));
}

TEST_F(MagpieTest, BarksWithinSixMetresSpookIt) {
    begin();
    // Perched: a bark 7 m off does nothing, one 5 m off sends it off.
    run_for(0.1);
    ASSERT_EQ(magpie->state, "perch");
    magpie->timer = 60.0f;
    magpie->on_bark(1.0f, at() + vec3(7.0f, 0.0f, 0.0f), pet);
    EXPECT_EQ(magpie->state, "perch");
    magpie->on_bark(1.0f, at() + vec3(0.0f, 0.0f, 5.0f), pet);
    EXPECT_EQ(magpie->state, "flee");

    // Carrying: the same.
    ASSERT_TRUE(carry(30.0));
    magpie->on_bark(1.0f, at() + vec3(7.0f, 0.0f, 0.0f), pet);
    EXPECT_EQ(magpie->state, "carry");
    EXPECT_EQ(count("magpie_foiled"), 0);
    magpie->on_bark(0.1f, at() + vec3(0.0f, -5.0f, 0.0f), pet);
    ASSERT_EQ(count("magpie_foiled"), 1);
    EXPECT_EQ(*last("magpie_foiled"), (Json{{"item", "ball"}, {"how", "barked"}}));
    EXPECT_FALSE(ball->held_by);
    // The foil throws it off with a small push, not across the yard.
    EXPECT_LT(glm::length(ball->linear_velocity()), 2.0f);
}

TEST_F(MagpieTest, WithBorrowingOffItDropsItsLootAndStaysHome) {
    begin();
    ASSERT_TRUE(carry());
    game().borrowers_enabled = false;
    tree->step();
    EXPECT_FALSE(ball->held_by);
    EXPECT_FALSE(ball->frozen());
    EXPECT_EQ(magpie->state, "home");
    run_for(15.0);
    EXPECT_EQ(magpie->state, "perch");
    EXPECT_LT(glm::length(at() - (magpie->nest_pos + vec3(0, 0.15f, 0))), 0.2f);
    game().borrowers_enabled = true;
    run_for(0.1);
    EXPECT_TRUE(magpie->state == "fly" || magpie->state == "swoop") << magpie->state;
}

TEST_F(MagpieTest, ItLiftsOnlyTheCollisionExceptionsItAdded) {
    begin();
    ASSERT_TRUE(carry());
    // Barked out of its claws; the pet bites the ball before the bird's 0.3 s are up.
    magpie->on_bark(1.0f, at(), pet);
    ASSERT_FALSE(ball->held_by);
    place(ball->global_position() + vec3(0.6f, 0.0f, 0.0f), ball->global_position());
    ASSERT_TRUE(bite->grab(*ball));
    run_for(0.5);
    ASSERT_TRUE(bite->is_carrying());
    EXPECT_EQ(magpie->exceptions_with(pet, ball), 0);
    EXPECT_EQ(bite->exceptions_with(ball), 1);
    EXPECT_TRUE(pet->has_collision_exception_with(ball)) << "the bite's own stays";
    bite->drop();
    run_for(0.5);
    EXPECT_FALSE(pet->has_collision_exception_with(ball));

    // Taken from its claws by someone else: it forgets the ball and its own exception.
    place(PET_AWAY, vec3(0.0f));
    run_for(0.5);
    ASSERT_TRUE(carry(40.0)) << magpie->state;
    ASSERT_TRUE(pet->has_collision_exception_with(ball));
    engine::Node* kid = world->make_child<engine::Node3D>("Kid");
    ball->held_by = kid;
    tree->step();
    EXPECT_EQ(*last("magpie_foiled"), (Json{{"item", ""}, {"how", "snatched"}}));
    EXPECT_EQ(magpie->state, "flee");
    EXPECT_FALSE(magpie->carried);
    EXPECT_FALSE(pet->has_collision_exception_with(ball));
    EXPECT_EQ(ball->held_by.get(), kid);
}

TEST_F(MagpieTest, ADelayedRestoreDoesNothingOnceTheBirdOrThePropIsGone) {
    begin();
    ASSERT_TRUE(carry());
    magpie->on_bark(1.0f, at(), pet);
    ball->queue_free();
    run_for(0.5);
    Prop* second = Prop::spawn(*world, "ball", LOOT_AT);
    ball = second;
    run_for(0.5);
    ASSERT_TRUE(carry(40.0));
    EXPECT_EQ(magpie->exceptions_with(pet, second), 1);
    magpie->on_bark(1.0f, at(), pet);
    magpie->queue_free();
    run_for(0.5);
    EXPECT_EQ(world->find_child("Magpie"), nullptr);
    // The pet keeps the exception it cannot be told about any more; the ball lies loose.
    EXPECT_FALSE(second->held_by);
    EXPECT_FALSE(second->frozen());
}

TEST_F(MagpieTest, TheFirstSearchComesAfterHalfTheCooldownRange) {
    begin();
    EXPECT_GE(magpie->theft_cooldown + 0.5f, 25.0f * 0.5f - 0.6f);
    EXPECT_LE(magpie->theft_cooldown, 40.0f * 0.5f);
}
