/*
 * Drives pets through the fixture's simulated sticks, mouse and bot inputs, steps the tree, and
 * then reads the camera rig and the animated body parts. The camera tests follow one chain: input
 * changes cam_yaw and cam_pitch, the rig eases to a focus point above the pet, and the spring arm
 * holds the camera behind it. The rest covers limbs, mood, shaking, puffs and the speech bubble.
 * Times are counted in steps of 1/60 s, so changing the step length would upset the waits and
 * limits throughout.
 */
#include "engine/app/window.h"
#include "engine/physics/spring_arm_3d.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/label3d.h"
#include "pet_fixture.h"

using namespace pet_test;
using engine::JoyAxis;

namespace {

/// A window that is "open", for the mouse-look paths.
class FakeWindow : public engine::WindowBackend {
  public:
    // Written through set_mouse_captured() and read back by the test, so it shows whether the game
    // asked for the pointer.
    bool captured = false;
    glm::ivec2 window_size() const override { return {1280, 720}; }
    glm::ivec2 drawable_size() const override { return {1280, 720}; }
    void set_mouse_captured(bool on) override { captured = on; }
    bool mouse_captured() const override { return captured; }
    void set_emulate_touch_from_mouse(bool) override {}
    bool has_touch_screen() const override { return false; }
    std::vector<int> connected_pads() const override { return {}; }
};

// Finds the arm by its path under the rig, so renaming either node breaks the tests that use it.
engine::SpringArm3D* arm_of(PetPawn* pet) {
    return pet->cam_rig->get_node_as<engine::SpringArm3D>("Pitch/SpringArm");
}

engine::InputEvent mouse_motion(glm::vec2 rel) {
    engine::InputEvent e;
    e.type = engine::InputType::MouseMotion;
    e.relative = rel;
    return e;
}

}  // namespace

TEST_F(PetFixture, CameraRigFollowsThePetInWorldSpace) {
    PetPawn* pet = spawn("dog", 0, {2, 0.2f, 3});
    ASSERT_TRUE(pet->cam_rig && pet->camera);
    EXPECT_TRUE(pet->camera->is_current());
    EXPECT_FLOAT_EQ(pet->camera->fov(), 70.0f);
    EXPECT_FLOAT_EQ(arm_of(pet)->spring_length(), 5.0f);
    EXPECT_EQ(arm_of(pet)->collision_mask(), 1u);
    EXPECT_FLOAT_EQ(pet->cam_pitch, -0.32f);
    // Turning the pet does not turn the rig: it only takes cam_yaw.
    pet->set_rotation({0, 1.0f, 0});
    pet->cam_yaw = 0.4f;
    // A second of steps, so the rig's easing has closed the gap to within the 0.01 tolerance.
    tree->step(60);
    const vec3 focus = pet->global_position() + vec3(0, 0.6f, 0);
    EXPECT_NEAR(glm::length(pet->cam_rig->global_position() - focus), 0.0f, 0.01f);
    EXPECT_NEAR(pet->cam_rig->global_rotation().y, 0.4f, 1e-4);
    // The camera sits behind the rig, on the arm.
    const vec3 cam = pet->camera->global_position();
    EXPECT_NEAR(glm::length(cam - pet->cam_rig->global_position()), 5.0f, 0.05f);
    EXPECT_GT(cam.y, focus.y);  // the pitch looks down onto the pet
}

// Each direction is held for 2 s, long enough to run into the limit, where the pitch must rest
// exactly on the constant.
TEST_F(PetFixture, LookStickTurnsTheCameraAndThePitchStopsAtItsLimits) {
    PetPawn* pet = spawn("dog");
    input->move_axis(JoyAxis::RightY, -1.0f);  // look up
    tree->step(120);
    EXPECT_FLOAT_EQ(pet->cam_pitch, PetPawn::PITCH_MAX);
    input->move_axis(JoyAxis::RightY, 1.0f);  // look down
    tree->step(120);
    EXPECT_FLOAT_EQ(pet->cam_pitch, PetPawn::PITCH_MIN);
    input->move_axis(JoyAxis::RightY, 0.0f);
    input->move_axis(JoyAxis::RightX, 1.0f);  // look right: the yaw falls
    tree->step(30);
    EXPECT_LT(pet->cam_yaw, -1.0f);
    input->release_all();

    // Player 2's stick is its own joypad's copies: player 1's pad leaves it alone.
    PetPawn* p2 = spawn("dog", 1, {3, 0.2f, 0});
    input->move_axis(JoyAxis::RightY, -1.0f, 0);
    tree->step(30);
    // Still the starting pitch, so half a second of player 1's stick had no effect on player 2.
    EXPECT_FLOAT_EQ(p2->cam_pitch, -0.32f);
    input->move_axis(JoyAxis::RightY, 0.0f, 0);
    input->move_axis(JoyAxis::RightY, -1.0f, 1);
    tree->step(30);
    EXPECT_GT(p2->cam_pitch, 0.0f);
    input->release_all();
}

TEST_F(PetFixture, MouseLooksOnlyWhileCaptured) {
    FakeWindow backend;
    tree->server<engine::Window>().attach(&backend);
    PetPawn* pet = spawn("dog");
    PetPawn* p2 = spawn("dog", 1, {3, 0.2f, 0});
    input->push(mouse_motion({100, 0}));
    EXPECT_FLOAT_EQ(pet->cam_yaw, 0.0f);  // the pointer is free: no look
    // The click captures the pointer; until then motion is ignored, as the push before it shows.
    input->press_mouse(engine::MouseButton::Left);
    EXPECT_TRUE(backend.captured);
    input->push(mouse_motion({100, 50}));
    // 100 pixels across turn the yaw by -0.4, or 0.004 a pixel. 50 pixels down lower the pitch by
    // 0.15, or 0.003 a pixel.
    EXPECT_NEAR(pet->cam_yaw, -0.4f, 1e-5);
    EXPECT_NEAR(pet->cam_pitch, -0.32f - 0.15f, 1e-5);
    // At 0.003 a pixel this asks for 15 radians, so the clamp has to catch a single huge motion as
    // well.
    input->push(mouse_motion({0, 5000}));
    EXPECT_FLOAT_EQ(pet->cam_pitch, PetPawn::PITCH_MIN);
    EXPECT_FLOAT_EQ(p2->cam_yaw, 0.0f);  // the mouse is player 1's
    input->release_all();
    // The backend is a local that dies before the fixture's tree, so the window server must let go
    // of it first.
    tree->server<engine::Window>().attach(nullptr);
}

TEST_F(PetFixture, ZoomiesPullTheCameraBackAndWidenTheView) {
    PetPawn* pet = spawn("dog");
    settle(pet);
    pet->bot_zoomies = true;
    pet->bot_input = {0, -1};
    // 4 s, enough for both speed and easing to settle: the arm goes from 5 to 6.5 and the view
    // from 70 to 82 degrees.
    tree->step(240);
    EXPECT_NEAR(arm_of(pet)->spring_length(), 6.5f, 0.01f);
    EXPECT_NEAR(pet->camera->fov(), 82.0f, 0.01f);
    pet->bot_zoomies = false;
    tree->step(30);
    // Taken half a second after the zoomies end; a value strictly between 5 and 6.5 proves a
    // gradual return.
    const float half_way = arm_of(pet)->spring_length();
    EXPECT_LT(half_way, 6.5f);
    EXPECT_GT(half_way, 5.0f);  // eases, no jump cut
    tree->step(240);
    EXPECT_NEAR(arm_of(pet)->spring_length(), 5.0f, 0.01f);
    EXPECT_NEAR(pet->camera->fov(), 70.0f, 0.01f);
}

TEST_F(PetFixture, FloppedPetLeavesItsLimbsToTheRagdoll) {
    RecordingPet* pet = spawn("dog");
    settle(pet);
    auto* pd = pet->get_component_as<StandInPlayDead>("play_dead");
    if (!pd) GTEST_SKIP() << "the real PlayDead is built; its own tests cover the flop";
    pet->bot_input = {0, -1};
    tree->step(20);
    pet->bot_input = {0, 0};
    pd->flop(1.0f);
    // Poses are noted after the flop and compared exactly, so any later write by the walking
    // animation would show. The pet ran first to have its limbs in motion.
    const vec3 leg = pet->legs[0]->rotation();
    const vec3 ear = pet->ears[0]->rotation();
    tree->step(60);
    EXPECT_EQ(pet->legs[0]->rotation(), leg);
    EXPECT_EQ(pet->ears[0]->rotation(), ear);
    // The camera follows the torso instead.
    const vec3 focus = pd->ragdoll()->global_position() + vec3(0, 0.4f, 0);
    EXPECT_NEAR(glm::length(pet->cam_rig->global_position() - focus), 0.0f, 0.01f);
    pd->recover();
}

TEST_F(PetFixture, SadPetDroopsEarsAndTail) {
    PetPawn* happy = spawn("dog", 0, {0, 0.2f, 0});
    PetPawn* sad = spawn("dog", 1, {3, 0.2f, 0});
    // The needs write the mood factor every frame; without them it stays as set.
    if (engine::Node* needs = sad->get_component("needs")) needs->queue_free();
    settle(happy);
    settle(sad);
    // Set after the needs are gone and both pets have settled, so nothing overwrites it.
    sad->mood_mult = 0.7f;
    tree->step(120);
    // Measured against the happy pet, not against fixed angles, so only the droop counts and the
    // shared resting pose cancels out.
    EXPECT_NEAR(sad->ears[0]->rotation().x - happy->ears[0]->rotation().x, 0.7f, 0.01f);
    EXPECT_NEAR(sad->ears[1]->rotation().x - happy->ears[1]->rotation().x, 0.7f, 0.01f);
    EXPECT_NEAR(sad->tail->rotation().x - happy->tail->rotation().x, 0.9f, 0.01f);
}

TEST_F(PetFixture, ShakeWobblesThenFadesOut) {
    PetPawn* pet = spawn("dog");
    settle(pet);
    pet->shake_t = 0.8f;
    float strong = 0.0f;
    for (int i = 0; i < 30; ++i) {  // the first 0.5 s: full strength
        tree->step(1);
        // The wobble swings through zero, so the peak over the whole half second is kept instead
        // of one sample.
        strong = std::max(strong, std::abs(pet->visual->rotation().z));
    }
    EXPECT_GT(strong, 0.3f);
    // With the first 30 steps this makes 1 s, past the 0.8 s that were set, so the timer must have
    // stopped at exactly 0.
    tree->step(30);
    EXPECT_FLOAT_EQ(pet->shake_t, 0.0f);
    tree->step(60);
    EXPECT_NEAR(pet->visual->rotation().z, 0.0f, 0.01f);
}

TEST_F(PetFixture, ZoomiesLeaveShortLivedPuffs) {
    PetPawn* pet = spawn("dog");
    settle(pet);
    pet->bot_zoomies = true;
    pet->bot_input = {0, -1};
    auto puffs = [&] {
        int n = 0;
        // rfind with position 0 matches only at the start of the name, and the comparison adds 1
        // or 0.
        for (const auto& c : world->children()) n += c->name().rfind("ZoomPuff", 0) == 0;
        return n;
    };
    tree->step(30);  // 4.5 m/s: no trail yet
    EXPECT_EQ(puffs(), 0);
    tree->step(90);
    // One puff each 0.05 s, each gone after 0.5 s: about ten at a time.
    EXPECT_GE(puffs(), 8);
    EXPECT_LE(puffs(), 12);
    pet->bot_zoomies = false;
    // The last puff lives 0.5 s, so a second after the zoomies stop none may remain.
    tree->step(60);
    EXPECT_EQ(puffs(), 0);
}

TEST_F(PetFixture, SayShowsTheNewestTextForItsTime) {
    PetPawn* pet = spawn("dog");
    EXPECT_FALSE(pet->bubble->visible());
    pet->say("woof", 1.0f);
    tree->step(30);
    pet->say("again", 1.0f);  // replaces at once and restarts the time
    EXPECT_EQ(pet->bubble->text(), "again");
    // 1.25 s after "woof" but only 0.75 s after "again": the bubble is still up because the time
    // was restarted. Another 20 steps bring it to about 1.08 s, past its end.
    tree->step(45);
    EXPECT_TRUE(pet->bubble->visible());
    tree->step(20);
    EXPECT_FALSE(pet->bubble->visible());
}
