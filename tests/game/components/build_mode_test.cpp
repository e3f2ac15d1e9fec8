// Build mode as a player meets it: the build button, the fly camera, choosing, turning, placing
// and the cancel button, on keyboard and mouse and on a joypad.
#include <cmath>

#include "engine/core/math.h"
#include "engine/io/json.h"
#include "engine/physics/physics.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "game/components/build_fixture.h"
#include "game/core/collision_layers.h"
#include "game/ui/prompts.h"

using namespace build_test;
using engine::JoyButton;
using engine::Key;
using engine::MouseButton;
namespace ej = engine::json;
namespace em = engine::math;

namespace {

struct BuildModeTest : BuildFixture {
    void SetUp() override {
        BuildFixture::SetUp();
        Prompts::p0_pad = false;
        // The pet on the lawn facing the house: the camera glides over open grass.
        pet->set_global_position({0, 0.2f, 6});
        run_for(0.3);
    }
    void TearDown() override {
        Prompts::p0_pad = false;
        BuildFixture::TearDown();
    }
    void tap(std::string_view action, int frames = 2) {
        input->press_action(action);
        tree->step(frames);
        input->release_action(action);
        tree->step(1);
    }
    /// Enters build mode with the build button and lets the camera settle.
    void enter() {
        tap("build");
        ASSERT_TRUE(build->active);
        run_for(1.5);
    }
    int selected_is(const char* id) {
        std::vector<const Json*> options = build->_unlocked();
        for (size_t i = 0; i < options.size(); ++i)
            if (ej::text(*options[i], "id") == id) return int(i);
        return -1;
    }
    /// A solid block of the static world where the ghost stands now.
    void block_the_ghost() {
        auto body = std::make_unique<engine::StaticBody3D>("Block");
        body->set_collision_layer(layers::WORLD);
        body->make_child<engine::CollisionShape3D>(
            std::make_shared<engine::BoxShape3D>(vec3(4.0f, 0.6f, 4.0f)));
        vec3 at = build->ghost_pose().origin;
        body->set_position({at.x, 0.3f, at.z});
        world->add_child(std::move(body));
        tree->step(2);
    }
};

}  // namespace

// The build button brings in a fly camera next to the pet's, which glides up to look down on
// the yard ahead; the pet stands still; the button again gives the pet its view back.
TEST_F(BuildModeTest, TheBuildButtonFliesTheViewAndGivesItBack) {
    const vec3 start = pet->global_position();
    tap("build");
    ASSERT_TRUE(build->active);
    EXPECT_TRUE(pet->build_mode);
    EXPECT_EQ(pet->speed_mult, 0.0f);
    EXPECT_EQ(bubble(), "hmm...");
    engine::Camera3D* cam = build->_fly_cam.get();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->name(), "BuildFlyCam");
    EXPECT_EQ(cam->parent(), pet->camera->parent()->parent());  // beside the spring arm
    EXPECT_TRUE(cam->is_current());
    EXPECT_TRUE(build->_ghost->visible() && build->_grid->visible() && build->_label->visible());

    input->press_key(Key::W);  // moves the camera, not the pet
    run_for(2.0);
    input->release_key(Key::W);
    EXPECT_LT(glm::length(glm::vec2(pet->global_position().x - start.x,
                                    pet->global_position().z - start.z)),
              0.05f);
    EXPECT_NEAR(build->_pitch, -0.8f, 1e-5f);
    const vec3 euler = engine::basis::to_euler(cam->global_transform().orthonormalized().basis);
    EXPECT_NEAR(euler.x, -0.8f, 0.02f);
    EXPECT_GT(cam->global_position().y, 4.0f);
    EXPECT_LT(cam->global_position().z, start.z - 5.0f);  // flown forward, toward the house

    tap("build");
    EXPECT_FALSE(build->active);
    EXPECT_FALSE(pet->build_mode);
    EXPECT_EQ(pet->speed_mult, 1.0f);
    EXPECT_TRUE(pet->camera->is_current());
    EXPECT_FALSE(build->_fly_cam);
    EXPECT_FALSE(build->_ghost->visible() || build->_grid->visible() || build->_label->visible());
}

// With only smell-locked blueprints the button says so and the mode stays off.
TEST_F(BuildModeTest, NothingUnlockedSaysSoAndStaysOff) {
    for (const std::string& id : std::vector<std::string>(reg().blueprints.ids())) {
        Json locked = bp(id);
        locked["unlocked_by_smell"] = "mystery_toy_xyz";
        reg().blueprints.put(id, locked);
    }
    tap("build");
    EXPECT_FALSE(build->active);
    EXPECT_FALSE(pet->build_mode);
    EXPECT_EQ(pet->speed_mult, 1.0f);
    EXPECT_EQ(bubble(), "sniff stuff to learn builds!");
    EXPECT_TRUE(pet->camera->is_current());
}

// Choosing wraps around, three turns make 45 degrees and the wheel turns back; a short cancel
// leaves, a held one demolishes once and stays.
TEST_F(BuildModeTest, ChoosingTurningAndTheCancelButton) {
    enter();
    EXPECT_EQ(build->_index, 0);
    tap("build_prev");
    EXPECT_EQ(build->_index, int(build->_unlocked().size()) - 1);
    tap("build_next");
    EXPECT_EQ(build->_index, 0);

    for (int i = 0; i < 3; ++i) tap("build_rotate");
    EXPECT_NEAR(build->_rot, em::deg_to_rad(45.0f), 1e-5f);
    EXPECT_NEAR(engine::basis::to_euler(build->ghost_pose().basis).y, em::deg_to_rad(45.0f), 1e-4f);
    for (int i = 0; i < 3; ++i) {
        input->push(engine::ScriptedInput::mouse_event(MouseButton::WheelDown, true));
        input->push(engine::ScriptedInput::mouse_event(MouseButton::WheelDown, false));
        tree->step(1);
    }
    EXPECT_NEAR(build->_rot, 0.0f, 1e-5f);

    // A site under the ghost: a held cancel takes it down once, the mode stays on.
    build->_index = selected_is("stick_wall");
    tree->step(1);
    const vec3 bottom = build->ghost_pose().origin - vec3(0, WALL.y / 2, 0);
    Entries first = build->place_at(bp("stick_wall"), bottom, 0.0f);
    tree->step(1);
    input->press_action("build_cancel");
    run_for(0.6);
    EXPECT_EQ(site_of(first[0]), nullptr);
    EXPECT_EQ(bubble(), "all refunded!");
    Entries second = build->place_at(bp("stick_wall"), bottom, 0.0f);
    run_for(0.8);  // held on: no second demolish
    EXPECT_NE(site_of(second[0]), nullptr);
    input->release_action("build_cancel");
    tree->step(2);
    EXPECT_TRUE(build->active);
    // Nothing near: it says so and stays.
    site_of(second[0])->demolish();
    input->press_action("build_cancel");
    run_for(0.6);
    input->release_action("build_cancel");
    tree->step(2);
    EXPECT_EQ(bubble(), "nothing to tidy here");
    EXPECT_TRUE(build->active);

    // A tap leaves on its release.
    tap("build_cancel", 10);
    EXPECT_FALSE(build->active);
    EXPECT_TRUE(pet->camera->is_current());
}

// The place button places the selection where the ghost stands and leaves; over a blocked spot
// it only says "no room!".
TEST_F(BuildModeTest, PlacingLeavesBuildModeAndABlockedSpotHasNoRoom) {
    enter();
    build->_index = selected_is("stick_wall");
    tree->step(1);
    ASSERT_TRUE(build->_valid);
    const size_t before = game().placed.size();
    const vec3 bottom = build->ghost_pose().origin - vec3(0, WALL.y / 2, 0);
    input->press_mouse(MouseButton::Left);
    tree->step(1);
    input->release_mouse(MouseButton::Left);
    tree->step(1);
    ASSERT_EQ(game().placed.size(), before + 1);
    const Json& e = *game().placed.back();
    EXPECT_EQ(ej::text(e, "id"), "stick_wall");
    expect_near({float(ej::num(e, "x", 0)), float(ej::num(e, "y", 0)), float(ej::num(e, "z", 0))},
                bottom, 1e-4f);
    EXPECT_EQ(events["placed:stick_wall"], 1);
    EXPECT_FALSE(build->active);
    EXPECT_EQ(pet->speed_mult, 1.0f);

    enter();
    build->_index = selected_is("stick_floor");
    tree->step(1);
    block_the_ghost();
    ASSERT_FALSE(build->_valid);
    input->press_mouse(MouseButton::Left);
    tree->step(1);
    input->release_mouse(MouseButton::Left);
    tree->step(1);
    EXPECT_EQ(game().placed.size(), before + 1);
    EXPECT_EQ(bubble(), "no room!");
    EXPECT_TRUE(build->active);
}

// On a joypad A is both jump and place: in build mode A only places, Y flies up; on the
// keyboard Space flies up. Player 2's pad steers player 2's own build mode.
TEST_F(BuildModeTest, APadPlacesWithAAndFliesUpWithY) {
    input->press_button(JoyButton::DpadUp);
    tree->step(1);
    input->release_button(JoyButton::DpadUp);
    run_for(1.5);
    ASSERT_TRUE(build->active);
    block_the_ghost();  // so that A cannot place and leave
    const float y0 = build->_fly_target.y;
    input->press_button(JoyButton::A);
    run_for(0.5);
    input->release_button(JoyButton::A);
    tree->step(1);
    EXPECT_EQ(bubble(), "no room!");
    EXPECT_NEAR(build->_fly_target.y, y0, 1e-3f);
    input->press_button(JoyButton::Y);
    run_for(0.5);
    input->release_button(JoyButton::Y);
    EXPECT_GT(build->_fly_target.y, y0 + 1.0f);
    const float y1 = build->_fly_target.y;
    input->press_key(Key::Space);
    run_for(0.5);
    input->release_key(Key::Space);
    EXPECT_GT(build->_fly_target.y, y1 + 1.0f);

    world->add_player(1);
    PetPawn* second = world->pawns.at(1).get();
    ASSERT_NE(second, nullptr);
    auto* their = second->get_component_as<BuildMode>("build");
    ASSERT_NE(their, nullptr);
    tree->step(1);
    input->press_button(JoyButton::DpadUp, 1);
    tree->step(1);
    input->release_button(JoyButton::DpadUp, 1);
    tree->step(1);
    EXPECT_TRUE(their->active);
    EXPECT_TRUE(build->active);  // player 1's stays as it was
    EXPECT_EQ(their->_fly_cam->parent(), second->camera->parent()->parent());
}

// The fly camera never leaves the yard box, also when the pet stands outside the yard.
TEST_F(BuildModeTest, TheFlyCameraStaysInTheYardBox) {
    pet->set_global_position({0, 0.2f, 15.5f});
    pet->set_rotation({0, em::PI, 0});  // facing the street
    pet->cam_yaw = em::PI;
    tree->step(1);
    tap("build");
    ASSERT_TRUE(build->_fly_cam);
    input->press_key(Key::W);
    input->press_key(Key::Space);
    run_for(4.0);
    vec3 p = build->_fly_cam->global_position();
    EXPECT_LE(p.z, BuildMode::YARD_HALF + 1e-3f);
    EXPECT_LE(p.y, BuildMode::CAM_MAX_Y + 1e-3f);
    EXPECT_GT(p.y, BuildMode::CAM_MAX_Y - 0.5f);
    input->release_key(Key::Space);
    input->press_key(Key::LShift);
    input->press_key(Key::D);
    run_for(5.0);
    p = build->_fly_cam->global_position();
    EXPECT_GE(p.y, BuildMode::CAM_MIN_Y - 1e-3f);
    EXPECT_LT(p.y, BuildMode::CAM_MIN_Y + 0.5f);
    EXPECT_GE(p.x, -BuildMode::YARD_HALF - 1e-3f);
    EXPECT_LE(std::abs(p.x), BuildMode::YARD_HALF + 1e-3f);
    // The pitch stays within its limits however far the stick pushes.
    input->move_axis(engine::JoyAxis::RightY, 1.0f);
    run_for(2.0);
    EXPECT_NEAR(build->_pitch, BuildMode::PITCH_MIN, 1e-5f);
    input->release_all();
}

// Without a fly camera the ghost stands ahead of the pet, on the 0.5 m grid (halves up), in the
// yard, sized by the footprint; a short or broken footprint gives the default box.
TEST_F(BuildModeTest, TheGhostStandsOnTheGridWithinTheYard) {
    struct Row {
        vec3 aim;
        vec3 at;  // expected bottom centre
    };
    const Row rows[] = {{{2.26f, 0, -3.74f}, {2.5f, 0, -3.5f}},
                        {{20.0f, 0, 0}, {16.0f, 0, 0}},
                        {{-2.25f, 0, 1.8f}, {-2.0f, 0, 2.0f}},  // a half in x goes up
                        {{0.0f, 0, -30.0f}, {0.0f, 0, -16.0f}}};
    for (const Row& r : rows) {
        aim_at(r.aim);
        build->update_ghost(bp("stick_wall"));
        expect_near(build->ghost_pose().origin, r.at + vec3(0, WALL.y / 2, 0), 1e-4f, "ghost");
    }
    aim_at({2.26f, 0, -3.74f});
    build->update_ghost(bp("stick_wall"));
    expect_near(build->_ghost->scale(), WALL, 1e-4f, "ghost size");
    expect_near(build->_grid->global_position(), {2.5f, 0.03f, -3.5f}, 1e-4f, "grid");
    EXPECT_NEAR(build->_grid->scale().x, 5.0f, 1e-4f);
    expect_near(build->_label->global_position(), {2.5f, 1.6f, -3.5f}, 1e-4f, "label");
    EXPECT_EQ(build->_label->text(), "Stick Wall\n3 Stick");
    EXPECT_TRUE(build->_valid);
    EXPECT_FALSE(build->_snapped);

    for (const char* footprint :
         {"[2.0]", "\"big\"", "[1, \"x\", 1]", "[0, 0, 0]", "[-1, 1, 1]", "{\"x\": 1}"}) {
        Json mod = {{"id", "mod_bp"}, {"footprint", *ej::parse(footprint)}};
        EXPECT_EQ(BuildMode::footprint(mod), vec3(1.5f, 1.2f, 1.5f)) << footprint;
        build->update_ghost(mod);
        expect_near(build->_ghost->scale(), {1.5f, 1.2f, 1.5f}, 1e-5f, footprint);
    }
    EXPECT_EQ(BuildMode::footprint(Json{{"footprint", {3, 0.5, 1}}}), vec3(3.0f, 0.5f, 1.0f));
}

// The build hint names each player's own buttons: player 1 the keyboard's and mouse's until a
// pad is used, players 2 to 4 their pad's.
TEST_F(BuildModeTest, TheHintNamesEachPlayersButtons) {
    const std::string keys =
        "[LMB] Place   [Z/X] Change   [Wheel] Turn   [RMB] Exit (hold: Demolish)";
    const std::string pad = "[A] Place   [D-pad] Change   [RB] Turn   [B] Exit (hold: Demolish)";
    EXPECT_EQ(BuildMode::hint(0), keys);
    EXPECT_EQ(BuildMode::hint(1), pad);
    Prompts::p0_pad = true;
    EXPECT_EQ(BuildMode::hint(0), pad);
    i18n().set_language("pt_BR", false);
    EXPECT_EQ(BuildMode::hint(2),
              "[A] Colocar   [D-pad] Trocar   [RB] Girar   [B] Sair (segure: Demolir)");
}
