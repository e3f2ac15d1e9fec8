// The co-op camera in the shipped yard: the dwell times and the hysteresis of the two distances
// (exact edges included), what forces a split at once, the shared view's state and yaws and how
// a split gives them back, and the framing: the ragdoll as focus, the nearest distance, backing
// off as the pack spreads, and a wall pulling the camera in.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/physics/bodies.h"
#include "engine/physics/shape.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/render_world.h"
#include "engine/scene/sub_viewport.h"
#include "engine/ui/canvas_layer.h"
#include "game/core/collision_layers.h"
#include "game/core/hooks.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/coop_camera.h"
#include "systems_fixture.h"

using namespace grivvy;
using glm::vec3;

namespace {

/// Where the pets stand in these tests: open lawn in front of the house.
constexpr float LAWN_Z = 4.0f;

struct CoopCameraTest : SystemsFixture {
    CoopCamera* cam = nullptr;

    void start(int players) {
        start_yard(players > 1 ? std::vector<std::string>{"--players=" + std::to_string(players)}
                               : std::vector<std::string>{});
        cam = dynamic_cast<CoopCamera*>(world->find_child("CoopCamera"));
        ASSERT_NE(cam, nullptr);
        // The pets stay exactly where a test puts them: their own physics step is off.
        for (const engine::Ref<PetPawn>& p : world->pawns) p->set_physics_process(false);
    }
    PetPawn* pet(size_t i) const { return world->pawns.at(i).get(); }
    /// Pets a and b `gap` metres apart along x, held there for `frames` frames.
    void hold(float gap, int frames) {
        for (int f = 0; f < frames; ++f) {
            put(pet(0), {-gap / 2, 0.0f, LAWN_Z});
            put(pet(1), {gap / 2, 0.0f, LAWN_Z});
            tree->step();
        }
    }
    static void put(PetPawn* p, vec3 at) {
        p->set_global_position(at);
        p->velocity = vec3(0.0f);
    }
    /// Merged from a clean split.
    void merge_now() {
        hold(24.0f, 10);
        hold(3.0f, 21);
        ASSERT_TRUE(cam->merged);
    }
    engine::Viewport& main() { return tree->server<engine::RenderWorld>().main_viewport(); }
};

}  // namespace

TEST_F(CoopCameraTest, ASinglePetNeverMerges) {
    start(1);
    run_for(1.0);
    EXPECT_FALSE(cam->merged);
    EXPECT_EQ(cam->spread, 0.0f);
    EXPECT_FALSE(world->camera_merged);
}

TEST_F(CoopCameraTest, DwellTimesAndHysteresisKeepTheViewsFromFlickering) {
    start(2);
    hold(24.0f, 10);
    ASSERT_FALSE(cam->merged);

    // Close: merged after 0.35 s (21 frames), not a frame sooner.
    hold(3.0f, 20);
    EXPECT_FALSE(cam->merged);
    hold(3.0f, 1);
    EXPECT_TRUE(cam->merged);
    EXPECT_TRUE(world->camera_merged);

    // Between the two distances, and exactly at the split distance, merged views stay merged.
    hold(11.0f, 60);
    EXPECT_TRUE(cam->merged);
    hold(14.0f, 60);
    EXPECT_FLOAT_EQ(cam->spread, 14.0f);
    EXPECT_TRUE(cam->merged);

    // Wide: split after 0.1 s (6 frames).
    hold(25.0f, 5);
    EXPECT_TRUE(cam->merged);
    hold(25.0f, 1);
    EXPECT_FALSE(cam->merged);
    EXPECT_FALSE(world->camera_merged);

    // Split views stay split between the distances and exactly at the merge distance.
    hold(11.0f, 60);
    EXPECT_FALSE(cam->merged);
    hold(9.0f, 60);
    EXPECT_FALSE(cam->merged);

    // One frame at 9 m or more starts the wait over.
    hold(3.0f, 15);
    hold(9.5f, 1);
    hold(3.0f, 20);
    EXPECT_FALSE(cam->merged);
    hold(3.0f, 1);
    EXPECT_TRUE(cam->merged);
}

TEST_F(CoopCameraTest, BuildModeSwitchingOffOrALeavingPetSplitsInTheSameFrame) {
    start(3);
    put(pet(2), {0.0f, 0.0f, LAWN_Z + 1.0f});
    merge_now();

    // A pet building: split at once; merged again 0.35 s after it leaves build mode.
    auto* build = pet(1)->get_component_as<BuildModeSwitch>("build");
    ASSERT_NE(build, nullptr);
    build->set_active(true);
    hold(3.0f, 1);
    EXPECT_FALSE(cam->merged);
    hold(3.0f, 30);
    EXPECT_FALSE(cam->merged);
    build->set_active(false);
    hold(3.0f, 20);
    EXPECT_FALSE(cam->merged);
    hold(3.0f, 1);
    EXPECT_TRUE(cam->merged);

    // Switched off.
    cam->enabled = false;
    hold(3.0f, 1);
    EXPECT_FALSE(cam->merged);
    cam->enabled = true;
    hold(3.0f, 21);
    EXPECT_TRUE(cam->merged);

    // Pets leaving until one is left.
    pet(2)->queue_free();
    hold(3.0f, 1);
    EXPECT_TRUE(cam->merged);
    pet(1)->queue_free();
    tree->step();  // freed at the end of this frame
    tree->step();
    EXPECT_FALSE(cam->merged);
    EXPECT_EQ(cam->spread, 0.0f);
}

TEST_F(CoopCameraTest, TheSharedViewTakesOverAndASplitGivesEveryoneTheirOwnBack) {
    start(3);
    PetPawn* a = pet(0);
    PetPawn* b = pet(1);
    PetPawn* bot = pet(2);
    b->cam_yaw = 1.3f;
    bot->cam_yaw = -0.7f;
    // A bot's stick too small to move it far.
    bot->bot_input = {0.001f, 0.0f};
    put(bot, {0.0f, 0.0f, LAWN_Z + 1.0f});
    merge_now();

    // The split views hidden and stopped, the shared camera current in the main view, which
    // hears 3D sound now.
    ASSERT_TRUE(cam->camera);
    EXPECT_EQ(cam->camera->name(), "SharedCamera");
    EXPECT_TRUE(cam->camera->is_current());
    EXPECT_EQ(engine::viewport_of(cam->camera.get()), &main());
    EXPECT_TRUE(main().audio_listener_3d());
    EXPECT_FALSE(world->split_layer()->visible());
    for (engine::SubViewport* v : world->split_viewports()) {
        EXPECT_EQ(v->update_mode(), engine::Viewport::UpdateMode::Disabled);
        EXPECT_FALSE(v->audio_listener_3d());
    }

    // Player 1 steers everybody's view but the bot's.
    EXPECT_EQ(b->cam_yaw, a->cam_yaw);
    EXPECT_EQ(bot->cam_yaw, -0.7f);
    a->cam_yaw = 0.6f;
    hold(3.0f, 30);
    EXPECT_EQ(b->cam_yaw, 0.6f);
    EXPECT_NEAR(engine::basis::to_euler(cam->camera->global_transform().basis).y, 0.6f, 1e-4);
    for (PetPawn* p : {a, b, bot})
        EXPECT_TRUE(cam->camera->is_position_in_frustum(p->global_position() + vec3(0, 0.3f, 0)));

    // Apart again: each view back and drawn, player 2's own yaw back, the main view deaf again.
    hold(25.0f, 6);
    ASSERT_FALSE(cam->merged);
    EXPECT_FALSE(cam->camera);
    EXPECT_EQ(b->cam_yaw, 1.3f);
    EXPECT_EQ(a->cam_yaw, 0.6f);
    EXPECT_FALSE(main().audio_listener_3d());
    EXPECT_TRUE(world->split_layer()->visible());
    const std::vector<engine::SubViewport*> views = world->split_viewports();
    ASSERT_EQ(views.size(), 3u);
    for (size_t i = 0; i < views.size(); ++i) {
        EXPECT_EQ(views[i]->update_mode(), engine::Viewport::UpdateMode::Always) << i;
        EXPECT_EQ(views[i]->audio_listener_3d(), i == 0) << i;
    }
}

TEST_F(CoopCameraTest, TheFramingFollowsThePackWithinItsLimits) {
    start(2);
    // Close together the camera keeps its nearest distance.
    hold(24.0f, 10);
    hold(1.0f, 21);
    ASSERT_TRUE(cam->merged);
    hold(1.0f, 120);
    EXPECT_NEAR(cam->_dist, CoopCamera::MIN_DIST, 0.01f);
    const float near_d = glm::length(cam->camera->global_position() - cam->_focus);

    // Spread to 11 m: it backs off, and both stay in view.
    hold(11.0f, 60);
    const float far_d = glm::length(cam->camera->global_position() - cam->_focus);
    EXPECT_GT(far_d, near_d + 1.0f);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(
            cam->camera->is_position_in_frustum(pet(i)->global_position() + vec3(0, 0.3f, 0)));

    // A pet playing dead is framed by its ragdoll.
    auto* pd = pet(1)->get_component_as<PlayDeadHooks>("play_dead");
    ASSERT_NE(pd, nullptr);
    pd->flop();
    tree->step();
    ASSERT_NE(pd->ragdoll(), nullptr);
    EXPECT_EQ(CoopCamera::focus_of(*pet(1)), pd->ragdoll()->global_position() + vec3(0, 0.4f, 0));
    pd->recover();
    tree->step();
}

TEST_F(CoopCameraTest, AWallBetweenFocusAndCameraPullsTheCameraInFrontOfIt) {
    start(2);
    pet(0)->cam_yaw = 0.0f;  // the camera stands behind the pack, toward +z
    merge_now();
    hold(3.0f, 60);
    const vec3 focus = cam->_focus;
    const vec3 free_at = cam->camera->global_position();
    ASSERT_GT(free_at.z, focus.z + 2.0f);

    // A wall of the static world halfway along.
    const float wall_z = focus.z + (free_at.z - focus.z) / 2;
    constexpr float THICK = 0.2f;
    auto* wall = world->make_child<engine::StaticBody3D>("Wall");
    wall->set_collision_layer(layers::WORLD);
    wall->make_child<engine::CollisionShape3D>(
        std::make_shared<engine::BoxShape3D>(vec3(20.0f, 20.0f, THICK)));
    wall->set_position({0.0f, 0.0f, wall_z + THICK / 2});
    hold(3.0f, 2);

    // Along the ray from the focus, 0.3 m short of the wall's face.
    const vec3 at = cam->camera->global_position();
    const vec3 dir = glm::normalize(free_at - focus);
    const float to_wall = (wall_z - cam->_focus.z) / dir.z;
    EXPECT_NEAR(glm::length(at - cam->_focus), to_wall - 0.3f, 0.02f);
    EXPECT_LT(at.z, wall_z);
}
