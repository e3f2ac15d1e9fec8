// Life stages on a tiny pack of the test's own: milestones by game event, the ceremony and its
// wait, the body scale and the multipliers (always from the species' values, also for fields
// the species leaves out), the gear's boost on top, the lock, followers, mastering, and the
// saved section read back repaired.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/scene/node3d.h"
#include "game/components/extra/life_stage.h"
#include "game/components/wag.h"
#include "game/core/core_fixture.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/gardener.h"
#include "game/world/speech_bubble.h"

using namespace grivvy;
namespace ej = engine::json;
using glm::vec3;

namespace {

// A species that names only some of its numbers, and has no dig.
constexpr const char* PUP = R"({"id": "pup", "display_name": "Pup",
  "verbs": ["bite", "wag", "play_dead", "jump"],
  "locomotion": {"walk_speed": 4.0},
  "mouth": {"carry_mass_max": 1.0},
  "needs": {"motives": {"tummy": {}, "play": {}}, "decay_per_min": {"play": 4.0}}})";

constexpr const char* STAGES = R"({
  "pup": {"stages": [
    {"id": "small", "scale": 0.5,
     "locomotion": {"walk_speed": 0.5, "jump_velocity": 0.5},
     "mouth": {"carry_mass_max": 0.5, "toss_speed": 2.0},
     "needs_decay": {"play": 0.5, "tummy": 2.0},
     "quirks": {"wag": {"chance": 1.0, "line": "wiggle!"}},
     "milestones": [{"id": "grab", "text": "Grab a thing", "event": "picked:"},
                    {"id": "hole", "text": "Dig a hole", "event": "dug", "verb": "dig"},
                    {"id": "yip", "event": "yip"}],
     "next_toast": "%s grew!", "line": "So big!"},
    {"id": "big", "milestones": [{"id": "run", "event": "run"}]},
    {"id": "old", "scale": 1.2, "locomotion": {"walk_speed": 0.8},
     "milestones": [{"id": "rest", "event": "rest"}], "done_toast": "Done, %s!"}]},
  "default": {"stages": [{"id": "small"}]}})";

/// A worn gear that boosts the jump by a quarter, taken off and put back around rewrites.
class BoostingGear : public engine::Node, public LocoBoost {
  public:
    BoostingGear() : engine::Node("Gear") {}
    void suspend_loco() override {
        if (!on_) return;
        loco()["jump_velocity"] = unboosted_;
        on_ = false;
    }
    void resume_loco() override {
        if (on_) return;
        unboosted_ = ej::num(loco(), "jump_velocity", 6.0);
        loco()["jump_velocity"] = unboosted_ * 1.25;
        on_ = true;
    }

  protected:
    void enter_tree() override { resume_loco(); }  // worn from the start

  private:
    Json& loco() { return dynamic_cast<PetPawn*>(parent())->loco(); }
    double unboosted_ = 0.0;
    bool on_ = false;
};

struct LifeStageTest : CoreFixture {
    engine::Node3D* world = nullptr;
    std::vector<std::pair<std::string, Json>> events;
    std::vector<std::string> toasts;

    void SetUp() override {
        CoreFixture::SetUp();
        base("species/pup.json", PUP);
        base("species/kit.json", R"({"id": "kit", "verbs": ["dig"]})");
        base("packs/life_stages/stages.json", STAGES);
    }
    void begin() {
        start();
        auto scene = std::make_unique<engine::Node3D>("World");
        world = scene.get();
        tree->change_scene_to(std::move(scene));
        tree->step();
        auto* ground = world->make_child<engine::StaticBody3D>("Ground");
        ground->set_position({0, -0.5f, 0});
        ground->make_child<engine::CollisionShape3D>(
            std::make_shared<engine::BoxShape3D>(vec3(100, 1, 100)));
        game().game_event.connect(
            [this](const std::string& name, const Json& data) { events.emplace_back(name, data); });
        game().toast.connect([this](const std::string& t, engine::Color) { toasts.push_back(t); });
    }
    /// A pet of player `index`, stepped once so its stage is applied; `before` runs after its
    /// setup, before it enters the world.
    PetPawn* spawn(int index = 0, const std::string& species = "pup",
                   const std::function<void(PetPawn&)>& before = {}) {
        auto pet = std::make_unique<PetPawn>();
        pet->setup(species, index);
        pet->set_position({float(index) * 2.0f, 0.2f, 0});
        if (before) before(*pet);
        PetPawn* p = world->add_child(std::move(pet));
        tree->step();
        return p;
    }
    static LifeStage& stage(PetPawn* pet) {
        return *pet->get_component_as<LifeStage>("life_stage");
    }
    static float scale(PetPawn* pet) {
        return dynamic_cast<engine::Node3D*>(pet->visual->child(0))->scale().x;
    }
    static double loco(PetPawn* pet, const char* k) { return ej::num(pet->loco(), k, -1.0); }
    static double mouth(PetPawn* pet, const char* k) {
        return ej::num(ej::object(pet->species(), "mouth"), k, -1.0);
    }
    static double decay(PetPawn* pet, const char* k) {
        return ej::num(ej::object(ej::object(pet->species(), "needs"), "decay_per_min"), k, -1.0);
    }
    int count(const std::string& name) const {
        return int(std::count_if(events.begin(), events.end(),
                                 [&](const auto& e) { return e.first == name; }));
    }
    Json saved() { return ej::object(game().extra(), LifeStage::SAVE_KEY); }
    void run_for(double seconds) { tree->step(int(seconds * 60.0 + 0.5)); }
};

TEST_F(LifeStageTest, MilestonesGrowThePetThroughACeremony) {
    begin();
    auto gardener = std::make_unique<Gardener>();
    gardener->setup({{5, 0, 5}, {6, 0, 5}});
    gardener->set_position({5, 0.1f, 5});
    Gardener* him = world->add_child(std::move(gardener));
    PetPawn* pet = spawn();
    LifeStage& ls = stage(pet);
    int progress = 0;
    ls.progress_changed.connect([&] { ++progress; });

    // The first stage: its multipliers act on the species' values, and on the game's own
    // value of a field the species leaves out (jump 6.0, toss 9.0, tummy decay 3.0).
    EXPECT_EQ(ls.current_stage_id(), "small");
    EXPECT_FLOAT_EQ(scale(pet), 0.5f);
    EXPECT_DOUBLE_EQ(loco(pet, "walk_speed"), 2.0);
    EXPECT_DOUBLE_EQ(loco(pet, "jump_velocity"), 3.0);
    EXPECT_DOUBLE_EQ(mouth(pet, "carry_mass_max"), 0.5);
    EXPECT_DOUBLE_EQ(mouth(pet, "toss_speed"), 18.0);
    EXPECT_DOUBLE_EQ(decay(pet, "play"), 2.0);
    EXPECT_DOUBLE_EQ(decay(pet, "tummy"), 6.0);
    pet->get_component_as<Wag>("wag")->wag();
    EXPECT_EQ(pet->bubble->text(), "wiggle!");

    // The dig milestone does not count for a pet without dig; one without text shows its id.
    std::vector<LifeStage::Milestone> open = ls.milestones();
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].text, "Grab a thing");
    EXPECT_EQ(open[1].text, "yip");

    // A milestone ending in ":" matches by prefix; each one saves; a repeat changes nothing.
    game().emit_event("picked:stick");
    EXPECT_TRUE(ls.milestones()[0].done);
    EXPECT_EQ(toasts.back(), "Milestone: Grab a thing!");
    EXPECT_EQ(saved(),
              (Json{{"version", 1}, {"stage", "small"}, {"milestones", Json::array({"grab"})}}));
    EXPECT_EQ(ej::dump_sorted(save_json()["extra"]["life_stage"]), ej::dump_sorted(saved()));
    game().emit_event("picked:ball");
    EXPECT_EQ(progress, 1);

    // The last one: the ceremony at once, the next stage 0.8 s later, applied on the next frame.
    game().emit_event("yip");
    ASSERT_EQ(count("life_stage_ceremony"), 1);
    EXPECT_EQ(events.back().second, (Json{{"from", "small"}}));
    EXPECT_TRUE(ls.ceremony_running);
    EXPECT_EQ(toasts.back(), "Pup grew!");
    EXPECT_EQ(him->bubble->text(), "So big!");
    game().emit_event("run");  // ignored during the ceremony
    run_for(0.7);
    EXPECT_EQ(ls.current_stage_id(), "small");
    run_for(0.15);
    EXPECT_EQ(ls.current_stage_id(), "big");
    EXPECT_EQ(count("life_stage:big"), 1);
    EXPECT_FALSE(ls.ceremony_running);
    EXPECT_EQ(ej::text(saved(), "stage"), "big");
    EXPECT_FALSE(ls.milestones()[0].done);
    tree->step();
    EXPECT_FLOAT_EQ(scale(pet), 1.0f);
    EXPECT_DOUBLE_EQ(loco(pet, "walk_speed"), 4.0);
    EXPECT_DOUBLE_EQ(loco(pet, "jump_velocity"), 6.0);
    EXPECT_DOUBLE_EQ(mouth(pet, "toss_speed"), 9.0);
    EXPECT_DOUBLE_EQ(decay(pet, "play"), 4.0);
    pet->get_component_as<Wag>("wag")->wag();
    EXPECT_EQ(pet->bubble->text(), "wag wag!");
}

TEST_F(LifeStageTest, StagesNeverCompoundAndTheGearBoostStaysOnTop) {
    begin();
    PetPawn* pet = spawn(0, "pup", [](PetPawn& p) {
        // Worn before the stage takes its bases, so it enters the tree first.
        auto* gear = p.make_child<BoostingGear>();
        p.move_child(gear, p.get_component("life_stage")->index());
    });
    LifeStage& ls = stage(pet);
    EXPECT_DOUBLE_EQ(loco(pet, "jump_velocity"), 6.0 * 0.5 * 1.25);
    for (int round = 0; round < 3; ++round) {
        ls.force_state("old", {});
        EXPECT_DOUBLE_EQ(loco(pet, "walk_speed"), 4.0 * 0.8);
        EXPECT_DOUBLE_EQ(loco(pet, "jump_velocity"), 6.0 * 1.25);
        EXPECT_FLOAT_EQ(scale(pet), 1.2f);
        ls.force_state("small", {"grab"});
        EXPECT_DOUBLE_EQ(loco(pet, "walk_speed"), 2.0);
        EXPECT_DOUBLE_EQ(loco(pet, "jump_velocity"), 6.0 * 0.5 * 1.25);
        EXPECT_FLOAT_EQ(scale(pet), 0.5f);
    }
    // An unknown stage id leaves the stage as it is.
    ls.force_state("huge", {});
    EXPECT_EQ(ls.current_stage_id(), "small");
    // A stage set with every milestone done is not left waiting: it moves on at once.
    ls.force_state("small", {"grab", "yip"});
    EXPECT_EQ(ls.current_stage_id(), "big");
    EXPECT_EQ(ej::text(saved(), "stage"), "big");
    EXPECT_FLOAT_EQ(scale(pet), 1.0f);
    EXPECT_EQ(count("life_stage_ceremony"), 0);
}

TEST_F(LifeStageTest, TheSavedSectionIsReadRepaired) {
    struct Case {
        const char* section;
        const char* stage;
        std::vector<std::string> done;
        bool saves = false;  // the repaired stage is written back
    };
    const std::vector<Case> cases = {
        {"5", "small", {}},
        {R"({"stage": 7, "milestones": ["grab"]})", "small", {"grab"}},
        {R"({"stage": "big", "milestones": "grab"})", "big", {}},
        {R"({"stage": "big", "milestones": ["grab", 3, null, {"id": "x"}]})", "big", {"grab"}},
        {R"({"stage": "gone", "milestones": []})", "small", {}},
        // Complete but not moved on (a quit during the ceremony): it moves on at once.
        {R"({"stage": "small", "milestones": ["grab", "yip"]})", "big", {"grab", "yip"}, true},
        {R"({"stage": "old", "milestones": ["rest"]})", "old", {"rest"}},
    };
    begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        const Json section = *ej::parse(c.section);
        game().extra()["life_stage"] = section;
        PetPawn* pet = spawn();
        EXPECT_EQ(stage(pet).current_stage_id(), c.stage);
        EXPECT_EQ(stage(pet).done.ids(), c.done);
        EXPECT_EQ(game().extra()["life_stage"] != section, c.saves);
        if (c.saves) {
            EXPECT_EQ(ej::text(save_json()["extra"]["life_stage"], "stage"), c.stage);
        }
        pet->queue_free();
        tree->step();
    }
}

TEST_F(LifeStageTest, ASaveWithABrokenSectionIsKeptAndStartsAtTheFirstStage) {
    const std::string text = R"({"version": 1, "bones": 9, "extra": {"life_stage": [1, 2]}})";
    user_file("grivvy_save.json", text);
    begin();
    PetPawn* pet = spawn();
    EXPECT_EQ(stage(pet).current_stage_id(), "small");
    EXPECT_EQ(game().bones, 9);
    EXPECT_EQ(save_text(), text);
}

TEST_F(LifeStageTest, ALockedPetGrowsWhenTheLockEndsAndOtherPetsFollow) {
    begin();
    PetPawn* one = spawn(0);
    PetPawn* two = spawn(1);
    EXPECT_FLOAT_EQ(scale(two), 0.5f);
    one->control_locked.hold("menu");
    for (const char* e : {"picked:stick", "yip"}) game().emit_event(e);
    run_for(1.0);
    EXPECT_EQ(stage(one).current_stage_id(), "big");
    EXPECT_FLOAT_EQ(scale(one), 0.5f);  // never rescaled while locked
    EXPECT_EQ(stage(two).current_stage_id(), "big");
    EXPECT_FLOAT_EQ(scale(two), 1.0f);
    EXPECT_EQ(count("life_stage_ceremony"), 1);  // player 1's only
    one->control_locked.release("menu");
    tree->step();
    EXPECT_FLOAT_EQ(scale(one), 1.0f);
    // Only player 1's pet hears the game's events.
    game().emit_event("run");
    EXPECT_EQ(count("life_stage_ceremony"), 2);
}

TEST_F(LifeStageTest, TheLastStageIsMasteredOnceAndKept) {
    begin();
    PetPawn* pet = spawn();
    stage(pet).force_state("old", {});
    game().emit_event("rest");
    ASSERT_EQ(count("life_stage_mastered"), 1);
    EXPECT_EQ(events.back().second, (Json{{"stage", "old"}}));
    EXPECT_EQ(toasts.back(), "Done, Pup!");
    game().emit_event("rest");
    run_for(1.0);
    EXPECT_EQ(count("life_stage_mastered"), 1);
    EXPECT_EQ(stage(pet).current_stage_id(), "old");
    EXPECT_TRUE(stage(pet).is_final_stage());
}

TEST_F(LifeStageTest, ACeremonyCutShortByThePetLeavingEndsOnTheNextStart) {
    begin();
    PetPawn* pet = spawn();
    for (const char* e : {"picked:stick", "yip"}) game().emit_event(e);
    run_for(0.3);
    pet->queue_free();
    run_for(1.0);
    EXPECT_EQ(count("life_stage:big"), 0);
    EXPECT_EQ(ej::text(saved(), "stage"), "small");
    // The next pet (a reload, a restart) picks up where the save left off.
    PetPawn* again = spawn();
    EXPECT_EQ(stage(again).current_stage_id(), "big");
    EXPECT_FLOAT_EQ(scale(again), 1.0f);
    EXPECT_EQ(ej::text(saved(), "stage"), "big");
}

TEST_F(LifeStageTest, WithoutStagesForTheSpeciesItDoesNothing) {
    struct Case {
        const char* file;
        const char* species;
    };
    begin();
    for (const Case& c : {Case{"{\"pup\": ", "pup"}, Case{R"({"pup": {"stages": 3}})", "pup"},
                          Case{R"({"other": {"stages": [{"id": "a", "scale": 0.5}]}})", "kit"}}) {
        SCOPED_TRACE(c.file);
        base("packs/life_stages/stages.json", c.file);
        PetPawn* pet = spawn(0, c.species);
        EXPECT_TRUE(stage(pet).stages.empty());
        EXPECT_FLOAT_EQ(scale(pet), 1.0f);
        EXPECT_DOUBLE_EQ(loco(pet, "walk_speed"), c.species == std::string("pup") ? 4.0 : -1.0);
        game().emit_event("picked:stick");
        game().emit_event("yip");
        run_for(1.0);
        EXPECT_TRUE(toasts.empty());
        EXPECT_EQ(count("life_stage_ceremony"), 0);
        EXPECT_FALSE(game().extra().contains("life_stage"));
        pet->queue_free();
        tree->step();
    }
    EXPECT_TRUE(console_has("[Registry] could not parse data/packs/life_stages/stages.json"));
}

}  // namespace
