/*
 * Plays pounces from charge to landing, by scripted button events or by calling pounce() with a
 * strength, stepping the scene tree at 60 physics frames a second. The tests then read the pet's
 * motion and bubble, the listeners standing around and the game events kept in `raised`. A flight
 * moves on only when the tree steps, so it matters where a check stands among the steps.
 */
#include "game/components/pounce.h"

#include "engine/core/math.h"
#include "game/components/mouth_carry.h"
#include "game/components/verb_fixture.h"
#include "game/world/prop.h"

using namespace verb_test;
using engine::ScriptedInput;

namespace {

struct PounceTest : VerbFixture {
    Pounce* pounce_of(PetPawn* pet) {
        auto* p = pet->get_component_as<Pounce>("pounce");
        EXPECT_NE(p, nullptr);
        return p;
    }
    /// Steps until the pounce has landed (at most `seconds`); whether it did.
    bool until_landed(Pounce* p, double seconds = 3.0) {
        // Gives up after 180 steps by default, so a flight that never ends fails the caller's
        // assertion instead of hanging. It also returns true at once if no flight began, so
        // callers check take-off, distance or hits as well.
        for (int f = 0; f < int(seconds * 60) && p->flying(); ++f) tree->step();
        return !p->flying();
    }
};

}  // namespace

TEST_F(PounceTest, HoldingTheButtonChargesALeapThatLandsWithAThump) {
    auto E = [](bool down) { return ScriptedInput::key_event(engine::Key::E, down); };
    auto Y2 = [](bool down) { return ScriptedInput::button_event(engine::JoyButton::Y, down, 1); };
    struct Case {
        const char* who;
        int index;
        engine::InputEvent press, release;
        int frames;
        float strength;
        const char* says;
    };
    // Released on the frame after the last one held: 0.12 s of tap, then 0.9 s to full.
    const Case cases[] = {
        {"player 1 taps E", 0, E(true), E(false), 3, 0.0f, "pounce!"},
        {"player 1 holds E", 0, E(true), E(false), 33, (34 / 60.0f - 0.12f) / 0.9f, "pounce!"},
        {"player 2 holds Y on pad 2", 1, Y2(true), Y2(false), 70, 1.0f, "SUPER POUNCE!"},
    };
    // Strength counts the release frame too: 33 held frames make 34 / 60 = 0.567 s, less 0.12 s of
    // tap is 0.447 s, and over 0.9 s that gives about 0.50. Three frames stay inside the tap and
    // give 0; 70 frames go past 1.02 s and are clamped to 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        RecordingPet* pet = dog({float(c.index) * 40.0f, 0.2f, 0}, c.index);
        Pounce* pounce = pounce_of(pet);
        const vec3 start = pet->global_position();
        input->push(c.press);
        tree->step(c.frames);
        EXPECT_NEAR(pet->charge_pose, pounce->charge_ratio(), 1e-6);
        EXPECT_NEAR(pounce->charge_ratio(),
                    std::clamp((c.frames / 60.0f - 0.12f) / 0.9f, 0.0f, 1.0f), 1e-4);
        input->push(c.release);
        tree->step();

        // Launched forward and up by the strength; the crouch is over.
        ASSERT_TRUE(pounce->flying());
        EXPECT_EQ(pet->charge_pose, 0.0f);
        EXPECT_EQ(bubble(pet), c.says);
        const float s = c.strength;
        // Read on the very step of the launch, before gravity has worn the upward speed down. At
        // strength 0.50 this is about 4.7 up and 8.2 forward.
        EXPECT_NEAR(pet->velocity.y, engine::math::lerp(3.0f, 6.5f, s), 0.02f);
        EXPECT_NEAR(glm::dot(pet->velocity, pet->forward()), engine::math::lerp(4.5f, 12.0f, s),
                    0.02f);
        EXPECT_EQ(pet->jumps_left(), 0);
        ASSERT_TRUE(until_landed(pounce));
        EXPECT_TRUE(pet->is_on_floor());
        EXPECT_GT(glm::length(pet->global_position() - start), 0.5f);
        // Removal is queued, so it takes a step to clear the pet away before the next case; the
        // first two cases spawn at the same spot.
        pet->queue_free();
        tree->step();
    }
}

TEST_F(PounceTest, LandingInABoxPileKnocksItAboutAndCountsTheHits) {
    // A first leap shows where a full pounce comes down.
    RecordingPet* pet = dog();
    const vec3 start = pet->global_position();
    Pounce* pounce = pounce_of(pet);
    pounce->pounce(1.0f);
    ASSERT_TRUE(until_landed(pounce));
    const vec3 landing = pet->global_position();
    EXPECT_GT(glm::length(landing - start), 4.0f);
    pet->set_global_position(start);
    // The second leap must repeat the first to come down on the boxes, so no speed may be left
    // over from the landing.
    pet->velocity = vec3(0.0f);
    settle(pet);

    // Boxes there, and who stands around.
    const vec3 strike = landing + pet->forward() * 0.4f;
    std::vector<engine::RigidBody3D*> pile;
    for (int i = 0; i < 4; ++i)
        pile.push_back(
            loose_box(strike + vec3(float(i % 2) * 1.2f - 0.6f, 0, float(i / 2) * 1.2f)));
    engine::RigidBody3D* frozen = loose_box(strike + vec3(0, 0, -1.0f));
    frozen->set_frozen(true);
    // One actor within reach and one beyond it pin the limit between roughly 2.5 and 4 m.
    auto* gardener = actor(strike + vec3(2.5f, 0, 0));
    auto* far_off = actor(strike + vec3(4.0f, 0, 0));
    RecordingPet* friend_pet = dog(strike + vec3(-1.5f, 0.2f, -0.5f), 1);
    tree->step(20);
    // The first leap may have raised events of its own; after clearing, a hit found below belongs
    // to the second.
    raised.clear();

    pounce->pounce(1.0f);
    ASSERT_TRUE(until_landed(pounce));
    const Json* hit = last("pounce_hit");
    ASSERT_NE(hit, nullptr);
    EXPECT_GE(hit->value("hits", 0), 3);
    int moving = 0;
    for (auto* box : pile) moving += glm::length(box->linear_velocity()) > 1.0f;
    EXPECT_GE(moving, 3);
    EXPECT_LT(glm::length(frozen->linear_velocity()), 1e-3f);
    EXPECT_EQ(gardener->pounces, 1);
    EXPECT_EQ(gardener->from, pet);
    EXPECT_EQ(far_off->pounces, 0);
    // A pet where it lands ends up in a dogpile.
    EXPECT_NE(friend_pet->get_component_as<PlayDeadHooks>("play_dead")->ragdoll(), nullptr);
    EXPECT_NE(last("dogpile"), nullptr);
}

TEST_F(PounceTest, AFlightEndsAtTheFirstBodyMetOrAfterTwoSecondsAtTheLatest) {
    // Into a tall crate in mid-air: it lands at the contact, before reaching the floor.
    RecordingPet* pet = dog();
    engine::RigidBody3D* crate =
        loose_box(pet->global_position() + pet->forward() * 4.0f, 200.0f, 3.0f);
    tree->step(20);
    Pounce* pounce = pounce_of(pet);
    pounce->pounce(1.0f);
    // Sixty steps are one second, well under the two second limit, so a timeout can't be what ends
    // this flight.
    for (int f = 0; f < 60 && pounce->flying(); ++f) tree->step();
    EXPECT_FALSE(pounce->flying());
    EXPECT_FALSE(pet->is_on_floor());
    crate->queue_free();
    pet->queue_free();
    tree->step();

    // Off a high ledge over nothing: it gives up flying after 2 s, still falling.
    ground({100, 99.5f, 0}, {1, 1, 1});
    RecordingPet* jumper = dog({100, 100.2f, 0}, 1);
    Pounce* leap = pounce_of(jumper);
    leap->pounce(1.0f);
    // Checks at step 118 and again at 122, which brackets the limit at step 120 with two frames to
    // spare on either side.
    tree->step(int(2.0 * 60) - 2);
    EXPECT_TRUE(leap->flying());
    tree->step(4);
    EXPECT_FALSE(leap->flying());
    EXPECT_FALSE(jumper->is_on_floor());
}

TEST_F(PounceTest, ALockCancelsTheChargeAndEndsAFlightWithoutALanding) {
    RecordingPet* pet = dog();
    Pounce* pounce = pounce_of(pet);
    input->press_key(engine::Key::E);
    // Half a second is past the 0.12 s tap, so there is a real charge for the lock to cancel.
    tree->step(30);
    pet->control_locked.hold("menu");
    tree->step();
    EXPECT_EQ(pet->charge_pose, 0.0f);
    input->release_key(engine::Key::E);
    tree->step();
    EXPECT_FALSE(pounce->flying());
    pet->control_locked.release("menu");

    // Locked in mid-flight: no landing, no thump, nothing knocked.
    loose_box(pet->global_position() + pet->forward() * 0.5f);
    loose_box(pet->global_position() + pet->forward() * 0.9f);
    loose_box(pet->global_position() + pet->forward() * 1.3f);
    pounce->pounce(0.5f);
    tree->step(5);
    pet->control_locked.hold("menu");
    tree->step();
    EXPECT_FALSE(pounce->flying());
    pet->control_locked.release("menu");
    tree->step(60);
    EXPECT_EQ(last("pounce_hit"), nullptr);
}

TEST_F(PounceTest, APounceDropsWhatTheMouthHolds) {
    RecordingPet* pet = dog();
    auto* bite = pet->get_component_as<Bite>("bite");
    Prop* stick =
        Prop::spawn(*world, "stick", pet->mouth->global_position() + pet->forward() * 0.3f);
    ASSERT_TRUE(bite->grab(*stick));
    pounce_of(pet)->pounce(0.3f);
    // No step in between: the mouth has to let go within pounce() itself, not on a later frame.
    EXPECT_FALSE(bite->is_carrying());
}
