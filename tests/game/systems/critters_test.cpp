/*
 * Runs the yard's chickens, ducks and butterflies in simulated time and checks them through the
 * system's own arrays, the recorded events, the toasts and the save. open_yard builds the world
 * and looks up the Critters system, so it has to come before any use of sys, and a second call
 * replaces the pointer. Positions on the ground are vec2 values whose y is the world's z. Timers
 * and movement advance through run_for, hold_pet or tree->step, so a test sets a scene, lets time
 * pass and then reads the result.
 */
#include <glm/geometric.hpp>

#include "engine/scene/label3d.h"
#include "game/critters/critter_body.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/critters.h"
#include "systems_fixture.h"

using namespace grivvy;
using glm::vec2;
using glm::vec3;

namespace {

struct CrittersTest : SystemsFixture {
    Critters* sys = nullptr;

    /// The yard on the shipped data with these save sections in the game state.
    void open_yard(const Json& extra = Json::object()) {
        // The sections go in through a callback given to start_yard. It holds its own copy of
        // extra, so it does not depend on how long the caller's object lives.
        start_yard({}, true, [this, extra] { game().set_extra(extra); });
        sys = dynamic_cast<Critters*>(world->find_child("Critters"));
        ASSERT_NE(sys, nullptr);
    }
    PetPawn& pet() const { return *world->pawn; }
    void place_pet(vec3 at) {
        // Placing the pet also stops it, so no speed from before carries over. Its physics stays
        // on, and it may drift during later steps; hold_pet is for tests that need it fixed.
        pet().set_global_position(at);
        pet().velocity = vec3(0.0f);
    }
    /// Keeps the pet at `at` for `seconds`, whatever its own physics would do.
    void hold_pet(vec3 at, double seconds) {
        // Sixty steps make a second. Adding 0.5 rounds to the nearest frame instead of cutting
        // off: 1.6 s gives int(96.5) = 96 steps.
        for (int i = 0; i < int(seconds * 60.0 + 0.5); ++i) {
            place_pet(at);
            tree->step();
        }
    }
    bool all_in_pen() const {
        // An empty flock also gives true, so the answer means something only when chickens exist.
        for (vec2 p : sys->ch_pos)
            if (!Critters::in_pen(p)) return false;
        return true;
    }
    // The mean distance of the ducks from the pool's centre. It divides by the number of ducks, so
    // the yard needs at least one.
    float duck_spread() const {
        float sum = 0.0f;
        for (vec2 p : sys->dk_pos) sum += glm::length(p - Critters::POOL_C);
        return sum / float(sys->dk_pos.size());
    }
};

}  // namespace

TEST_F(CrittersTest, HowManyFollowsTheComfortSetting) {
    struct Case {
        Json settings;
        size_t chickens, ducks, butterflies;
    };
    // Comfort 0 leaves a small group of each kind and 0.5 lands midway, with halves going up:
    // chickens between 2 and 5 give 3.5, so 4. A value above the range, a string, or settings that
    // are no object all end at the full numbers.
    for (const Case& c :
         {Case{Json::object(), 5, 3, 4}, Case{{{"critter_comfort", 0}}, 2, 1, 1},
          Case{{{"critter_comfort", 0.5}}, 4, 2, 3}, Case{{{"critter_comfort", 7}}, 5, 3, 4},
          Case{{{"critter_comfort", "low"}}, 5, 3, 4}, Case{"off", 5, 3, 4}}) {
        open_yard({{"settings", c.settings}});
        EXPECT_EQ(sys->ch.size(), c.chickens) << c.settings.dump();
        EXPECT_EQ(sys->dk.size(), c.ducks) << c.settings.dump();
        EXPECT_EQ(sys->bf.size(), c.butterflies) << c.settings.dump();
    }
    // The last case opened a full yard: 5 + 3 + 4 = 12.
    EXPECT_EQ(tree->nodes_in_group("critter").size(), 12u);
    // Barks reach the chickens only.
    int reactable = 0;
    // The cast counts critters alone, since other kinds of node may share this group.
    for (engine::Node* n : tree->nodes_in_group("reactable"))
        reactable += dynamic_cast<CritterBody*>(n) != nullptr;
    EXPECT_EQ(reactable, 5);
}

TEST_F(CrittersTest, TheSavedHerdCountIsTakenOnlyWithinTheBonesBound) {
    struct Case {
        Json section;
        int herded;
    };
    // A fraction is cut, not rounded: 4.6 gives 4. Negative or huge numbers are dropped to 0
    // rather than clamped to a limit, as are a string and a section that is an array.
    for (const Case& c :
         {Case{{{"herded", 3}}, 3}, Case{{{"herded", 4.6}}, 4}, Case{{{"herded", -2}}, 0},
          Case{{{"herded", 2e9}}, 0}, Case{{{"herded", "7"}}, 0}, Case{Json::array({7}), 0}}) {
        open_yard({{"critters", c.section}});
        EXPECT_EQ(sys->herd_count, c.herded) << c.section.dump();
    }
}

TEST_F(CrittersTest, AChickenFleesAPetAndStaysOutOfTheHouse) {
    open_yard();
    sys->debug_set_chicken(0, {8.0f, -4.0f});
    // The pet starts 1.4 m from the chicken, so a final distance above 1.6 m shows that the gap
    // really grew.
    place_pet({8.0f, 0.3f, -2.6f});
    run_for(1.0);
    const vec2 p = sys->ch_pos[0];
    EXPECT_GT(glm::length(p - vec2(8.0f, -4.0f)), 0.8f);
    const vec3 q = pet().global_position();
    EXPECT_GT(glm::length(p - vec2(q.x, q.z)), 1.6f);
    // Driven against the house it slides along it, never into it.
    run_for(3.0);
    // The house begins between z = -8.8 and -9.0, as the step cases below show, so -8.9 still
    // counts as outside.
    EXPECT_GT(sys->ch_pos[0].y, -8.9f);
}

TEST_F(CrittersTest, StepsAreBlockedByTheYardAndCrossIntoThePenOnlyThroughTheGate) {
    struct Case {
        vec2 a, b;
        bool roosting, blocked;
    };
    // After the first, harmless step, the pairs are short moves across a border. Going from z =
    // -10.45 to -10.55 enters the pen: allowed at x = 13.5, refused at 11.5 and 12.75, and refused
    // at 13.5 too while roosting.
    for (const Case& c : {
             Case{{0, 0}, {0.1f, 0}, false, false},
             Case{{16.1f, 0}, {16.3f, 0}, false, true},                // the yard fence
             Case{{0, -8.8f}, {0, -9.0f}, false, true},                // the house
             Case{{7, 1.9f}, {7, 2.1f}, false, true},                  // the pool
             Case{{13.5f, -10.45f}, {13.5f, -10.55f}, false, false},   // in through the gate
             Case{{13.5f, -10.55f}, {13.5f, -10.45f}, false, false},   // and out
             Case{{13.5f, -10.45f}, {13.5f, -10.55f}, true, true},     // not while roosting
             Case{{11.5f, -10.45f}, {11.5f, -10.55f}, false, true},    // over the fence
             Case{{12.75f, -10.45f}, {12.75f, -10.55f}, false, true},  // the gate post
             Case{{10.45f, -12}, {10.55f, -12}, false, true},          // the west fence
             Case{{14.0f, -14.1f}, {14.3f, -14.3f}, false, true},      // the coop hut
         }) {
        EXPECT_EQ(Critters::step_blocked(c.a, c.b, c.roosting), c.blocked)
            << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y;
    }
}

TEST_F(CrittersTest, HerdingPaysOnceAndAgainOnlyAfterTheFlockWasOut) {
    open_yard({{"critters", {{"herded", 2}}}});
    place_pet({0.0f, 0.3f, 5.0f});
    run_for(0.3);  // the flock starts out on the lawn: the herd is armed
    const int bones = game().bones;
    sys->debug_pen_all();
    run_for(0.6);
    ASSERT_EQ(count("chickens_herded"), 1);
    for (const auto& [name, data] : events)
        if (name == "chickens_herded") {
            // The count is the running total, the saved 2 plus this one, not the number of
            // chickens.
            EXPECT_EQ(data, (Json{{"count", 3}}));
        }
    EXPECT_EQ(game().bones, bones + 5);
    EXPECT_TRUE(toasted("Chickens herded! +5 Bones"));
    EXPECT_EQ(save_json()["extra"]["critters"], (Json{{"herded", 3}}));
    // The roost timer has just started and is still above 19 s. The later waits add up to 0.6 + 5
    // + 15.2 = 20.8 s, which takes the flock past its release.
    EXPECT_GT(sys->roost_t, 19.0);

    // While they roost they stay in, even with a pet among them, and count nothing more.
    place_pet({13.0f, 0.3f, -12.0f});
    sys->debug_pen_all();
    run_for(5.0);
    EXPECT_TRUE(all_in_pen());
    EXPECT_EQ(count("chickens_herded"), 1);

    // Released: the gate opens and they leave; all in again before any went out counts
    // nothing.
    place_pet({0.0f, 0.3f, 5.0f});
    run_for(15.2);
    EXPECT_TRUE(toasted("The coop gate creaks open... the chickens wander out!"));
    sys->debug_pen_all();
    run_for(1.0);
    EXPECT_EQ(count("chickens_herded"), 1);
    // One chicken outside is enough to arm the herd again. The 0.3 s that follow let the system
    // notice it before the whole flock is put back.
    sys->debug_set_chicken(0, {5.0f, -3.0f});
    run_for(0.3);
    sys->debug_pen_all();
    run_for(0.6);
    EXPECT_EQ(count("chickens_herded"), 2);
}

TEST_F(CrittersTest, ReleasedChickensWalkOutThroughTheGate) {
    open_yard();
    place_pet({0.0f, 0.3f, 5.0f});
    run_for(0.3);
    sys->debug_pen_all();
    // The first wait outlasts the roost, the second gives the chickens time to find the gate on
    // foot.
    run_for(21.0);
    run_for(12.0);
    for (vec2 p : sys->ch_pos) EXPECT_FALSE(Critters::in_pen(p)) << p.x << "," << p.y;
}

TEST_F(CrittersTest, ABarkMakesAChickenHopAndCluckButNotADuck) {
    open_yard();
    auto* chicken = dynamic_cast<BarkReactor*>(sys->ch[0].get());
    ASSERT_NE(chicken, nullptr);
    const vec2 p = sys->ch_pos[0];
    // The bark is called directly, 1 m to the +x side, so the push has to give a negative x speed.
    chicken->on_bark(1.0f, {p.x + 1.0f, 0.5f, p.y}, world->pawn.get());
    EXPECT_EQ(count("chicken_flap"), 1);
    EXPECT_EQ(sys->ch_label[0]->text(), "bawk!");
    EXPECT_FLOAT_EQ(sys->ch_hopv[0], 4.5f);
    EXPECT_LT(sys->ch_vel[0].x, -2.5f);  // pushed away from the bark
    run_for(0.1);
    EXPECT_GT(sys->ch[0]->position().y, 0.2f);
    run_for(1.5);
    EXPECT_EQ(sys->ch_label[0]->text(), "");

    // A duck's bark and a chicken index of 99, far past the end of the flock, must both leave the
    // flap count at 1.
    dynamic_cast<BarkReactor*>(sys->dk[0].get())->on_bark(1.0f, vec3(7, 0, 4), nullptr);
    sys->critter_barked("chicken", 99, 1.0f, vec3(0.0f));
    EXPECT_EQ(count("chicken_flap"), 1);
}

TEST_F(CrittersTest, DucksScatterFromASwimmerOnceAndParadeAfterThreeSeconds) {
    open_yard();
    run_for(0.2);
    const float before = duck_spread();
    EXPECT_NEAR(before, 0.9f, 0.01f);
    hold_pet({7.0f, 0.3f, 4.0f}, 1.6);
    // Without a pet in the water the counts below would prove nothing, so the test stops here.
    ASSERT_GT(pet().in_water, 0);
    EXPECT_EQ(count("ducks_scattered"), 1);
    EXPECT_GT(duck_spread(), 1.1f);
    EXPECT_GT(duck_spread(), before + 0.3f);
    for (vec2 p : sys->dk_pos) {
        EXPECT_LE(std::abs(p.x - Critters::POOL_C.x), Critters::POOL_HALF.x + 1e-4f);
        EXPECT_LE(std::abs(p.y - Critters::POOL_C.y), Critters::POOL_HALF.y + 1e-4f);
    }
    // The swim now totals 3.2 s, just past the parade's three seconds. The next hold brings it to
    // 5.2 s, and neither event may repeat.
    hold_pet({7.0f, 0.3f, 4.0f}, 1.6);
    EXPECT_EQ(count("duck_parade"), 1);
    hold_pet({7.0f, 0.3f, 4.0f}, 2.0);
    EXPECT_EQ(count("duck_parade"), 1);
    EXPECT_EQ(count("ducks_scattered"), 1);
}

TEST_F(CrittersTest, AButterflyRisesFromAPetOnceUntilItHasSunkAgain) {
    open_yard();
    run_for(0.1);
    const vec3 b = sys->bf[0]->global_position();
    place_pet({b.x, 0.3f, b.z + 0.4f});
    run_for(0.1);
    EXPECT_GE(count("butterfly_chase"), 1);
    // Read 0.1 s after the pet arrives, the rise timer is still close to its start.
    EXPECT_GT(sys->bf_lift_t[0], 2.8f);
    run_for(2.5);
    EXPECT_GT(sys->bf_lift[0], 1.5f);
    // Its rise over but still high: the pet below does not start another...
    sys->bf_lift_t[0] = 0.0f;
    run_for(0.5);
    EXPECT_FLOAT_EQ(sys->bf_lift_t[0], 0.0f);
    // ...until it has sunk below 0.4 m.
    for (int i = 0; i < 300 && sys->bf_lift_t[0] <= 0.0f; ++i) {
        const vec3 now = sys->bf[0]->global_position();
        place_pet({now.x, 0.3f, now.z + 0.4f});
        tree->step();
    }
    EXPECT_GT(sys->bf_lift_t[0], 0.0f);
    EXPECT_LT(sys->bf_lift[0], 0.4f + 0.01f);
}
