// The family kid in the shipped yard: its arrival and a reload, the bond as saved (repaired on
// every read), fetch from the wag to the ball's return, a fetch that never comes back, the games
// it offers as the bond grows, tug, hide and seek, and its laughs.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/plugins.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "game/components/mouth_carry.h"
#include "game/family_kid/kid.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/family_kid.h"
#include "game/world/prop.h"
#include "game/world/world_fixture.h"

using namespace grivvy;
using glm::vec3;

namespace {

// Signal handlers count game events by name, so a test can tell once from twice. Reading a name
// that never fired inserts it with 0, so `events["x"]` can be compared with 0 directly.
struct FamilyKidTest : WorldFixture {
    std::map<std::string, int> events;
    // Borrowed from `world->pawn` in start() and null before that. A test that swaps the scene has
    // to fetch it again before using it.
    PetPawn* pet = nullptr;

    // The counter is connected only after start_world has returned, so events sent while the world
    // is being built are not in `events`. A failed ASSERT here leaves start() but not the calling
    // test.
    void start(std::vector<std::string> args = {}) {
        start_world(std::move(args));
        game().game_event.connect([this](const std::string& name, const Json&) { ++events[name]; });
        pet = world->pawn.get();
        ASSERT_NE(pet, nullptr);
    }
    // Looked up through `world` on each call, so it follows a test that points `world` at a new
    // scene.
    FamilyKidSystem& sys() {
        auto* s = dynamic_cast<FamilyKidSystem*>(world->find_child("FamilyKidSystem"));
        EXPECT_NE(s, nullptr);
        return *s;
    }
    // A kid queued for deletion counts as gone already, though it is still a child until the queue
    // is worked off.
    Kid* kid_in(engine::Node& w) {
        for (const auto& c : w.children())
            if (auto* k = dynamic_cast<Kid*>(c.get()); k && !k->is_queued_for_deletion()) return k;
        return nullptr;
    }
    /// The pet `ahead` metres on +z of the kid, still, facing it.
    void before_kid(Kid& kid, float ahead) {
        // With zero rotation a node looks along -z, and from a place on the kid's +z side that is
        // straight at the kid.
        pet->set_global_position(kid.global_position() + vec3(0, 0.3f, ahead));
        // Without this, speed left over from earlier steps would carry the pet off its mark.
        pet->velocity = vec3(0.0f);
        pet->set_rotation({0, 0, 0});
    }
    Bite& bite() {
        auto* b = pet->get_component_as<Bite>("bite");
        EXPECT_NE(b, nullptr);
        return *b;
    }
    // A missing or hidden bubble reads as the empty string, so comparing with a line checks both
    // that it was said and that it is still showing.
    std::string said(const Kid& kid) {
        return kid.bubble && kid.bubble->visible() ? kid.bubble->text() : std::string();
    }
};

}  // namespace

TEST_F(FamilyKidTest, ArrivesAtTheDoorAfterTwentySecondsAndWalksHome) {
    start();
    EXPECT_EQ(world->find_child("FamilyKidSystem"), &sys());
    EXPECT_EQ(tree->first_node_in_group("family_kid_system"), &sys());
    // A fresh game has a bond and no "met" flag; the flag is looked for below, once the kid has
    // come.
    EXPECT_EQ(game().extra()["family"], Json({{"bond", 0.0}}));
    // 19.8 s is just short of the arrival and 0.3 s more makes 20.1 s, so the two checks close in
    // on the 20 s from both sides.
    run_for(19.8);
    EXPECT_EQ(kid_in(*world), nullptr);
    run_for(0.3);
    Kid* kid = kid_in(*world);
    ASSERT_NE(kid, nullptr);
    EXPECT_EQ(kid->name(), "FamilyKid");
    EXPECT_EQ(kid->state, "enter");
    const vec3 at = kid->global_position();
    // Only x and z are measured against the door; the height has its own check on the next line.
    EXPECT_LT(glm::length(glm::vec2(at.x - Kid::DOOR.x, at.z - Kid::DOOR.z)), 0.3f);
    EXPECT_NEAR(at.y, 0.8f, 0.05f) << "it steps out on the deck";
    EXPECT_TRUE(game().extra()["family"]["met"].get<bool>());
    // It walks to its spot in the yard, ball in hand.
    run_for(9.0);
    EXPECT_EQ(kid->state, "idle");
    EXPECT_LT(glm::length(kid->global_position() - Kid::HOME), 0.3f);
    ASSERT_TRUE(kid->ball);
    EXPECT_EQ(kid->ball->held_by.get(), kid);
    // The ball is compared with the hand node rather than the kid, so it must have followed the
    // hand through the whole walk.
    EXPECT_LT(glm::length(kid->ball->global_position() - kid->hand->global_position()), 0.01f);
}

TEST_F(FamilyKidTest, AReloadNeverBringsTheKidOfTheSceneBefore) {
    start();
    run_for(10.0);
    tree->change_scene_to(std::make_unique<Backyard>());
    // The step lets the scene change take effect; `world` is then pointed at the new yard, because
    // kid_in searches whichever world it is given.
    tree->step();
    world = dynamic_cast<Backyard*>(tree->current_scene());
    ASSERT_NE(world, nullptr);
    // The old scene's 20 s have passed: its timer went with its system.
    run_for(10.5);
    // 10 s in the old scene and 10.5 s in this one make 20.5 s, so a timer that outlived its scene
    // would have brought a kid by now.
    EXPECT_EQ(kid_in(*world), nullptr);
    run_for(10.0);
    EXPECT_NE(kid_in(*world), nullptr) << "the new scene's own kid, 20 s after its start";
}

TEST_F(FamilyKidTest, TheSavedBondIsRepairedOnEveryRead) {
    start();
    struct Case {
        const char* name;
        Json section;
        float bond;
    };
    const Case cases[] = {
        {"missing", Json(), 0.0f},
        {"not a record", Json("lots"), 0.0f},
        {"a text", Json{{"bond", "55"}}, 0.0f},
        {"a flag", Json{{"bond", true}}, 0.0f},
        {"above the cap", Json{{"bond", 150}}, 100.0f},
        {"below zero", Json{{"bond", -5.5}}, 0.0f},
        {"fine", Json{{"bond", 42.5}, {"met", true}}, 42.5f},
    };
    // A null section stands for a save with no "family" key at all, so the key is erased instead
    // of being set to null. Text and flags count as no bond, even "55", while numbers out of range
    // are clamped: 150 reads as 100 and -5.5 as 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.section.is_null())
            game().extra().erase("family");
        else
            game().extra()["family"] = c.section;
        EXPECT_FLOAT_EQ(sys().bond(), c.bond);
        // The static reader works on the raw extra data and must agree with the system's own
        // bond().
        EXPECT_FLOAT_EQ(FamilyKidSystem::bond_of(game().extra()), c.bond);
    }
    // Writes make the section a record and stay within 0..100.
    game().extra()["family"] = "lots";
    sys().set_bond(250.0f);
    EXPECT_EQ(game().extra()["family"], Json({{"bond", 100.0}}));
    sys().set_bond(-3.0f);
    EXPECT_FLOAT_EQ(sys().bond(), 0.0f);
}

TEST_F(FamilyKidTest, CrossingALevelUnlocksOnceAnnouncesLaterAndSaves) {
    start();
    // 28 lies just under the first level, so the 5 added below give 33 and cross 30.
    sys().set_bond(28.0f);
    // With `true` the kid stands idle at once, which spares the tests the 20 s wait and the walk
    // from the door.
    Kid* kid = sys().spawn(true);
    ASSERT_NE(kid, nullptr);
    EXPECT_EQ(sys().spawn(), kid) << "one kid";
    sys().add_bond(5.0f);
    EXPECT_EQ(events["bond_unlock"], 1);
    // No frame has run since add_bond, so the save must have been written inside that call.
    EXPECT_FLOAT_EQ(float(save_json()["extra"]["family"]["bond"].get<double>()), 33.0f);
    // The unlock event comes at once but the words wait: still unsaid at 1.7 s, showing at 1.9 s.
    run_for(1.7);
    EXPECT_NE(said(*kid), "I got my rope toy! Wanna play tug?");
    run_for(0.2);
    EXPECT_EQ(said(*kid), "I got my rope toy! Wanna play tug?");
    sys().add_bond(5.0f);  // no level crossed
    // From 38 this jumps past 60 and stops at the cap of 100. It adds a single unlock, and more
    // bond at the cap adds none.
    sys().add_bond(500.0f);
    EXPECT_EQ(events["bond_unlock"], 2) << "60 crossed";
    EXPECT_FLOAT_EQ(sys().bond(), 100.0f);
    sys().add_bond(10.0f);
    EXPECT_EQ(events["bond_unlock"], 2);
}

TEST_F(FamilyKidTest, AWagStartsFetchAndTheBallCarriedBackPays) {
    start();
    sys().set_bond(10.0f);
    Kid* kid = sys().spawn(true);
    ASSERT_NE(kid, nullptr);
    EXPECT_EQ(kid->state, "idle");
    before_kid(*kid, 1.2f);
    // Standing close makes the pet wag and the kid ask, but starts no game: petted_by_kid is still
    // 1 after the direct on_wag call below.
    run_for(0.3);
    EXPECT_GE(pet->wag_amount, 0.85f) << "a pet close by wags";
    EXPECT_EQ(said(*kid), "Wanna play?");

    kid->on_wag(*pet);
    EXPECT_EQ(events["petted_by_kid"], 1);
    // The petting itself pays 3, so 10 becomes 13 before any ball is thrown.
    EXPECT_FLOAT_EQ(sys().bond(), 13.0f);
    EXPECT_EQ(said(*kid), "Aww, good dog!");
    kid->on_wag(*pet);  // busy now: nothing
    EXPECT_EQ(events["petted_by_kid"], 1);
    run_for(1.0);
    EXPECT_EQ(kid->state, "await_return");
    EXPECT_EQ(events["kid_threw"], 1);
    Prop* ball = kid->ball.get();
    ASSERT_NE(ball, nullptr);
    EXPECT_FALSE(ball->held_by);
    EXPECT_GT(glm::length(ball->linear_velocity()), 2.0f) << "in flight";
    // The kid's ball in its hand is no bite target; in flight it is.
    run_for(0.5);
    // Taken before the return, so the check below sees only what the return pays.
    const int bones = game().bones;
    ASSERT_TRUE(bite().grab(*ball));
    // Bringing the ball within reach is all the pet has to do; the kid takes it from the mouth
    // without a drop.
    before_kid(*kid, 1.0f);
    run_for(0.2);
    EXPECT_EQ(events["fetch_return"], 1);
    EXPECT_EQ(game().bones, bones + 1);
    // The return adds 5 to the 13 from the petting. The ball then changes holder on both sides:
    // the kid has it and the mouth is empty.
    EXPECT_FLOAT_EQ(sys().bond(), 18.0f);
    EXPECT_EQ(ball->held_by.get(), kid);
    EXPECT_FALSE(bite().held);
    EXPECT_EQ(said(*kid), "Good dog! Again!");
    EXPECT_EQ(kid->state, "idle");
    EXPECT_EQ(kid->game, "fetch") << "fetch alone below 30";
}

TEST_F(FamilyKidTest, AFetchThatNeverComesBackEndsAfterALimit) {
    start();
    Kid* kid = sys().spawn(true);
    ASSERT_NE(kid, nullptr);
    before_kid(*kid, 1.2f);
    kid->on_wag(*pet);
    // Long enough for the throw, so the ball is out of the kid's hand when the pet grabs it.
    run_for(1.5);
    Prop* ball = kid->ball.get();
    ASSERT_NE(ball, nullptr);
    // The pet keeps the ball far away.
    ASSERT_TRUE(bite().grab(*ball));
    pet->set_global_position({8.0f, 0.3f, -6.0f});
    // About 20 s without a return turn the wait into the kid's own chase. The ball stays in the
    // pet's mouth, so after as long again the kid gives up.
    run_for(20.0);
    EXPECT_EQ(kid->state, "fetch_ball");
    run_for(20.5);
    EXPECT_EQ(kid->state, "idle") << "the kid gave up";
    ASSERT_TRUE(kid->ball);
    // Giving up gets the kid a new ball, so the next game can start while the old one stays in the
    // pet's mouth.
    EXPECT_NE(kid->ball.get(), ball);
    EXPECT_EQ(kid->ball->held_by.get(), kid);
    EXPECT_EQ(bite().held.get(), ball) << "the pet keeps its prize";
    EXPECT_EQ(events["fetch_return"], 0);

    // A ball left lying is fetched by the kid itself.
    kid->on_wag(*pet);
    // The pet still stands far off with the first ball in its mouth, so nobody disturbs the second
    // one. The kid waits as before, then has 12 s to reach the ball and bring it home.
    run_for(21.0);
    EXPECT_EQ(kid->state, "fetch_ball");
    run_for(12.0);
    EXPECT_EQ(kid->state, "idle");
    EXPECT_EQ(kid->ball->held_by.get(), kid);
}

TEST_F(FamilyKidTest, GamesOnOfferFollowTheBond) {
    struct Case {
        float bond;
        const char* from;
        const char* next;
    };
    // 29.9 and 30 pin the level that adds tug; at 65 the round is fetch, tug, hide and back to
    // fetch. A game the bond does not allow, such as hide at 40 or tug at 10, leads back to fetch.
    const Case cases[] = {
        {10, "fetch", "fetch"}, {29.9f, "fetch", "fetch"}, {30, "fetch", "tug"},
        {40, "tug", "fetch"},   {65, "fetch", "tug"},      {65, "tug", "hide"},
        {65, "hide", "fetch"},  {40, "hide", "fetch"},     {10, "tug", "fetch"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Kid::next_game(c.from, c.bond), c.next) << c.bond << " " << c.from;
}

TEST_F(FamilyKidTest, TugWithTheRopeToyWhenTheBondAllowsIt) {
    start();
    sys().set_bond(40.0f);
    Kid* kid = sys().spawn(true);
    ASSERT_NE(kid, nullptr);
    before_kid(*kid, 1.0f);
    EXPECT_EQ(kid->offer_hint(), "Wag to play!");
    // A null item means there is nothing to take into the mouth, yet the call has an effect: the
    // kid giggles.
    EXPECT_EQ(kid->offer_item(*pet), nullptr);
    EXPECT_EQ(said(*kid), "Hee hee, that tickles!");
    // A fetch later the game is tug, with the rope toy in hand.
    kid->game = "fetch";
    kid->on_wag(*pet);
    run_for(1.2);
    ASSERT_TRUE(bite().grab(*kid->ball));
    before_kid(*kid, 1.0f);
    run_for(0.2);
    // 40 and 3 for the petting and 5 for the return make 48: enough for tug, too little for hide
    // and seek.
    EXPECT_EQ(kid->game, "tug");
    ASSERT_TRUE(kid->rope);
    EXPECT_EQ(kid->rope->item_id, "rope_toy");
    EXPECT_EQ(kid->rope->held_by.get(), kid);
    EXPECT_EQ(kid->offer_hint(), "[LMB / X] Tug the rope!");
    bite().drop();
    run_for(0.5);

    // A bite on the kid starts the tug; nothing is carried.
    pet->set_rotation({0, 0, 0});
    EXPECT_EQ(bite().candidate(), kid);
    // False although the bite worked: the result tells whether something is now carried, and a tug
    // carries nothing.
    EXPECT_FALSE(bite().try_bite());
    EXPECT_EQ(kid->state, "tug");
    EXPECT_EQ(said(*kid), "Tuuug! Hee hee!");
    // Read once the tug is under way, so the 4 added below are the tug's pay alone.
    const float bond = sys().bond();
    run_for(2.5);
    EXPECT_EQ(events["kid_tug"], 1);
    EXPECT_FLOAT_EQ(sys().bond(), bond + 4.0f);
    // The bond is now 52, still under 60, so the game after tug is fetch and not hide.
    EXPECT_EQ(kid->game, "fetch");
    EXPECT_FALSE(kid->rope) << "the rope toy is put away";
}

TEST_F(FamilyKidTest, HideAndSeekFoundBySniffingOrComingHomeAlone) {
    start();
    sys().set_bond(70.0f);
    Kid* kid = sys().spawn(true);
    ASSERT_NE(kid, nullptr);
    // Both rounds use the same kid and the same event counts, so the second starts with kid_found
    // at 1 and must leave it there.
    for (bool find : {true, false}) {
        SCOPED_TRACE(find ? "found" : "not found");
        // Game and state are set by hand, so the round need not be reached by playing fetch and
        // tug first.
        kid->game = "hide";
        kid->state = "idle";
        pet->set_global_position(Kid::HOME + vec3(0, 0.3f, 1.2f));
        kid->on_wag(*pet);
        EXPECT_EQ(said(*kid), "Close your eyes! 1... 2... 3...");
        run_for(1.6);
        EXPECT_EQ(kid->state, "hide_go");
        EXPECT_TRUE(kid->is_in_group("sniffable"));
        // Time enough to run to a hiding place. Which one is left open, so the loop below accepts
        // each of HIDE_SPOTS, measured on the ground without height.
        run_for(6.0);
        ASSERT_EQ(kid->state, "hiding");
        bool at_a_spot = false;
        for (vec3 s : Kid::HIDE_SPOTS)
            at_a_spot |= glm::length(vec3(s.x, 0, s.z) - vec3(kid->global_position().x, 0,
                                                              kid->global_position().z)) < 0.3f;
        EXPECT_TRUE(at_a_spot);
        // Sniffing lights it up in pink.
        kid->set_sniff_highlight(true);
        auto* mesh = dynamic_cast<engine::MeshInstance3D*>(kid->visual->child(0));
        ASSERT_NE(mesh, nullptr);
        EXPECT_NE(mesh->material_overlay(), nullptr);
        const int bones = game().bones;
        const float bond = sys().bond();
        if (find) {
            // One metre away is near enough to be found; no bite or wag is needed.
            pet->set_global_position(kid->global_position() + vec3(1.0f, 0.3f, 0));
            run_for(0.1);
            EXPECT_EQ(events["kid_found"], 1);
            EXPECT_EQ(game().bones, bones + 2);
            // 70 and 3 for the wag give 73, and the find makes it 79. The min repeats the cap for
            // a higher starting bond.
            EXPECT_FLOAT_EQ(sys().bond(), std::min(bond + 6.0f, 100.0f));
            EXPECT_EQ(said(*kid), "You found me! Good dog!");
        } else {
            pet->set_global_position({0, 0.3f, 0});
            EXPECT_GT(kid->_hide_t, 54.0f) << "a minute to be found";
            // Runs to 0.3 s before the time is up, where the kid must still be hiding; the 0.5 s
            // after that take it past the end.
            run_for(kid->_hide_t - 0.3);
            EXPECT_EQ(kid->state, "hiding");
            run_for(0.5);
            EXPECT_EQ(said(*kid), "Peekaboo! Here I am!");
            EXPECT_EQ(events["kid_found"], 1);
        }
        EXPECT_EQ(kid->state, "come_home");
        EXPECT_FALSE(kid->is_in_group("sniffable"));
        // Leaving the hiding place must also take off the highlight set above, or the kid would
        // walk home glowing.
        EXPECT_EQ(mesh->material_overlay(), nullptr);
        run_for(12.0);
        EXPECT_EQ(kid->state, "idle");
        EXPECT_EQ(kid->game, "fetch");
    }
}

TEST_F(FamilyKidTest, LaughsAtSlapstickCloseByOnceInFiveSeconds) {
    start();
    Kid* kid = sys().spawn(true);
    ASSERT_NE(kid, nullptr);
    // 10 m is out of earshot and 8 m is within it. No frame runs between moving the pet and the
    // event, so the kid measures the distance when the event arrives.
    pet->set_global_position(kid->global_position() + vec3(10.0f, 0.3f, 0));
    game().emit_event("zoomies");
    EXPECT_EQ(events["kid_laughed"], 0);
    pet->set_global_position(kid->global_position() + vec3(8.0f, 0.3f, 0));
    game().emit_event("zoomies");
    EXPECT_EQ(events["kid_laughed"], 1);
    EXPECT_EQ(said(*kid), "Zoom zoom! Ha ha!");
    EXPECT_FLOAT_EQ(sys().bond(), 1.0f);
    // Slapstick too, but it falls within the five seconds after the first laugh and is dropped; it
    // is not saved up for later.
    game().emit_event("splash");
    EXPECT_EQ(events["kid_laughed"], 1);
    run_for(5.1);
    game().emit_event("play_dead");
    EXPECT_EQ(events["kid_laughed"], 2);
    EXPECT_EQ(said(*kid), "Ha ha! So silly!");
    game().emit_event("bark");  // no slapstick
    EXPECT_EQ(events["kid_laughed"], 2);
}

TEST_F(FamilyKidTest, APetWordComesFromTheSpeciesTranslatedInLowerCase) {
    // The language is an argument, so it is in place before the world is built. With no pet to
    // ask, the word is a general "friend" in the same language.
    start({"--lang=pt_BR"});
    EXPECT_EQ(Kid::pet_name(pet), "cachorro");
    EXPECT_EQ(Kid::pet_name(nullptr), "amigo");
}
