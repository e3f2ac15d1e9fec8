// The pet's gear component on a plain ground: wearing and cycling, the booties' jump boost and
// bounce, the cape's glide, the hat's balls, the buttons, and the look on the body root.
#include <cmath>
#include <functional>

#include "engine/scene/node3d.h"
#include "game/components/extra/gear.h"
#include "game/components/verb_fixture.h"
#include "game/gear/gear_db.h"
#include "game/systems/gear_chests.h"
#include "game/world/prop.h"

using namespace verb_test;
namespace ej = engine::json;

namespace {

struct GearFixture : VerbFixture {
    void SetUp() override {
        VerbFixture::SetUp();
        GearChests::add_actions(*tree);
        game().toast.connect(
            [this](const std::string& text, engine::Color) { toasts.push_back(text); });
    }
    std::vector<std::string> toasts;

    static Gear* gear_of(PetPawn* pet) { return pet->get_component_as<Gear>("gear"); }
    static float jump(const PetPawn* pet) {
        return float(ej::num(pet->loco(), "jump_velocity", Gear::DEFAULT_JUMP));
    }
    static void own(std::initializer_list<const char*> ids) {
        for (const char* id : ids) GearDB::owned().push_back(id);
    }
    int balls() { return int(tree->nodes_in_group(Gear::BALL_GROUP).size()); }
    /// The speeds of a fall from `height` above the floor, one per physics frame.
    std::vector<float> fall(PetPawn* pet, float height, int frames) {
        pet->set_global_position({0.0f, height, 0.0f});
        pet->velocity = vec3(0.0f);
        std::vector<float> vy;
        for (int i = 0; i < frames; ++i) {
            tree->step();
            vy.push_back(pet->velocity.y);
        }
        return vy;
    }
};

}  // namespace

TEST_F(GearFixture, EveryPetGetsGearAndWearsOnePieceAtATime) {
    RecordingPet* pet = dog();
    Gear* gear = gear_of(pet);
    ASSERT_NE(gear, nullptr);
    EXPECT_EQ(gear->name(), "Gear");
    EXPECT_EQ(gear->equipped, "");
    EXPECT_EQ(GearDB::state()["equipped"], Json::object());

    gear->equip("cape_glider");
    EXPECT_EQ(gear->equipped, "cape_glider");
    EXPECT_EQ(ej::text(gear->cfg(), "name"), "Cape Glider");
    EXPECT_EQ(bubble(pet), "Cape Glider!");
    EXPECT_EQ(toasts.back(), "Cape Glider: Hold jump while falling to glide");
    EXPECT_EQ(GearDB::equipped_of(0), "cape_glider");  // written, not saved
    EXPECT_EQ(save_text(), "");

    // An id without a record wears nothing.
    gear->equip("jetpack");
    EXPECT_EQ(gear->equipped, "");
    EXPECT_TRUE(gear->cfg().empty());
    EXPECT_EQ(bubble(pet), "no gear");
    EXPECT_EQ(gear->_visual.get(), nullptr);
}

TEST_F(GearFixture, BootiesBoostTheJumpOnTopOfALifeStageAndGiveItBackExactly) {
    RecordingPet* pet = dog();
    Gear* gear = gear_of(pet);
    const float base = jump(pet);
    gear->equip("bounce_booties", false);
    EXPECT_FLOAT_EQ(jump(pet), base * 1.25f);
    gear->equip("bounce_booties", false);  // again: never boosted twice
    EXPECT_FLOAT_EQ(jump(pet), base * 1.25f);

    // A life stage rewrites the locomotion between suspend and resume.
    gear->suspend_loco();
    EXPECT_FLOAT_EQ(jump(pet), base);
    pet->loco()["jump_velocity"] = 8.0f;
    gear->resume_loco();
    EXPECT_FLOAT_EQ(jump(pet), 10.0f);

    gear->equip("cape_glider", false);
    EXPECT_FLOAT_EQ(jump(pet), 8.0f);
    EXPECT_EQ(gear->_orig_jump, -1.0f);

    // Leaving the pet takes the boost along.
    gear->equip("bounce_booties", false);
    std::unique_ptr<engine::Node> gone = pet->remove_child(gear);
    EXPECT_FLOAT_EQ(jump(pet), 8.0f);
}

TEST_F(GearFixture, TheCapeHoldsAFallAtItsGlideSpeedAndPushesForward) {
    RecordingPet* pet = dog();
    Gear* gear = gear_of(pet);
    gear->equip("cape_glider", false);

    // Held by a script: after every gear step the fall is back at the cap.
    gear->bot_glide = true;
    std::vector<float> vy = fall(pet, 8.0f, 40);
    for (size_t i = 20; i < vy.size(); ++i) EXPECT_FLOAT_EQ(vy[i], -2.0f) << i;
    EXPECT_TRUE(gear->gliding);
    EXPECT_GE(glm::dot(pet->velocity, pet->forward()), 3.0f - 1e-4f);
    EXPECT_EQ(events["glide"], 1);  // once per airborne stretch
    EXPECT_EQ(bubble(pet), "wheee!");

    // Let go: it falls freely again.
    gear->bot_glide = false;
    tree->step(10);
    EXPECT_FALSE(gear->gliding);
    EXPECT_LT(pet->velocity.y, -3.0f);

    // Landed and off again: the jump button holds it too; the lock stops it.
    settle(pet);
    input->press_key(engine::Key::Space);
    vy = fall(pet, 8.0f, 60);  // a double jump first, then the glide
    EXPECT_FLOAT_EQ(vy.back(), -2.0f);
    EXPECT_EQ(events["glide"], 2);
    pet->control_locked.hold("menu");
    tree->step(2);
    EXPECT_FALSE(gear->gliding);
    input->release_key(engine::Key::Space);
}

TEST_F(GearFixture, BootiesBounceOnlyOffHardLandings) {
    struct Case {
        float height;
        bool bounces;
    };
    for (Case c : {Case{3.0f, true}, Case{0.45f, false}}) {
        SCOPED_TRACE(c.height);
        RecordingPet* pet = dog({0, 0.2f, 0});
        Gear* gear = gear_of(pet);
        gear->equip("bounce_booties", false);
        const int before = events["boing_landing"];
        std::vector<float> vy = fall(pet, c.height, 60);
        auto up = std::find_if(vy.begin() + 1, vy.end(), [](float v) { return v > 0.5f; });
        EXPECT_EQ(up != vy.end(), c.bounces);
        EXPECT_EQ(events["boing_landing"] - before, c.bounces ? 1 : 0);
        if (up != vy.end()) {
            const float landing = *(up - 1);
            EXPECT_LT(landing, -4.0f);
            EXPECT_NEAR(*up, -landing * 0.7f, 1e-3f);
        }
        pet->queue_free();
        tree->step();
    }
}

TEST_F(GearFixture, TheHatKeepsAtMostItsCapOfBallsAndSparesAHeldOne) {
    RecordingPet* pet = dog();
    Gear* gear = gear_of(pet);
    gear->equip("ball_hat", false);
    Prop* first = gear->_launch_ball();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(gear->_launch_ball(), nullptr);  // cooling down
    EXPECT_EQ(events["ball_launched"], 1);
    EXPECT_EQ(first->item_id, "ball");
    EXPECT_GT(glm::dot(first->linear_velocity(), pet->forward()), 12.0f);

    // Something holds the oldest ball when it is pushed out: it stays in the yard.
    first->held_by = pet;
    engine::Ref<Prop> held(first);
    for (int i = 0; i < 9; ++i) {
        gear->_cool = 0.0f;
        ASSERT_NE(gear->_launch_ball(), nullptr);
        tree->step();
    }
    EXPECT_EQ(balls(), 8);
    EXPECT_EQ(events["ball_launched"], 10);
    ASSERT_TRUE(held);
    EXPECT_FALSE(held->is_in_group(Gear::BALL_GROUP));
    EXPECT_FALSE(held->is_queued_for_deletion());
}

TEST_F(GearFixture, ABallPassesThroughItsPetOnlyForItsOwnMoment) {
    RecordingPet* pet = dog();
    Gear* gear = gear_of(pet);
    gear->equip("ball_hat", false);

    // Ball A goes at once; B is launched 0.3 s later. A's restore must not touch B.
    Prop* a = gear->_launch_ball();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(pet->has_collision_exception_with(a));
    a->queue_free();
    tree->step(18);
    gear->_cool = 0.0f;
    engine::Ref<Prop> b(gear->_launch_ball());
    ASSERT_TRUE(b);
    tree->step(9);  // past A's 0.4 s
    EXPECT_TRUE(pet->has_collision_exception_with(b.get()));
    tree->step(18);  // past B's own
    EXPECT_FALSE(pet->has_collision_exception_with(b.get()));

    // Another holder's exception on the same ball outlives the hat's restore.
    gear->_cool = 0.0f;
    engine::Ref<Prop> c(gear->_launch_ball());
    pet->add_collision_exception_with(c.get());  // as a bite would
    tree->step(30);
    EXPECT_TRUE(pet->has_collision_exception_with(c.get()));
    pet->remove_collision_exception_with(c.get());
    EXPECT_FALSE(pet->has_collision_exception_with(c.get()));
}

TEST_F(GearFixture, ATapUsesAHoldCyclesAndAHoldNeverAlsoUses) {
    RecordingPet* pet = dog();
    Gear* gear = gear_of(pet);
    const auto G = key(engine::Key::G);

    hold(G, 3);
    EXPECT_EQ(bubble(pet), "no gear!");
    hold(G, 33);  // past 0.5 s with nothing owned
    EXPECT_EQ(bubble(pet), "no gear yet!");

    // Nothing, then the owned gear with a record, in the owned list's order, wrapping round.
    own({"bounce_booties", "jetpack", "cape_glider"});
    for (const char* want : {"bounce_booties", "cape_glider", ""}) {
        hold(G, 33);
        EXPECT_EQ(gear->equipped, want);
    }
    EXPECT_EQ(bubble(pet), "no gear");  // the last hold took gear off, and did not use
    hold(key(engine::Key::T), 2);
    EXPECT_EQ(gear->equipped, "bounce_booties");
    hold(G, 3);
    EXPECT_EQ(bubble(pet), "Jump higher and bounce off hard landings");

    // The hat's tap launches.
    gear->equip("ball_hat", false);
    hold(G, 3);
    EXPECT_EQ(events["ball_launched"], 1);

    // Locked or building, no press counts.
    pet->control_locked.hold("menu");
    hold(G, 33);
    hold(key(engine::Key::T), 2);
    pet->control_locked.release("menu");
    pet->build_mode = true;
    hold(G, 3);
    pet->build_mode = false;
    tree->step(30);
    EXPECT_EQ(gear->equipped, "ball_hat");
    EXPECT_EQ(events["ball_launched"], 1);
}

TEST_F(GearFixture, PlayerTwoCyclesByHoldingTheirPadButton) {
    RecordingPet* p2 = dog({2, 0.2f, 0}, 1);
    Gear* gear = gear_of(p2);
    own({"ball_hat"});
    EXPECT_TRUE(in().action_get_events("p2_gear_cycle").empty());
    hold(engine::ScriptedInput::button_event(engine::JoyButton::DpadRight, true, 1), 33);
    EXPECT_EQ(gear->equipped, "ball_hat");
    EXPECT_EQ(GearDB::equipped_of(1), "ball_hat");
    EXPECT_EQ(GearDB::equipped_of(0), "");
}

TEST_F(GearFixture, TheLookHangsUnderTheBodyRootAndScalesWithIt) {
    RecordingPet* pet = dog();
    Gear* gear = gear_of(pet);
    engine::Node3D* root = dynamic_cast<engine::Node3D*>(pet->visual->child(0));
    ASSERT_NE(root, nullptr);
    const engine::Transform3D full = root->transform();
    auto cape_height = [&] {
        auto* cape = gear->_visual ? gear->_visual->get_node_as<engine::Node3D>("Cape") : nullptr;
        return cape ? cape->global_position().y - pet->visual->global_position().y : -1.0f;
    };
    // The dog's legs 0.3 m and body 0.42 m: the cape sits 0.03 m over its back.
    gear->equip("cape_glider", false);
    ASSERT_TRUE(gear->_visual);
    EXPECT_EQ(gear->_visual->name(), "GearVisual");
    EXPECT_EQ(gear->_visual->parent(), root);
    EXPECT_NEAR(cape_height(), 0.75f, 1e-4f);

    // A puppy's body root at 0.6 (as a life stage scales it): the cape comes along, whether
    // it was worn before or put on after.
    auto scale_root = [&](float s) { root->set_transform({full.basis * s, full.origin * s}); };
    scale_root(0.6f);
    EXPECT_NEAR(cape_height(), 0.45f, 1e-4f);
    gear->equip("cape_glider", false);
    EXPECT_NEAR(cape_height(), 0.45f, 1e-4f);

    // Booties stand at the paws; the hat rides the head. One look at a time.
    gear->equip("bounce_booties", false);
    ASSERT_TRUE(gear->_visual);
    EXPECT_EQ(gear->_visual->child_count(), 4);
    auto* boot = dynamic_cast<engine::Node3D*>(gear->_visual->child(0));
    ASSERT_NE(boot, nullptr);
    const float paw = boot->global_position().y - pet->visual->global_position().y;
    EXPECT_NEAR(paw, 0.04f * 0.6f, 1e-3f);
    scale_root(1.0f);
    gear->equip("ball_hat", false);
    EXPECT_EQ(gear->_visual->parent(), pet->head.get());
    int looks = 0;
    std::function<void(engine::Node*)> count = [&](engine::Node* n) {
        if (n->name().starts_with("GearVisual")) ++looks;
        for (const auto& c : n->children()) count(c.get());
    };
    count(pet);
    EXPECT_EQ(looks, 1);
    gear->equip("", false);
    looks = 0;
    count(pet);
    EXPECT_EQ(looks, 0);
}

TEST_F(GearFixture, TheSavedChoiceIsWornAgainOnlyWhenOwnedAndKnown) {
    struct Case {
        const char* owned;
        const char* saved;
        const char* worn;
    };
    const Case cases[] = {
        {R"(["ball_hat"])", "ball_hat", "ball_hat"},
        {R"(["jetpack"])", "jetpack", ""},  // owned but no record
        {R"([])", "bounce_booties", ""},    // a record but not owned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        Json& state = GearDB::state();
        state["owned"] = Json::parse(c.owned);
        state["equipped"] = {{"0", c.saved}};
        RecordingPet* pet = spawn();
        EXPECT_EQ(gear_of(pet)->equipped, c.worn);
        EXPECT_EQ(bubble(pet), "");                  // no announcement
        EXPECT_EQ(GearDB::equipped_of(0), c.saved);  // the file keeps what it said
        pet->queue_free();
        tree->step();
    }
}
