// The gear chests in the yard: placed from the gear files, the two gear actions, a bite that
// opens a chest, and what a restart keeps.
#include <cmath>
#include <filesystem>

#include "engine/input/input_map.h"
#include "engine/scene/label3d.h"
#include "game/components/extra/gear.h"
#include "game/components/mouth_carry.h"
#include "game/gear/gear_chest.h"
#include "game/gear/gear_db.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/gear_chests.h"
#include "game/ui/prompts.h"
#include "game/world/world_fixture.h"

using namespace grivvy;
using glm::vec3;
namespace ej = engine::json;

namespace {

// Both lists gather signals over the fixture's whole life, so a test that starts the yard twice
// must clear them itself.
struct GearYard : WorldFixture {
    std::vector<std::string> raised, toasts;

    void start_yard(std::vector<std::string> args = {}) {
        // The signals are connected in the hook passed to start_world and not after it returns, so
        // that what is raised later in the start is recorded too.
        start_world(std::move(args), true, [this] {
            game().game_event.connect(
                [this](const std::string& name, const Json&) { raised.push_back(name); });
            game().toast.connect(
                [this](const std::string& text, engine::Color) { toasts.push_back(text); });
        });
    }
    /// Rebuilds the world on the services as they are now (a scene reload).
    void reload() {
        tree->change_scene_to(std::make_unique<Backyard>());
        tree->step();
        // The old scene is replaced during the step, so `world` must be fetched again; chest and
        // pet pointers taken before a reload no longer apply.
        world = dynamic_cast<Backyard*>(tree->current_scene());
    }
    GearChests* system() const {
        return dynamic_cast<GearChests*>(world->find_child("GearChests"));
    }
    // Gives null when the node is missing or of another type. The chest's node name is built from
    // the gear id, as in GearChest_ball_hat.
    GearChest* chest(const std::string& gear) const {
        return dynamic_cast<GearChest*>(world->find_child("GearChest_" + gear));
    }
    PetPawn* pet() const { return world->pawn.get(); }
    /// Player 1 just in front of the chest, facing it.
    void face(GearChest* c) {
        // Forward is the local -z axis, so this point lies 1.05 in front of the chest and slightly
        // above its base, however the chest is turned.
        const vec3 front = c->global_transform().xform({0.0f, 0.2f, -1.05f});
        pet()->set_global_position(front);
        const vec3 d = c->global_position() - front;
        // Yaw 0 looks along -z, hence both signs are turned: for d = (-1, 0, 0), atan2(1, 0) gives
        // 90 degrees, which faces -x.
        pet()->set_rotation({0.0f, std::atan2(-d.x, -d.z), 0.0f});
        pet()->velocity = vec3(0.0f);
        // The steps let the bite notice the new position before a test asks for its candidate.
        tree->step(2);
    }
    int count(const std::string& name) const {
        return int(std::count(raised.begin(), raised.end(), name));
    }
};

}  // namespace

TEST_F(GearYard, TheYardHasThreeClosedChestsFacingItsMiddle) {
    start_yard();
    GearChests* sys = system();
    ASSERT_NE(sys, nullptr);
    ASSERT_EQ(sys->chests.size(), 3u);
    for (const auto& ref : sys->chests) {
        GearChest* c = ref.get();
        ASSERT_NE(c, nullptr);
        SCOPED_TRACE(c->gear_id);
        EXPECT_EQ(c->name(), "GearChest_" + c->gear_id);
        EXPECT_EQ(c->parent(), world);
        EXPECT_FALSE(c->opened);
        EXPECT_EQ(c->label->text(), "? Gear Chest ?");
        EXPECT_EQ(c->offer_hint(), "[LMB / X] open chest");
        const vec3 at = c->global_position();
        // Leaves the height out and compares directions: a dot product above 0.999 allows about
        // 2.6 degrees of error.
        const vec3 to_middle = glm::normalize(vec3(-at.x, 0.0f, -at.z));
        EXPECT_GT(glm::dot(c->global_transform().forward(), to_middle), 0.999f);
    }
}

TEST_F(GearYard, OnlyChestsOfKnownGearArePlacedAndTheCentreLineKeepsItsFacing) {
    // Of the five entries three are placed: the unknown gear and the bare text are dropped, while
    // a missing position falls back to the origin.
    start_world({}, false, [this] {
        // A tiny pack: a chest for unknown gear, one that is no object, one without a place.
        game_file("data/packs/p/gear.json", R"({"gear": [{"id": "hat"}],
            "chests": [{"gear": "nope", "pos": [3, 0, 3]}, "hat", {"gear": "hat"},
                       {"gear": "hat", "pos": [0, 0, 6]}, {"gear": "hat", "pos": [2, 0]}]})");
    });
    GearChests* sys = system();
    ASSERT_NE(sys, nullptr);
    ASSERT_EQ(sys->chests.size(), 3u);
    // At the origin there is no direction towards the middle, so the rotation must stay at zero.
    EXPECT_EQ(sys->chests[0]->global_position(), vec3(0.0f));
    EXPECT_EQ(sys->chests[0]->rotation(), vec3(0.0f));
    EXPECT_NEAR(sys->chests[1]->rotation().y, 0.0f, 1e-6f);  // on +z: already faces the middle
    EXPECT_EQ(sys->chests[2]->global_position(), vec3(2.0f, 0.0f, 0.0f));  // a short pos pads
}

TEST_F(GearYard, TheGearActionsAreAddedOnceWithTheirButtons) {
    start_yard();
    auto& map = engine::InputMap::of(*tree);
    using engine::InputBinding;
    using engine::JoyButton;
    EXPECT_EQ(map.action_get_events("gear_use"),
              (std::vector<InputBinding>{InputBinding::key(engine::Key::G),
                                         InputBinding::joy_button(JoyButton::DpadRight, 0)}));
    EXPECT_EQ(map.action_get_events("gear_cycle"),
              std::vector<InputBinding>{InputBinding::key(engine::Key::T)});
    // Players 2 to 4 use pads 1 to 3 by default. Their cycle action exists without a button, so
    // asking for it finds an action with an empty list.
    for (int p = 2; p <= 4; ++p) {
        const std::string n = std::to_string(p);
        EXPECT_EQ(map.action_get_events("p" + n + "_gear_use"),
                  std::vector<InputBinding>{InputBinding::joy_button(JoyButton::DpadRight, p - 1)});
        EXPECT_TRUE(map.has_action("p" + n + "_gear_cycle"));
        EXPECT_TRUE(map.action_get_events("p" + n + "_gear_cycle").empty());
    }
    EXPECT_FLOAT_EQ(map.action_get_deadzone("gear_use"), 0.25f);
    // The prompts name each player's own button.
    EXPECT_EQ(Prompts::tag("gear_use", 0), "[G]");
    // Prompts count players from 0, so index 1 is the player whose actions start with "p2_".
    EXPECT_EQ(Prompts::button("gear_use", 1), "D-pad Right");
    EXPECT_EQ(Prompts::button("gear_cycle", 0), "T");

    // A pad that joined as player 2 keeps its binding over a scene reload.
    game().add_player(1, 5);
    reload();
    EXPECT_EQ(map.action_get_events("p2_gear_use"),
              std::vector<InputBinding>{InputBinding::joy_button(JoyButton::DpadRight, 5)});
    // Still two bindings: the reload must not add the key and the button a second time.
    EXPECT_EQ(map.action_get_events("gear_use").size(), 2u);
}

TEST_F(GearYard, ABiteOpensTheChestUnlocksItsGearAndPutsItOn) {
    start_yard();
    GearChest* c = chest("ball_hat");
    ASSERT_NE(c, nullptr);
    auto* bite = pet()->get_component_as<Bite>("bite");
    ASSERT_NE(bite, nullptr);
    face(c);
    // The bite must have picked the chest as its target; otherwise try_bite() below would test
    // something else.
    ASSERT_EQ(bite->candidate(), c);
    EXPECT_EQ(bite->context_hint(), "[LMB] open chest");

    EXPECT_FALSE(bite->try_bite());  // an offerer that hands over nothing
    EXPECT_TRUE(c->opened);
    EXPECT_EQ(c->label->text(), "(empty)");
    EXPECT_EQ(count("gear_found:ball_hat"), 1);
    // No save_game() is called here, so opening the chest must have written the file by itself.
    EXPECT_EQ(save_json()["extra"]["gear"]["owned"], Json::parse(R"(["ball_hat"])"));
    auto* gear = pet()->get_component_as<Gear>("gear");
    EXPECT_EQ(gear->equipped, "ball_hat");
    EXPECT_EQ(toasts.back(), "Ball Hat: Tap the gear button to launch a ball");
    EXPECT_EQ(bite->context_hint(), "");
    tree->step(20);  // the lid's tween
    EXPECT_NEAR(c->lid_hinge->rotation().x, glm::radians(110.0f), 1e-3f);

    // Bitten again: only "empty!", no event, no save.
    std::filesystem::remove(Game::save_path());
    bite->try_bite();
    EXPECT_EQ(pet()->bubble->text(), "empty!");
    EXPECT_EQ(count("gear_found:ball_hat"), 1);
    EXPECT_FALSE(std::filesystem::exists(Game::save_path()));
}

TEST_F(GearYard, AClosedChestOfGearOwnedMeanwhileStillCelebrates) {
    start_yard();
    GearChest* c = chest("cape_glider");
    ASSERT_NE(c, nullptr);
    // Called after the yard is built, so the chest is still closed although its gear is already
    // owned.
    GearDB::unlock_all();
    // Must follow unlock_all(), so that only a write made by offer_item() can bring the file back.
    std::filesystem::remove(Game::save_path());
    EXPECT_EQ(c->offer_item(*pet()), nullptr);
    EXPECT_EQ(count("gear_found:cape_glider"), 1);
    EXPECT_EQ(pet()->get_component_as<Gear>("gear")->equipped, "cape_glider");
    EXPECT_FALSE(std::filesystem::exists(Game::save_path()));  // nothing new to save
}

TEST_F(GearYard, FoundGearSurvivesARestart) {
    start_yard();
    // Calls the offer directly, so the pet need not stand in front of the chest.
    chest("bounce_booties")->offer_item(*pet());
    game().save_game();  // the next save, by anyone, carries what the pet wears

    tree.reset();
    // The fixture outlives the restart, so the event from the first run would spoil the count of 0
    // below.
    raised.clear();
    start_yard();
    GearChest* c = chest("bounce_booties");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->opened);
    EXPECT_EQ(c->label->text(), "(empty)");
    EXPECT_EQ(c->offer_hint(), "");
    EXPECT_NEAR(c->lid_hinge->rotation().x, glm::radians(110.0f), 1e-5f);  // open at once
    EXPECT_EQ(count("gear_found:bounce_booties"), 0);
    EXPECT_FALSE(chest("ball_hat")->opened);
    Gear* gear = pet()->get_component_as<Gear>("gear");
    EXPECT_EQ(gear->equipped, "bounce_booties");
    // The booties must work as well as be worn after loading: the base jump of 6.0 times 1.25
    // gives 7.5.
    EXPECT_NEAR(ej::num(pet()->loco(), "jump_velocity", 0.0), 6.0 * 1.25, 1e-4);
}

// The unknown id must come back out of the next save unchanged, while the pet wears nothing. The
// "equipped" map is keyed by the player's index as text.
TEST_F(GearYard, ASaveNamingUnknownGearLoadsKeepsItAndWearsNothing) {
    user_file("grivvy_save.json", R"({"version": 1, "bones": 3, "extra": {"gear":
        {"owned": ["jetpack", "ball_hat"], "equipped": {"0": "jetpack", "1": "ball_hat"}}}})");
    start_yard();
    Gear* gear = pet()->get_component_as<Gear>("gear");
    ASSERT_NE(gear, nullptr);
    EXPECT_EQ(gear->equipped, "");
    EXPECT_FALSE(gear->_visual);
    EXPECT_EQ(game().bones, 3);
    EXPECT_TRUE(chest("ball_hat")->opened);

    game().save_game();
    const Json saved = save_json()["extra"]["gear"];
    EXPECT_EQ(saved["owned"], Json::parse(R"(["jetpack", "ball_hat"])"));
    EXPECT_EQ(saved["equipped"]["0"], "jetpack");
    EXPECT_EQ(saved["equipped"]["1"], "ball_hat");

    // Cycling skips what has no record.
    gear->cycle();
    EXPECT_EQ(gear->equipped, "ball_hat");
    gear->cycle();
    EXPECT_EQ(gear->equipped, "");
}
