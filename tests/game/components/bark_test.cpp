/*
 * Drives a pet's bark from both ends: through scripted right-button presses and frame steps, and
 * through direct calls to bark(strength). Results are read from the events gathered in raised, the
 * speech bubble, the velocities of nearby boxes and what listening actors recorded. Tests that
 * loop over cases share one world, so events are cleared or compared against a count taken
 * earlier, and pets are freed between rounds.
 */
#include "game/components/bark.h"

#include "game/components/mouth_carry.h"
#include "game/components/verb_fixture.h"
#include "game/world/prop.h"

using namespace verb_test;
using engine::MouseButton;
using engine::ScriptedInput;

namespace {

struct BarkTest : VerbFixture {
    Bark* bark_of(PetPawn* pet) {
        auto* bark = pet->get_component_as<Bark>("bark");
        EXPECT_NE(bark, nullptr);
        return bark;
    }
    static engine::InputEvent right_mouse() {
        return ScriptedInput::mouse_event(MouseButton::Right, true);
    }
    // Counts direct children of the world by name prefix, so Ring2 would count as well as Ring.
    // Each match adds a bool as 0 or 1.
    int rings() const {
        int n = 0;
        for (const auto& c : world->children()) n += c->name().starts_with("Ring");
        return n;
    }
};

}  // namespace

TEST_F(BarkTest, HoldingTheButtonChargesAndLettingGoBarksWithWhatItReached) {
    struct Case {
        int frames;  // held
        // Charge grows from 0.12 s to 1 s of holding, and the release frame counts too. 30 frames
        // give 31/60 = 0.517 s, so (0.517 - 0.12) / 0.88 = 0.45; 3 frames stay under 0.12 s and
        // give 0; 72 pass 1 s and cap at 1.
        float strength;
        const char* says;  // the dog's words
        bool big;
    };
    // Released on the frame after the last one held: a tap, half a second, over a second.
    for (Case c :
         {Case{3, 0.0f, "yip!", false}, Case{30, (31 / 60.0f - 0.12f) / 0.88f, "woof!", false},
          Case{72, 1.0f, "WOOF!!", true}}) {
        SCOPED_TRACE(c.frames);
        RecordingPet* pet = dog();
        Bark* bark = bark_of(pet);
        // Without this, the bark of the previous case would still be found by last() and fail the
        // check for silence while charging.
        raised.clear();
        input->push(right_mouse());
        tree->step(c.frames);
        // Charging crouches the pet by the charge, and makes no sound yet.
        EXPECT_NEAR(pet->charge_pose, bark->charge_ratio(), 1e-6);
        // Three frames are 0.05 s, still inside the 0.12 s that counts as a tap, so that case must
        // not crouch at all.
        EXPECT_EQ(pet->charge_pose > 0.0f, c.frames > 10);
        EXPECT_EQ(last("bark"), nullptr);
        // Rings of earlier cases may still be in the world, so only the difference counts.
        const int rings_before = rings();
        input->push(ScriptedInput::mouse_event(MouseButton::Right, false));
        tree->step();

        const Json* data = last("bark");
        ASSERT_NE(data, nullptr);
        EXPECT_NEAR(data->value("strength", -1.0f), c.strength, 1e-3);
        EXPECT_EQ(last("big_bark") != nullptr, c.big);
        EXPECT_EQ(bubble(pet), c.says);
        EXPECT_EQ(pet->charge_pose, 0.0f);
        EXPECT_EQ(bark->charge_ratio(), 0.0f);
        EXPECT_EQ(rings(), rings_before + 1);
        // The free is deferred, so a step must pass before the next case makes its pet and presses
        // the button again.
        pet->queue_free();
        tree->step();
    }
}

TEST_F(BarkTest, TheBarkBlowsLoosePropsAwayAndReachesActorsInEarshot) {
    struct Case {
        float strength, radius;
    };
    for (Case c : {Case{0.0f, 3.0f}, Case{1.0f, 9.0f}}) {
        SCOPED_TRACE(c.strength);
        RecordingPet* pet = dog();
        const vec3 mouth = pet->mouth->global_position();
        engine::RigidBody3D* near = loose_box(mouth + vec3(c.radius * 0.5f, 0, 0));
        // Just outside the push radius, at 3.4 m for the weak bark and 9.4 m for the full one.
        engine::RigidBody3D* far = loose_box(mouth + vec3(-c.radius - 0.4f, 0, 0));
        // Well within the radius, so only being frozen can keep it still.
        engine::RigidBody3D* held = loose_box(mouth + vec3(0, 0, c.radius * 0.5f));
        held->set_frozen(true);
        tree->step(20);  // the boxes settle
        // Settling lowers the box, so the distance for the falloff has to be measured after it and
        // before the push.
        const vec3 near_at = near->global_position();
        // Hearing reaches about 2 m past the push: with radius 3 the actor at 4.9 m hears and the
        // one at 5.1 m does not.
        auto* hears = actor(mouth + vec3(0, 0, -(c.radius + 1.9f)));
        auto* deaf = actor(mouth + vec3(0, 0, -(c.radius + 2.1f)));
        actor<Bystander>(mouth + vec3(1, 0, 0));  // answers nothing, holds up nobody

        // No step follows before the velocities are read, so gravity and contacts cannot alter
        // what the impulse gave.
        bark_of(pet)->bark(c.strength);
        // Pushed away and up, less the further; the far and the frozen ones stay.
        const vec3 v = near->linear_velocity();
        EXPECT_GT(v.x, 0.0f);
        EXPECT_GT(v.y, 0.0f);
        const float falloff = 1.0f - glm::length(near_at - mouth) / c.radius;
        // With 1 kg, impulse equals speed: about half the radius away, a full bark gives roughly 9
        // * 0.5 = 4.5 m/s.
        const float impulse = c.strength > 0.5f ? 9.0f : 0.4f;  // a 1 kg box
        EXPECT_NEAR(glm::length(v), impulse * falloff, 0.01f);
        EXPECT_LT(glm::length(far->linear_velocity()), 1e-3f);
        EXPECT_LT(glm::length(held->linear_velocity()), 1e-3f);
        ASSERT_EQ(hears->barks.size(), 1u);
        EXPECT_NEAR(hears->barks[0], c.strength, 1e-6);
        EXPECT_EQ(hears->from, pet);
        EXPECT_NEAR(glm::length(hears->bark_origin - mouth), 0.0f, 1e-4);
        EXPECT_TRUE(deaf->barks.empty());
        for (auto* n : std::initializer_list<engine::Node*>{pet, near, far, held, hears, deaf})
            n->queue_free();
        tree->step();
    }
}

TEST_F(BarkTest, AFullMouthMufflesTheBarkToAThirdOfItsStrength) {
    RecordingPet* pet = dog();
    auto* bite = pet->get_component_as<Bite>("bite");
    ASSERT_NE(bite, nullptr);
    Prop* stick =
        Prop::spawn(*world, "stick", pet->mouth->global_position() + pet->forward() * 0.3f);
    ASSERT_TRUE(bite->grab(*stick));
    const vec3 mouth = pet->mouth->global_position();
    auto* in_reach = loose_box(mouth + vec3(4.6f, 0, 0));  // radius lerp(3, 9, 0.3) = 4.8
    // An unmuffled bark would reach 9 m, so this box staying still proves that the radius shrinks
    // along with the strength.
    auto* out_of_reach = loose_box(mouth + vec3(-5.0f, 0, 0));
    tree->step(20);
    raised.clear();

    bark_of(pet)->bark(1.0f);
    EXPECT_EQ(bubble(pet), "mmf!");
    const Json* data = last("bark");
    ASSERT_NE(data, nullptr);
    EXPECT_NEAR(data->value("strength", -1.0f), 0.3f, 1e-5);
    // Full strength was asked for, yet the big bark depends on the muffled 0.3.
    EXPECT_EQ(last("big_bark"), nullptr);
    EXPECT_GT(glm::length(in_reach->linear_velocity()), 0.0f);
    EXPECT_LT(glm::length(out_of_reach->linear_velocity()), 1e-3f);
    EXPECT_TRUE(bite->is_carrying());
}

TEST_F(BarkTest, ALockOrBuildModeCancelsACharge) {
    for (bool build : {false, true}) {
        SCOPED_TRACE(build ? "build mode" : "locked");
        RecordingPet* pet = dog();
        raised.clear();
        input->push(right_mouse());
        tree->step(30);
        // Makes sure a charge was under way; otherwise the cancel below would pass without testing
        // anything.
        ASSERT_GT(pet->charge_pose, 0.0f);
        if (build)
            pet->build_mode = true;
        else
            pet->control_locked.hold("dig");
        tree->step();
        EXPECT_EQ(pet->charge_pose, 0.0f);
        // The button comes up while the lock or build mode still holds, and this release must not
        // fire the cancelled charge.
        input->push(ScriptedInput::mouse_event(MouseButton::Right, false));
        tree->step();
        pet->build_mode = false;
        pet->control_locked.release("dig");
        // A few more frames with control restored show that the old charge neither resumes nor
        // barks late.
        tree->step(5);
        EXPECT_EQ(last("bark"), nullptr);
        EXPECT_EQ(pet->charge_pose, 0.0f);
        pet->queue_free();
        tree->step();
    }
}

TEST_F(BarkTest, AFullBarkKnocksAnotherPetOverButNotTheBarker) {
    RecordingPet* barker = dog({0, 0.2f, 0}, 0);
    // Three metres away, well inside the 9 m of a full bark.
    RecordingPet* other = dog({0, 0.2f, -3}, 1);
    bark_of(barker)->bark(1.0f);
    auto* theirs = other->get_component_as<PlayDeadHooks>("play_dead");
    auto* mine = barker->get_component_as<PlayDeadHooks>("play_dead");
    ASSERT_NE(theirs, nullptr);
    // A ragdoll exists only while knocked over. No step has run, so bark() itself must have
    // started it.
    EXPECT_NE(theirs->ragdoll(), nullptr);
    EXPECT_EQ(mine->ragdoll(), nullptr);
    EXPECT_NE(last("big_bark"), nullptr);
}

TEST_F(BarkTest, EveryWordTheVerbsSayHasItsBrazilianTranslation) {
    const auto pt = I18n::catalog("pt_BR");
    const auto en = I18n::catalog("en");
    for (const char* text :
         {"!", "!!", "pounce!", "SUPER POUNCE!", "*flop*", "boing!", "wag wag!", "yip!", "mmf!"}) {
        EXPECT_TRUE(pt.contains(text)) << text;
        EXPECT_TRUE(en.contains(text)) << text;
    }
    // contains() would also accept an entry left in English, so one text is compared in full.
    EXPECT_EQ(pt.at("SUPER POUNCE!"), "SUPER BOTE!");
}
