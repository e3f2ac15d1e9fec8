// Pictures of the yard's day and night, weather and critters, drawn by the GL renderer on SDL's
// offscreen driver: dusk with the porch light on, a night with fireflies, rain with puddles,
// the rainbow after it, and the chickens shut in their pen. Each is checked against the same
// view without what it shows. With GRIVVY_RENDER_SHOTS naming a folder every picture is saved
// there as PNG. Skips only where no GL window can be made at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/os/os.h"
#include "engine/os/random.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/cpu_particles3d.h"
#include "engine/scene/omni_light3d.h"
#include "game/day_night/night_effects.h"
#include "game/day_night/puddle.h"
#include "game/day_night/rainbow.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/critters.h"
#include "game/systems/day_night.h"
#include "game/world/backyard.h"
#include "shots_fixture.h"

using namespace grivvy;
using glm::vec2;
using glm::vec3;

namespace {

using shots::clip;
using shots::HEIGHT;
using shots::Hsv;
using shots::hsv;
using shots::Rect;
using shots::WIDTH;

using shots::px;
/// How many pixels of `r` pass `test`.
template <class Test>
long count_pixels(const engine::Image& img, Rect r, Test test) {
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

struct WeatherShots : shots::WindowShots {
    DayNight* dn = nullptr;
    engine::Camera3D* cam = nullptr;

    void SetUp() override {
        start_yard({.args = {}, .fixed_seed = true, .hud = true});
        if (!started()) return;
        dn = dynamic_cast<DayNight*>(app->tree().first_node_in_group("day_night"));
        ASSERT_NE(dn, nullptr);
        dn->paused = true;
        cam = world->make_child<engine::Camera3D>("ShotCam");
        cam->set_fov(60.0f);
        cam->make_current();
    }
    void look(vec3 from, vec3 at) {
        cam->set_position(from);
        cam->look_at(at);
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
    const long wet = count_pixels(rain, spot, water_blue);
    puddle->set_visible(false);
    const long dry = count_pixels(shoot(), spot, water_blue);
    EXPECT_GT(wet, dry + 40 * 40);

    dn->stop_rain();
    advance(3.2);  // faded in
    look({0.0f, 2.0f, 14.0f}, {2.0f, 9.0f, -30.0f});
    engine::Image bow = shoot("rainbow");
    ASSERT_FALSE(bow.empty());
    const Rect sky{0, 0, WIDTH, HEIGHT / 2};
    const long red = count_pixels(bow, sky, rainbow_red),
               violet = count_pixels(bow, sky, rainbow_violet);
    dn->rainbow->hide_rainbow();
    engine::Image plain = shoot();
    EXPECT_GT(red, count_pixels(plain, sky, rainbow_red) + 500);
    EXPECT_GT(violet, count_pixels(plain, sky, rainbow_violet) + 500);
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
    const long white = count_pixels(penned, inside, feather_white);
    for (const auto& c : critters->ch) c->set_visible(false);
    EXPECT_GT(white, count_pixels(shoot(), inside, feather_white) + 300);
}
