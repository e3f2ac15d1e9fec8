// Pictures of the pet's verbs in the real yard, drawn by the GL renderer on SDL's offscreen
// driver: a full bark with its ring and bubble, and the dog flopped as a ragdoll on the lawn.
// With GRIVVY_RENDER_SHOTS naming a folder every picture is saved there as PNG for a person to
// look at. Skips only where no GL window can be made at all.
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
#include "engine/scene/label3d.h"
#include "game/components/bark.h"
#include "game/components/play_dead.h"
#include "game/core/services.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/backyard.h"
#include "shots_fixture.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

using namespace grivvy;
using glm::vec2;
using glm::vec3;

namespace {

constexpr int WIDTH = 1280, HEIGHT = 720;
constexpr vec3 LAWN{2.0f, 0.2f, 7.0f};  // open grass, away from the pool and the table

struct Rgb {
    float r, g, b;
};
Rgb rgb(const engine::Image& img, int x, int y) {
    const uint8_t* p =
        img.pixels().data() + (size_t(y) * img.width() + x) * engine::Image::CHANNELS;
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
}

// The bark's ring: pale yellow, bright. The coat: the dog's warm brown.
bool ring_yellow(Rgb c) { return c.r > 0.8f && c.g > 0.78f && c.b < c.g - 0.08f && c.b > 0.35f; }
bool coat_brown(Rgb c) {
    const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    return c.r == hi && c.r > 0.3f && (hi - lo) / hi > 0.3f && c.g > c.b && c.g < c.r * 0.85f;
}
// The bubble's words: light grey letters (after tone mapping) in a black outline.
bool letter_grey(Rgb c) {
    return c.r > 0.8f && std::abs(c.r - c.g) < 0.03f && std::abs(c.g - c.b) < 0.03f;
}
bool outline_black(Rgb c) { return c.r < 0.05f && c.g < 0.05f && c.b < 0.05f; }

struct Rect {
    int x0, y0, x1, y1;
};
Rect around(vec2 at, int half) {
    return {std::clamp(int(at.x) - half, 0, WIDTH), std::clamp(int(at.y) - half, 0, HEIGHT),
            std::clamp(int(at.x) + half, 0, WIDTH), std::clamp(int(at.y) + half, 0, HEIGHT)};
}
template <class Kind>
float share(const engine::Image& img, Rect r, Kind kind) {
    long n = 0, hits = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x, ++n) hits += kind(rgb(img, x, y));
    return n ? float(hits) / float(n) : 0.0f;
}

struct VerbShots : ::testing::Test {
    ScopedEnv no_x11{"DISPLAY", std::nullopt};
    ScopedEnv no_wayland{"WAYLAND_DISPLAY", std::nullopt};
    ScopedEnv driver{"SDL_VIDEODRIVER", "offscreen"};
    ScopedEnv no_sound_card{"SDL_AUDIODRIVER", "dummy"};
    TempUserDir user_dir;
    std::unique_ptr<engine::App> app;
    Backyard* world = nullptr;
    PetPawn* pet = nullptr;

    void SetUp() override {
        engine::os::set_args({});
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
        engine::os::global_random().set_seed(5);  // the same tumble every run
        pet->set_global_position(LAWN);
        pet->cam_rig->set_global_position(LAWN);
        advance(0.5);
    }
    void TearDown() override { app.reset(); }

    void advance(double seconds) { app->tree().step(int(seconds * 60.0 + 0.5)); }
    /// The next drawn frame, saved as `<name>.png` when GRIVVY_RENDER_SHOTS names a folder (and
    /// a name is given).
    engine::Image shoot(const std::string& name = "") {
        engine::Window* window = app->window();
        if (!window) return {};
        window->request_capture();
        app->run_frame(1.0 / 60.0);
        engine::Image img = window->last_capture();
        if (img.empty()) return {};
        if (const char* dir = std::getenv("GRIVVY_RENDER_SHOTS"); dir && !name.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(dir, ec);
            EXPECT_TRUE(engine::io::save_png(std::filesystem::path(dir) / (name + ".png"), img));
        }
        return img;
    }
    /// A camera of the test's own looking at `target` from `from`.
    engine::Camera3D* watch(vec3 from, vec3 target) {
        auto* cam = world->make_child<engine::Camera3D>("ShotCam");
        cam->set_fov(60.0f);
        cam->set_position(from);
        cam->look_at(target);
        cam->make_current();
        return cam;
    }
    static vec2 on_screen(const engine::Camera3D& cam, vec3 at) {
        return cam.unproject_position(at, vec2(WIDTH, HEIGHT));
    }
};

}  // namespace

// A full bark seen from above and in front: the ring spreads over the lawn around the dog,
// which shouts its big word.
TEST_F(VerbShots, ABigBark) {
    const vec3 at = pet->global_position();
    engine::Camera3D* cam = watch(at + vec3(0.0f, 5.5f, -6.5f), at + vec3(0, 0.3f, 0));
    auto* bark = pet->get_component_as<Bark>("bark");
    ASSERT_NE(bark, nullptr);
    const float quiet = share(shoot(), {0, 0, WIDTH, HEIGHT}, ring_yellow);
    bark->bark(1.0f);
    advance(0.08);  // the ring is on its way out
    engine::Image img = shoot("bark");
    ASSERT_FALSE(img.empty());
    EXPECT_EQ(pet->bubble->text(), "WOOF!!");
    EXPECT_GT(share(img, {0, 0, WIDTH, HEIGHT}, ring_yellow), quiet + 0.02f) << "the ring";
    const vec3 body = at + vec3(0, pet->body_top + 0.3f, 0);
    EXPECT_GT(share(img, around(on_screen(*cam, body), 20), coat_brown), 0.2f) << "the dog";
    const Rect words = around(on_screen(*cam, pet->bubble->global_position()), 30);
    EXPECT_GT(share(img, words, letter_grey), 0.03f) << "WOOF!!";
    EXPECT_GT(share(img, words, outline_black), 0.2f) << "its outline";
}

// The dog flopped on the lawn and left to lie: its plush look rides the ragdoll at rest.
TEST_F(VerbShots, ARagdollOnTheLawn) {
    auto* pd = pet->get_component_as<PlayDead>("play_dead");
    ASSERT_NE(pd, nullptr);
    pet->velocity = {2.0f, 1.0f, 0.0f};
    pd->flop(1.2f);
    advance(4.0);
    engine::RigidBody3D* torso = pd->ragdoll();
    ASSERT_NE(torso, nullptr);
    const vec3 lies = torso->global_position();
    EXPECT_LT(lies.y, 0.4f) << "lying down";
    engine::Camera3D* cam = watch(lies + vec3(1.6f, 1.4f, 1.9f), lies);
    engine::Image img = shoot("ragdoll");
    ASSERT_FALSE(img.empty());
    EXPECT_GT(share(img, around(on_screen(*cam, lies), 90), coat_brown), 0.25f) << "the coat";
    // Its head and tail lie beside it, not where the standing dog had them.
    const vec3 head = pet->head->global_position();
    EXPECT_LT(head.y, 0.6f);
    EXPECT_GT(share(img, around(on_screen(*cam, head), 30), coat_brown), 0.15f) << "the head";
}
