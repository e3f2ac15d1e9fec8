// Pictures of the gear, drawn by the GL renderer on SDL's offscreen driver: the dog gliding
// over the lawn under its cape, and the ball hat launching a ball. With GRIVVY_RENDER_SHOTS
// naming a folder every picture is saved there as PNG for a person to look at. Skips only
// where no GL window can be made at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "engine/app/app.h"
#include "engine/app/window.h"
#include "engine/core/scene_tree.h"
#include "engine/io/image_codec.h"
#include "engine/os/os.h"
#include "engine/os/random.h"
#include "engine/scene/camera3d.h"
#include "game/components/extra/gear.h"
#include "game/core/services.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/backyard.h"
#include "game/world/prop.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "shots_fixture.h"

using namespace grivvy;
using glm::vec2;
using glm::vec3;

namespace {

constexpr int WIDTH = 1280, HEIGHT = 720;

struct Rgb {
    float r, g, b;
};
struct Rect {
    int x0, y0, x1, y1;  // x1, y1 exclusive
};

// The cape and the ball: a strong red. The hat's nub: yellow-green.
bool red(Rgb c) { return c.r > 0.45f && c.g < c.r * 0.55f && c.b < c.r * 0.55f; }
bool nub_green(Rgb c) { return c.g > 0.45f && c.g > c.r * 0.95f && c.b < c.g * 0.55f; }

template <class Kind>
float share(const engine::Image& img, Rect r, Kind kind) {
    r = {std::clamp(r.x0, 0, WIDTH), std::clamp(r.y0, 0, HEIGHT), std::clamp(r.x1, 0, WIDTH),
         std::clamp(r.y1, 0, HEIGHT)};
    long n = 0, hits = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x, ++n) {
            const uint8_t* p = img.pixels().data() + (size_t(y) * img.width() + x) * engine::Image::CHANNELS;
            hits += kind(Rgb{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f});
        }
    return n ? float(hits) / float(n) : 0.0f;
}

struct GearShots : ::testing::Test {
    ScopedEnv no_x11{"DISPLAY", std::nullopt};
    ScopedEnv no_wayland{"WAYLAND_DISPLAY", std::nullopt};
    ScopedEnv driver{"SDL_VIDEODRIVER", "offscreen"};
    ScopedEnv no_sound_card{"SDL_AUDIODRIVER", "dummy"};
    TempUserDir user_dir;
    std::unique_ptr<engine::App> app;
    Backyard* world = nullptr;
    PetPawn* pet = nullptr;
    Gear* gear = nullptr;

    void SetUp() override {
        engine::os::set_args({});
        engine::os::global_random().set_seed(7);
        engine::os::set_fixed_seed(7);
        engine::AppSettings settings;
        settings.window_size = {WIDTH, HEIGHT};
        settings.vsync = false;
        app = std::make_unique<engine::App>(settings);
        if (app->headless()) GTEST_SKIP() << "no GL window on the offscreen driver";
        start_services(app->tree());
        app->tree().change_scene_to(std::make_unique<Backyard>());
        app->run_frame(1.0 / 60.0);
        world = dynamic_cast<Backyard*>(app->tree().current_scene());
        shots::hide_hud(app->tree());
        ASSERT_NE(world, nullptr);
        pet = world->pawn.get();
        ASSERT_NE(pet, nullptr);
        gear = pet->get_component_as<Gear>("gear");
        ASSERT_NE(gear, nullptr);
    }
    void TearDown() override { app.reset(); }

    void advance(double seconds) { app->tree().step(int(seconds * 60.0 + 0.5)); }
    void place(vec3 at) {
        pet->set_global_position(at);
        pet->set_rotation(vec3(0.0f));  // facing -z, toward the house
        pet->velocity = vec3(0.0f);
        pet->cam_rig->set_global_position(at);
    }
    /// The next drawn frame, saved as `<name>.png` when GRIVVY_RENDER_SHOTS names a folder.
    engine::Image shoot(const std::string& name) {
        engine::Window* window = app->window();
        if (!window) return {};
        window->request_capture();
        app->run_frame(1.0 / 60.0);
        engine::Image img = window->last_capture();
        if (img.empty()) return {};
        if (const char* dir = std::getenv("GRIVVY_RENDER_SHOTS")) {
            std::error_code ec;
            std::filesystem::create_directories(dir, ec);
            EXPECT_TRUE(engine::io::save_png(std::filesystem::path(dir) / (name + ".png"), img));
        }
        return img;
    }
    engine::Camera3D* watch(vec3 from, vec3 target) {
        auto* cam = world->make_child<engine::Camera3D>("ShotCam");
        cam->set_fov(50.0f);
        cam->set_position(from);
        cam->look_at(target);
        cam->make_current();
        return cam;
    }
    /// The screen box of a sphere of `radius` (m) around `at`.
    static Rect around(const engine::Camera3D& cam, vec3 at, float radius) {
        const vec2 c = cam.unproject_position(at, vec2(WIDTH, HEIGHT));
        const vec3 up = cam.global_transform().basis[1];
        const float r =
            glm::length(cam.unproject_position(at + up * radius, vec2(WIDTH, HEIGHT)) - c);
        return {int(c.x - r), int(c.y - r), int(c.x + r), int(c.y + r)};
    }
};

}  // namespace

// The dog high over the lawn with the cape spread over its back, held at the glide's fall.
TEST_F(GearShots, ADogGlidingWithTheCape) {
    gear->equip("cape_glider", false);
    place({-3.0f, 4.5f, 9.0f});
    gear->bot_glide = true;
    advance(0.6);
    ASSERT_TRUE(gear->gliding);
    const vec3 at = pet->global_position();
    engine::Camera3D* cam = watch(at + vec3(2.0f, 2.0f, 2.6f), at + vec3(0.0f, 0.5f, -0.2f));
    engine::Image img = shoot("gear_glide");
    ASSERT_FALSE(img.empty());
    EXPECT_TRUE(gear->gliding);
    EXPECT_GT(at.y, 2.0f) << "still high in the air";
    // The cape over the back, red against the lawn and the coat.
    auto* cape = gear->_visual->get_node_as<engine::Node3D>("Cape");
    ASSERT_NE(cape, nullptr);
    const vec3 sheet = cape->global_transform().xform({0.0f, 0.0f, 0.36f});
    EXPECT_GT(share(img, around(*cam, sheet, 0.15f), red), 0.3f) << "the cape";
}

// The hat on the dog's head and a ball just launched from it, flying ahead.
TEST_F(GearShots, TheBallHatLaunching) {
    gear->equip("ball_hat", false);
    place({-3.0f, 0.2f, 9.0f});
    advance(0.5);
    Prop* ball = gear->_launch_ball();
    ASSERT_NE(ball, nullptr);
    advance(0.15);
    const vec3 at = pet->global_position();
    engine::Camera3D* cam = watch(at + vec3(4.2f, 1.4f, -0.6f), at + vec3(0.0f, 0.6f, -1.4f));
    engine::Image img = shoot("gear_ball_hat");
    ASSERT_FALSE(img.empty());
    EXPECT_GT(share(img, around(*cam, ball->global_position(), 0.1f), red), 0.25f) << "the ball";
    const vec3 nub = pet->head->global_position() + vec3(0.0f, pet->head_top + 0.13f, 0.0f);
    EXPECT_GT(share(img, around(*cam, nub, 0.06f), nub_green), 0.15f) << "the hat's ball";
}
