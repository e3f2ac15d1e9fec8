// Autonomy in the real yard on the shipped data: left alone for 20 s player 1's pet goes off
// and plays by itself, and any input hands it back. Time is simulated, frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/scripted_input.h"
#include "engine/scene/label3d.h"
#include "game/components/autonomy.h"
#include "game/components/mouth_carry.h"
#include "game/components/needs.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/prop.h"
#include "game/world/squirrel.h"
#include "game/world/world_fixture.h"

using namespace grivvy;
namespace ej = engine::json;
using glm::vec3;

namespace {

constexpr const char* GOAL_LINE = "[Autonomy] idle -> goal: ";

struct AutonomyTest : WorldFixture {
    PetPawn* pet = nullptr;
    Autonomy* autonomy = nullptr;
    Needs* needs = nullptr;
    std::unique_ptr<engine::ScriptedInput> input;
    std::vector<std::string> events;

    void begin(std::vector<std::string> args = {}, std::function<void()> before = {}) {
        start_world(std::move(args), true, std::move(before));
        pet = world->pawn.get();
        ASSERT_NE(pet, nullptr);
        autonomy = pet->get_component_as<Autonomy>("autonomy");
        ASSERT_NE(autonomy, nullptr);
        needs = pet->get_component_as<Needs>("needs");
        input = std::make_unique<engine::ScriptedInput>(*tree);
        game().game_event.connect(
            [this](const std::string& name, const Json&) { events.push_back(name); });
        run_for(0.5);  // the pet lands
    }
    void TearDown() override {
        input.reset();
        WorldFixture::TearDown();
    }
    /// The goals picked so far, from the console.
    std::vector<std::string> goals() const {
        std::vector<std::string> out;
        for (const std::string& line : console)
            if (line.starts_with(GOAL_LINE))
                out.push_back(line.substr(std::string(GOAL_LINE).size()));
        return out;
    }
    std::string said() const { return pet->bubble->visible() ? pet->bubble->text() : ""; }
    int count(const std::string& name) const {
        return int(std::count(events.begin(), events.end(), name));
    }
    /// Leaves the pet only one thing to do besides wandering: no squirrel on the ground and no
    /// toys about, unless the test puts some back.
    void quiet_yard() {
        if (auto* squirrel = dynamic_cast<Squirrel*>(world->find_child("Squirrel")))
            squirrel->queue_free();
        for (const auto& child : world->children())
            if (auto* prop = dynamic_cast<Prop*>(child.get());
                prop &&
                (prop->item_id == "stick" || prop->item_id == "ball" || prop->item_id == "sock"))
                prop->queue_free();
        tree->step();
    }
    void all_needs(float level) {
        for (Needs::Motive& m : needs->motives) m.level = level;
    }
    /// Almost idle long enough: the next frames pick a goal.
    void nearly_idle() { autonomy->idle = Autonomy::IDLE_SECONDS - 0.05f; }
    void place(vec3 at, vec3 toward) {
        pet->set_global_position(at);
        pet->look_at({toward.x, at.y, toward.z});
        pet->velocity = vec3(0.0f);
    }
};

TEST_F(AutonomyTest, LeftAloneThePetPlaysByItselfAndAKeyTakesItBack) {
    begin();
    const vec3 start = pet->global_position();
    run_for(19.0);
    EXPECT_TRUE(goals().empty());
    EXPECT_LT(glm::length(pet->global_position() - start), 0.5f);

    // Past 20 s it picks something to do and sets off on its own.
    float moved = 0.0f;
    for (int f = 0; f < 6 * 60; ++f) {
        tree->step();
        moved = std::max(moved, glm::length(pet->global_position() - start));
    }
    ASSERT_FALSE(goals().empty());
    EXPECT_GT(moved, 2.0f) << goals().front();

    // A key press, any key, hands it back at once (caught while a goal runs: the yard is
    // random, and a goal may end as soon as it starts).
    for (int f = 0; f < 10 * 60 && autonomy->goal.empty(); ++f) {
        if (autonomy->idle < Autonomy::IDLE_SECONDS - 0.1f) nearly_idle();
        tree->step();
    }
    ASSERT_FALSE(autonomy->goal.empty());
    input->press_key(engine::Key::K);
    tree->step();
    EXPECT_TRUE(autonomy->goal.empty());
    EXPECT_EQ(pet->bot_input, glm::vec2(0.0f));
    EXPECT_FALSE(pet->bot_zoomies);
    EXPECT_EQ(said(), "!");
    input->release_key(engine::Key::K);

    // The next goal needs another 20 s.
    const size_t picked = goals().size();
    run_for(19.5);
    EXPECT_EQ(goals().size(), picked);
    EXPECT_EQ(pet->bot_input, glm::vec2(0.0f));
}

TEST_F(AutonomyTest, AHungryPetEatsAtTheBowlOnTheDeckWithoutPushingAtIt) {
    begin();
    quiet_yard();
    // From the lawn in front, and along the deck's edge from the east.
    for (vec3 from : {vec3(3.0f, 0.2f, -3.0f), vec3(9.0f, 0.2f, -7.5f)}) {
        SCOPED_TRACE(from.x);
        console.clear();
        events.clear();
        all_needs(90.0f);
        needs->set_level("tummy", 10.0f);
        place(from, {0.0f, 0.2f, 5.0f});
        nearly_idle();
        run_for(0.1);
        ASSERT_EQ(goals(), std::vector<std::string>{"bowl"});
        EXPECT_EQ(autonomy->target.get(), world->find_child("FoodBowl"));
        EXPECT_EQ(said(), "snack time?");
        // The bowls stand 0.8 m behind the deck's edge: the bite reaches over it.
        for (int f = 0; f < 8 * 60 && count("used:FoodBowl") == 0; ++f) tree->step();
        EXPECT_EQ(count("used:FoodBowl"), 1);
        EXPECT_GT(needs->level("tummy"), 40.0f);
        EXPECT_TRUE(autonomy->goal.empty());
        EXPECT_EQ(goals().size(), 1u);
        run_for(1.5);  // the bowl's cooldown
    }
}

TEST_F(AutonomyTest, ATiredPetNapsUntilItIsTouched) {
    begin();
    needs->set_level("snooze", 25.0f);
    nearly_idle();
    run_for(0.1);
    EXPECT_EQ(autonomy->goal, "nap");
    EXPECT_EQ(said(), "*snore*");
    EXPECT_TRUE(pet->control_locked);
    run_for(5.0);
    EXPECT_EQ(autonomy->goal, "nap");  // it keeps lying there

    // A push of the stick gets it up, and the count starts again from nothing.
    input->hold(engine::ScriptedInput::key_event(engine::Key::W, true), 30);
    tree->step();
    EXPECT_FALSE(pet->control_locked);
    EXPECT_TRUE(autonomy->goal.empty());
    EXPECT_LT(autonomy->idle, 1.0f);
    needs->set_level("snooze", 90.0f);
    run_for(19.0);
    EXPECT_TRUE(autonomy->goal.empty());
}

TEST_F(AutonomyTest, APetWithNeedsButNoPlayDeadGivesUpTheNapAndPlays) {
    begin({"--species=napper"}, [this] {
        Json napper = reg().get_species("dog");
        napper["id"] = "napper";
        Json verbs = Json::array();
        for (const Json& v : napper["verbs"])
            if (v != "play_dead") verbs.push_back(v);
        napper["verbs"] = verbs;
        reg().species.put("napper", napper);
    });
    ASSERT_EQ(pet->get_component("play_dead"), nullptr);
    needs->set_level("snooze", 10.0f);
    nearly_idle();
    run_for(1.0);
    ASSERT_EQ(goals().size(), 1u);
    EXPECT_NE(goals()[0], "nap");
    EXPECT_FALSE(autonomy->goal.empty());
    EXPECT_NE(said(), "*snore*");
}

TEST_F(AutonomyTest, ItFetchesAToyParadesWithItAndPicksAgainSoonAfter) {
    begin();
    quiet_yard();
    all_needs(90.0f);
    place({0.0f, 0.2f, 6.0f}, {0.0f, 0.2f, 0.0f});
    engine::Ref<Prop> stick(Prop::spawn(*world, "stick", {0.0f, 0.3f, 1.0f}, 0.0f));
    run_for(0.5);
    nearly_idle();
    run_for(0.1);
    ASSERT_EQ(goals(), std::vector<std::string>{"fetch"});
    EXPECT_EQ(said(), "ooh!");

    for (int f = 0; f < 8 * 60 && autonomy->goal == "fetch"; ++f) tree->step();
    ASSERT_EQ(autonomy->goal, "parade");
    EXPECT_EQ(said(), "mine!");
    auto* bite = pet->get_component_as<Bite>("bite");
    EXPECT_EQ(bite->held.get(), stick.get());
    EXPECT_LE(autonomy->act_time, Autonomy::PARADE_TIME);

    // The parade ends within 3 s, and the next pick comes 2 s after that: with its mouth full
    // the pet leaves the next stick alone.
    int frames = 0;
    for (; frames < 4 * 60 && autonomy->goal == "parade"; ++frames) tree->step();
    EXPECT_TRUE(autonomy->goal.empty());
    EXPECT_EQ(goals().size(), 1u);
    Prop::spawn(*world, "stick", pet->global_position() + vec3(2.0f, 0.1f, 0.0f), 0.0f);
    run_for(1.8);
    EXPECT_EQ(goals().size(), 1u);
    run_for(0.4);
    EXPECT_EQ(goals(), (std::vector<std::string>{"fetch", "wander"}));
    EXPECT_EQ(bite->held.get(), stick.get());
}

TEST_F(AutonomyTest, EveryKindOfInputKeepsThePetFromPlayingAlone) {
    using engine::ScriptedInput;
    struct Case {
        const char* what;
        engine::InputEvent event;
        bool counts;
    };
    auto motion = [](float px) {
        engine::InputEvent e;
        e.type = engine::InputType::MouseMotion;
        e.relative = {px, 0.0f};
        return e;
    };
    auto finger = [] {
        engine::InputEvent e;
        e.type = engine::InputType::Touch;
        e.pressed = true;
        return e;
    };
    const std::vector<Case> cases = {
        {"a held key", ScriptedInput::key_event(engine::Key::K, true), true},
        {"a held mouse button", ScriptedInput::mouse_event(engine::MouseButton::Middle, true),
         true},
        {"player 2's pad button", ScriptedInput::button_event(engine::JoyButton::Y, true, 1), true},
        {"the look stick", ScriptedInput::axis_event(engine::JoyAxis::RightX, 0.8f, 0), true},
        {"a finger on the screen", finger(), true},
        {"a mouse move of 5 px", motion(5.0f), true},
        {"a mouse move of 1 px", motion(1.0f), false},
    };
    begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nearly_idle();
        input->push(c.event);
        run_for(0.3);
        EXPECT_EQ(autonomy->goal.empty(), c.counts);
        // Let go of everything, and end what was picked.
        engine::InputEvent off = c.event;
        off.pressed = false;
        off.axis_value = 0.0f;
        if (c.event.type != engine::InputType::MouseMotion) input->push(off);
        input->push(ScriptedInput::key_event(engine::Key::K, true));
        tree->step();
        input->push(ScriptedInput::key_event(engine::Key::K, false));
        tree->step();
    }
}

TEST_F(AutonomyTest, BuildModeStopsAGoal) {
    begin();
    nearly_idle();
    run_for(0.1);
    ASSERT_FALSE(autonomy->goal.empty());
    pet->build_mode = true;
    tree->step();
    EXPECT_TRUE(autonomy->goal.empty());
    EXPECT_EQ(said(), "!");
}

TEST_F(AutonomyTest, InTheSelfCheckModeThePetNeverPlaysAlone) {
    begin({"--autotest", "--only=no_such_check"});
    EXPECT_FALSE(autonomy->enabled);
    run_for(25.0);
    EXPECT_TRUE(goals().empty());
    EXPECT_EQ(pet->bot_input, glm::vec2(0.0f));
}

}  // namespace
