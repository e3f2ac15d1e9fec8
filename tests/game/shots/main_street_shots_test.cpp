// Pictures of the main street drawn by the GL renderer on SDL's offscreen driver: the street
// seen from the front gate by the pet's own camera, and a dog hopping between the two hydrants
// with both spraying. With GRIVVY_RENDER_SHOTS naming a folder every picture is saved there as
// PNG. Skips only where no GL window can be made at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
#include "engine/scene/mesh_instance3d.h"
#include "game/core/services.h"
#include "game/main_street/hydrant.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/main_street.h"
#include "game/world/backyard.h"
#include "shots_fixture.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

using namespace grivvy;
using glm::vec2;
using glm::vec3;

namespace {

constexpr int WIDTH = 1280, HEIGHT = 720;

struct Hsv {
    float h, s, v;  // degrees, 0..1, 0..1
};

Hsv hsv(const uint8_t* p) {
    const float r = p[0] / 255.0f, g = p[1] / 255.0f, b = p[2] / 255.0f;
    const float hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
    float h = 0.0f;
    if (d > 1e-6f) {
        if (hi == r)
            h = 60.0f * std::fmod((g - b) / d + 6.0f, 6.0f);
        else if (hi == g)
            h = 60.0f * ((b - r) / d + 2.0f);
        else
            h = 60.0f * ((r - g) / d + 4.0f);
    }
    return {h, hi > 0.0f ? d / hi : 0.0f, hi};
}

using Kind = bool (*)(Hsv);

// Colour classes of the street, wide enough for light and shade.
bool road_grey(Hsv c) {
    return c.h >= 190 && c.h <= 240 && c.s <= 0.25f && c.v >= 0.35f && c.v <= 0.65f;
}
bool stripe_white(Hsv c) { return c.s <= 0.12f && c.v >= 0.9f; }
// The shop fronts face away from the sun: the café's yellow wall shows olive in the sky's light.
bool cafe_wall(Hsv c) { return c.h >= 60 && c.h <= 110 && c.s >= 0.2f && c.v >= 0.4f; }
bool hydrant_red(Hsv c) { return (c.h <= 12 || c.h >= 350) && c.s >= 0.5f && c.v >= 0.3f; }
bool spray_blue(Hsv c) { return c.h >= 190 && c.h <= 225 && c.s >= 0.2f && c.v >= 0.6f; }
bool coat_brown(Hsv c) { return c.h >= 18 && c.h <= 42 && c.s >= 0.3f && c.v >= 0.3f; }

struct Rect {
    int x0, y0, x1, y1;  // x1, y1 exclusive
};

Rect clip(Rect r) {
    return {std::clamp(r.x0, 0, WIDTH), std::clamp(r.y0, 0, HEIGHT), std::clamp(r.x1, 0, WIDTH),
            std::clamp(r.y1, 0, HEIGHT)};
}
Rect around(vec2 at, int half) {
    return clip({int(at.x) - half, int(at.y) - half, int(at.x) + half, int(at.y) + half});
}

/// The share (0..1) of the pixels of `r` that are of `kind`.
float share(const engine::Image& img, Rect r, Kind kind) {
    r = clip(r);
    long n = 0, hits = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x, ++n)
            if (kind(hsv(img.pixels().data() +
                         (size_t(y) * img.width() + x) * engine::Image::CHANNELS)))
                ++hits;
    return n ? float(hits) / float(n) : 0.0f;
}

struct StreetShots : ::testing::Test {
    ScopedEnv no_x11{"DISPLAY", std::nullopt};
    ScopedEnv no_wayland{"WAYLAND_DISPLAY", std::nullopt};
    ScopedEnv driver{"SDL_VIDEODRIVER", "offscreen"};
    ScopedEnv no_sound_card{"SDL_AUDIODRIVER", "dummy"};
    TempUserDir user_dir;
    std::unique_ptr<engine::App> app;
    Backyard* world = nullptr;
    MainStreet* street = nullptr;
    PetPawn* pet = nullptr;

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
        street = dynamic_cast<MainStreet*>(world->find_child("MainStreet"));
        ASSERT_NE(street, nullptr);
        pet = world->pawn.get();
        ASSERT_NE(pet, nullptr);
    }
    void TearDown() override { app.reset(); }

    void advance(double seconds) { app->tree().step(int(seconds * 60.0 + 0.5)); }
    engine::Image shoot(const std::string& name) {
        engine::Window* window = app->window();
        if (!window) return {};
        window->request_capture();
        app->run_frame(1.0 / 60.0);
        engine::Image img = window->last_capture();
        EXPECT_EQ(img.width(), WIDTH);
        EXPECT_EQ(img.height(), HEIGHT);
        if (img.empty()) return {};
        if (const char* dir = std::getenv("GRIVVY_RENDER_SHOTS")) {
            std::error_code ec;
            std::filesystem::create_directories(dir, ec);
            const std::filesystem::path file = std::filesystem::path(dir) / (name + ".png");
            EXPECT_TRUE(engine::io::save_png(file, img)) << "cannot save " << file;
        }
        return img;
    }
    /// Stands the pet at `at` facing `toward`, its camera behind it.
    void stand(vec3 at, vec3 toward) {
        pet->set_global_position(at);
        pet->velocity = vec3(0.0f);
        const vec3 d = toward - at;
        const float yaw = std::atan2(-d.x, -d.z);
        pet->set_rotation({0.0f, yaw, 0.0f});
        pet->cam_yaw = yaw;
        pet->cam_rig->set_global_position(at);
    }
    static vec2 on_screen(const engine::Camera3D& cam, vec3 at) {
        return cam.unproject_position(at, vec2(WIDTH, HEIGHT));
    }
};

}  // namespace

// The pet in the open gate looking out: the path, the road with its crossing, the café and its
// neighbours across the street, the hedges closing it off.
TEST_F(StreetShots, TheStreetFromTheGate) {
    stand({0.0f, 0.2f, 15.6f}, {0.0f, 0.2f, 30.0f});
    advance(0.6);  // the pet lands, its camera settles behind it
    engine::Image img = shoot("street_from_gate");
    ASSERT_FALSE(img.empty());
    const engine::Camera3D& cam = *pet->camera;
    EXPECT_GT(share(img, around(on_screen(cam, {-3.0f, 3.6f, 39.0f}), 8), cafe_wall), 0.6f)
        << "the café's wall across the street";
    EXPECT_GT(share(img, around(on_screen(cam, {8.0f, 0.0f, 24.5f}), 8), road_grey), 0.6f)
        << "the road";
    EXPECT_GT(share(img, around(on_screen(cam, {0.0f, 0.03f, 25.5f}), 4), stripe_white), 0.6f)
        << "the zebra crossing";
}

// Both hydrants spraying; a bite on the yard's hops the dog to the one on the far sidewalk, where
// it lands in a puff of spray.
TEST_F(StreetShots, ADogHoppingBetweenTheHydrants) {
    advance(0.3);
    street->activate_hydrant("yard");
    street->activate_hydrant("main_street");
    Hydrant* yard = street->hydrant("yard");
    Hydrant* far = street->hydrant("main_street");
    ASSERT_TRUE(yard && far);
    stand(yard->global_position() + vec3(0, 0.3f, -1.5f), yard->global_position());
    advance(Hydrant::COOLDOWN + 0.05);
    yard->offer_item(*pet);
    ASSERT_LT(glm::length(pet->global_position() - far->arrive_point()), 0.3f);
    auto* cam = world->make_child<engine::Camera3D>("ShotCam");
    cam->set_fov(55.0f);
    cam->set_position(far->global_position() + vec3(3.2f, 1.6f, -3.6f));
    cam->look_at(far->global_position() + vec3(-0.3f, 1.0f, -0.6f));
    cam->make_current();
    advance(0.2);
    engine::Image img = shoot("hydrant_hop");
    ASSERT_FALSE(img.empty());
    const vec3 h = far->global_position();
    EXPECT_GT(share(img, around(on_screen(*cam, h + vec3(0, 0.4f, 0)), 12), hydrant_red), 0.4f)
        << "the hydrant";
    const vec2 top = on_screen(*cam, h + vec3(0, 1.0f, 0));
    EXPECT_GT(share(img, clip({int(top.x) - 80, int(top.y) - 160, int(top.x) + 80, int(top.y)}),
                    spray_blue),
              0.01f)
        << "the spray over it";
    const vec3 body = pet->body_mesh->global_position();
    EXPECT_GT(share(img, around(on_screen(*cam, body), 20), coat_brown), 0.2f) << "the dog";
}
