// Pictures of the yard's day and night, weather and critters, drawn by the GL renderer on SDL's
// offscreen driver: dusk with the porch light on, a night with fireflies, rain with puddles,
// the rainbow after it, and the chickens shut in their pen. Each is checked against the same
// view without what it shows. With GRIVVY_RENDER_SHOTS naming a folder every picture is saved
// there as PNG. Skips only where no GL window can be made at all.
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
#include "engine/scene/cpu_particles3d.h"
#include "engine/scene/omni_light3d.h"
#include "game/core/services.h"
#include "game/day_night/night_effects.h"
#include "game/day_night/puddle.h"
#include "game/day_night/rainbow.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/critters.h"
#include "game/systems/day_night.h"
#include "game/world/backyard.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

using namespace grivvy;
using glm::vec2;
using glm::vec3;

namespace {

constexpr int WIDTH = 1280, HEIGHT = 720;

struct Rect {
    int x0, y0, x1, y1;  // x1, y1 exclusive
};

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

Rect clip(Rect r) {
    return {std::clamp(r.x0, 0, WIDTH), std::clamp(r.y0, 0, HEIGHT), std::clamp(r.x1, 0, WIDTH),
            std::clamp(r.y1, 0, HEIGHT)};
}
const uint8_t* px(const engine::Image& img, int x, int y) {
    return img.pixels().data() + (size_t(y) * img.width() + x) * engine::Image::CHANNELS;
}
/// How many pixels of `r` pass `test`.
template <class Test>
long pixels(const engine::Image& img, Rect r, Test test) {
    r = clip(r);
    long hits = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) hits += test(hsv(px(img, x, y))) ? 1 : 0;
    return hits;
}
/// The mean brightness (0..1) of `r`.
float brightness(const engine::Image& img, Rect r) {
    r = clip(r);
    double sum = 0.0;
    long n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x, ++n) {
            const uint8_t* p = px(img, x, y);
            sum += (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / 255.0;
        }
    return n ? float(sum / double(n)) : 0.0f;
}

bool water_blue(Hsv c) { return c.h >= 195 && c.h <= 235 && c.s >= 0.15f; }
bool rainbow_red(Hsv c) { return (c.h <= 15 || c.h >= 345) && c.s >= 0.3f && c.v >= 0.5f; }
bool rainbow_violet(Hsv c) { return c.h >= 245 && c.h <= 290 && c.s >= 0.2f && c.v >= 0.5f; }
bool feather_white(Hsv c) { return c.s <= 0.12f && c.v >= 0.72f; }

struct WeatherShots : ::testing::Test {
    ScopedEnv no_x11{"DISPLAY", std::nullopt};
    ScopedEnv no_wayland{"WAYLAND_DISPLAY", std::nullopt};
    ScopedEnv driver{"SDL_VIDEODRIVER", "offscreen"};
    ScopedEnv no_sound_card{"SDL_AUDIODRIVER", "dummy"};
    TempUserDir user_dir;
    std::unique_ptr<engine::App> app;
    Backyard* world = nullptr;
    DayNight* dn = nullptr;
    engine::Camera3D* cam = nullptr;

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
        frame();
        world = dynamic_cast<Backyard*>(app->tree().current_scene());
        ASSERT_NE(world, nullptr);
        dn = dynamic_cast<DayNight*>(app->tree().first_node_in_group("day_night"));
        ASSERT_NE(dn, nullptr);
        dn->paused = true;
        cam = world->make_child<engine::Camera3D>("ShotCam");
        cam->set_fov(60.0f);
        cam->make_current();
    }
    void TearDown() override { app.reset(); }

    void advance(double seconds) { app->tree().step(int(seconds * 60.0 + 0.5)); }
    void frame() { app->run_frame(1.0 / 60.0); }
    void look(vec3 from, vec3 at) {
        cam->set_position(from);
        cam->look_at(at);
    }
    /// The next drawn frame, saved as `<name>.png` when GRIVVY_RENDER_SHOTS names a folder.
    engine::Image shoot(const std::string& name = "") {
        engine::Window* window = app->window();
        if (!window) return {};
        window->request_capture();
        frame();
        engine::Image img = window->last_capture();
        const char* dir = std::getenv("GRIVVY_RENDER_SHOTS");
        if (!img.empty() && dir && !name.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(dir, ec);
            EXPECT_TRUE(engine::io::save_png(std::filesystem::path(dir) / (name + ".png"), img));
        }
        return img;
    }
    Rect around(vec3 at, int half) const {
        const vec2 p = cam->unproject_position(at, vec2(WIDTH, HEIGHT));
        return clip({int(p.x) - half, int(p.y) - half, int(p.x) + half, int(p.y) + half});
    }
};

}  // namespace

// Dusk: the porch light lights the back of the house and the deck around the door.
TEST_F(WeatherShots, DuskWithThePorchLight) {
    dn->set_hour(19.8);
    advance(1.6);
    ASSERT_FLOAT_EQ(dn->porch_light->energy(), night_effects::PORCH_ENERGY);
    look({2.5f, 2.6f, -3.5f}, {0.0f, 1.4f, -11.5f});
    engine::Image lit = shoot("dusk_porch_light");
    ASSERT_FALSE(lit.empty());
    dn->porch_light->set_energy(0.0f);
    engine::Image dark = shoot();
    const Rect porch = around({0.0f, 1.2f, -11.9f}, 120);
    EXPECT_GT(brightness(lit, porch), brightness(dark, porch) * 1.15f);
}

// A night with fireflies glowing over the lawn.
TEST_F(WeatherShots, NightWithFireflies) {
    dn->set_hour(22.0);
    advance(3.0);
    ASSERT_TRUE(dn->fireflies->emitting());
    look({0.0f, 3.0f, 14.0f}, {0.0f, 0.8f, 0.0f});
    engine::Image night = shoot("night_fireflies");
    ASSERT_FALSE(night.empty());
    dn->fireflies->set_visible(false);
    engine::Image without = shoot();
    ASSERT_FALSE(without.empty());
    // Specks of light on the dark lawn: pixels much brighter than without them.
    long specks = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            const Hsv a = hsv(px(night, x, y)), b = hsv(px(without, x, y));
            specks += a.v >= 0.7f && a.v - b.v >= 0.35f ? 1 : 0;
        }
    EXPECT_GT(specks, 40);
}

// Rain with puddles on the lawn, then the rainbow beyond the house when it ends.
TEST_F(WeatherShots, RainWithPuddlesThenTheRainbow) {
    dn->set_hour(15.0);
    dn->start_rain(60.0);
    advance(4.2);  // the puddles have grown
    ASSERT_FALSE(dn->puddles.empty());
    Puddle* puddle = dn->puddles.front().get();
    const vec3 at = puddle->global_position();
    look(at + vec3(0.0f, 3.0f, 4.5f), at);
    engine::Image rain = shoot("rain_puddles");
    ASSERT_FALSE(rain.empty());
    const Rect spot = around(at, 40);
    const long wet = pixels(rain, spot, water_blue);
    puddle->set_visible(false);
    const long dry = pixels(shoot(), spot, water_blue);
    EXPECT_GT(wet, dry + 40 * 40);

    dn->stop_rain();
    advance(3.2);  // faded in
    look({0.0f, 2.0f, 14.0f}, {2.0f, 9.0f, -30.0f});
    engine::Image bow = shoot("rainbow");
    ASSERT_FALSE(bow.empty());
    const Rect sky{0, 0, WIDTH, HEIGHT / 2};
    const long red = pixels(bow, sky, rainbow_red), violet = pixels(bow, sky, rainbow_violet);
    dn->rainbow->hide_rainbow();
    engine::Image plain = shoot();
    EXPECT_GT(red, pixels(plain, sky, rainbow_red) + 500);
    EXPECT_GT(violet, pixels(plain, sky, rainbow_violet) + 500);
}

// The flock shut in its pen, the gate closed behind them.
TEST_F(WeatherShots, ChickensInTheirPen) {
    auto* critters = dynamic_cast<Critters*>(world->find_child("Critters"));
    ASSERT_NE(critters, nullptr);
    if (PetPawn* pet = world->pawn.get()) pet->set_global_position({0.0f, 0.3f, 5.0f});
    advance(0.3);
    critters->debug_pen_all();
    advance(1.0);
    ASSERT_GT(critters->roost_t, 0.0);
    const vec3 pen{13.4f, 0.3f, -13.0f};
    look(pen + vec3(-2.5f, 2.6f, 5.5f), pen);
    engine::Image penned = shoot("chickens_in_pen");
    ASSERT_FALSE(penned.empty());
    const Rect inside = around(pen, 110);
    const long white = pixels(penned, inside, feather_white);
    for (const auto& c : critters->ch) c->set_visible(false);
    EXPECT_GT(white, pixels(shoot(), inside, feather_white) + 300);
}
