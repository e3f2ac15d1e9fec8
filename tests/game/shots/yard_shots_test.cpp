// Pictures of the real yard drawn by the GL renderer on SDL's offscreen driver, checked by what
// a broken renderer or scene would lose: the view from the start, the dog's face, the dog
// carrying a stick, the doghouse site half filled and the finished doghouse. With
// GRIVVY_RENDER_SHOTS naming a folder every picture is saved there as PNG for a person to look
// at. Skips only where no GL window can be made at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>

#include "engine/app/app.h"
#include "engine/app/window.h"
#include "engine/core/scene_tree.h"
#include "engine/io/image_codec.h"
#include "engine/os/os.h"
#include "engine/os/random.h"
#include "engine/scene/camera3d.h"
#include "game/components/mouth_carry.h"
#include "game/core/game.h"
#include "game/core/services.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/backyard.h"
#include "game/world/ghost_blueprint.h"
#include "game/world/prop.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

using namespace grivvy;
using glm::vec2;
using glm::vec3;

namespace {

constexpr const char* DOGHOUSE = "Blueprint_stick_doghouse";
constexpr int WIDTH = 1280, HEIGHT = 720;
constexpr vec3 PET_BESIDE{-1.9f, 0.2f, 1.0f};

// ---- pixels ----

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

// Colour classes of the yard, wide enough for light and shade on them.
bool sky_blue(Hsv c) { return c.h >= 195 && c.h <= 230 && c.s >= 0.12f && c.v >= 0.6f; }
bool coat_brown(Hsv c) { return c.h >= 18 && c.h <= 42 && c.s >= 0.3f && c.v >= 0.3f; }
bool near_black(Hsv c) { return c.v <= 0.16f; }
bool stick_brown(Hsv c) {
    return c.h >= 12 && c.h <= 40 && c.s >= 0.4f && c.v >= 0.2f && c.v <= 0.65f;
}
bool site_cyan(Hsv c) { return c.h >= 160 && c.h <= 200 && c.s >= 0.2f && c.v >= 0.5f; }
bool roof_red(Hsv c) { return (c.h <= 16 || c.h >= 350) && c.s >= 0.45f && c.v >= 0.3f; }
bool wall_tan(Hsv c) { return c.h >= 25 && c.h <= 45 && c.s >= 0.3f && c.v >= 0.35f; }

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

/// A drawn frame rather than a cleared or flat one: many colours, none of them over most of it.
void expect_not_blank(const engine::Image& img) {
    std::unordered_map<uint32_t, long> bins;  // 5 bits a channel
    const size_t n = size_t(img.width()) * img.height();
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = img.pixels().data() + i * engine::Image::CHANNELS;
        ++bins[(uint32_t(p[0] >> 3) << 10) | (uint32_t(p[1] >> 3) << 5) | uint32_t(p[2] >> 3)];
    }
    long top = 0;
    for (const auto& [bin, count] : bins) top = std::max(top, count);
    EXPECT_GE(bins.size(), 400u) << "distinct colours";
    EXPECT_LT(float(top) / float(n), 0.4f) << "the commonest colour's share";
}

// ---- the yard in a window ----

struct YardShots : ::testing::Test {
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
        engine::os::global_random().set_seed(7);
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
        pet = world->pawn.get();
        ASSERT_NE(pet, nullptr);
    }
    void TearDown() override { app.reset(); }

    /// Game time passing, stepped frame by frame without drawing (drawing is the slow part).
    void advance(double seconds) { app->tree().step(int(seconds * 60.0 + 0.5)); }
    /// One pass of the window's loop: events, a 1/60 s frame, drawing.
    void frame() { app->run_frame(1.0 / 60.0); }
    /// The next drawn frame, saved as `<name>.png` when GRIVVY_RENDER_SHOTS names a folder.
    engine::Image shoot(const std::string& name) {
        engine::Window* window = app->window();
        if (!window) return {};
        window->request_capture();
        frame();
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
    /// Stands the pet at `at` facing `toward` and turns its camera to look at its face.
    void face_camera(vec3 at, vec3 toward) {
        pet->set_global_position(at);
        pet->look_at({toward.x, at.y, toward.z});
        const vec3 f = pet->forward();
        pet->cam_yaw = std::atan2(f.x, f.z);
    }

    /// Where `cam` shows a world point, and how many pixels `radius` metres there span.
    static vec2 on_screen(const engine::Camera3D& cam, vec3 at) {
        return cam.unproject_position(at, vec2(WIDTH, HEIGHT));
    }
    static int pixels(const engine::Camera3D& cam, vec3 at, float radius) {
        const vec3 up = cam.global_transform().basis[1];
        return int(glm::length(on_screen(cam, at + up * radius) - on_screen(cam, at)) + 0.5f);
    }

    GhostBlueprint* doghouse() const {
        return dynamic_cast<GhostBlueprint*>(world->find_child(DOGHOUSE));
    }
    void deliver(GhostBlueprint& site, std::initializer_list<const char*> items) {
        for (const char* id : items) {
            Prop* prop = Prop::spawn(*world, id, site.global_position() + vec3(0, 1, 0));
            ASSERT_NE(prop, nullptr) << id;
            site.deposit(*prop);
        }
    }
    /// The screen box around the site's footprint, `rise` times its height, seen by `cam`.
    Rect site_rect(const GhostBlueprint& site, const engine::Camera3D& cam,
                   float rise = 1.0f) const {
        vec3 s = site.footprint();
        s.y *= rise;
        vec2 lo(1e9f), hi(-1e9f);
        for (int i = 0; i < 8; ++i) {
            vec3 corner((i & 1 ? 0.5f : -0.5f) * s.x, i & 2 ? s.y : 0.0f,
                        (i & 4 ? 0.5f : -0.5f) * s.z);
            vec2 p =
                cam.unproject_position(site.global_transform().xform(corner), vec2(WIDTH, HEIGHT));
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        return clip({int(lo.x), int(lo.y), int(hi.x), int(hi.y)});
    }
};

}  // namespace

// Player 1's pet camera right after start: the yard under a blue sky, the pet in the middle.
TEST_F(YardShots, StartView) {
    advance(0.5);  // the pet lands, the camera settles behind it
    engine::Image img = shoot("start_view");
    ASSERT_FALSE(img.empty());
    expect_not_blank(img);
    EXPECT_GT(share(img, {0, 0, WIDTH, HEIGHT / 10}, sky_blue), 0.5f) << "sky blue in the top rows";
    const engine::Camera3D& cam = *pet->camera;
    const vec3 body = pet->global_position() + vec3(0.0f, pet->body_top, 0.0f);
    Rect r = around(on_screen(cam, body), pixels(cam, body, 0.4f));
    EXPECT_GT(share(img, r, coat_brown), 0.2f) << "the pet's coat";
}

// The dog seen from the front by its own camera, then carrying a stick in its mouth.
TEST_F(YardShots, DogFaceAndCarrying) {
    advance(0.3);
    const vec3 spot{-3.0f, 0.2f, 2.0f};
    face_camera(spot, spot + vec3(0.0f, 0.0f, 1.0f));
    advance(0.5);  // the camera catches up with the moved pet
    const engine::Camera3D& cam = *pet->camera;
    {
        engine::Image img = shoot("dog_front");
        ASSERT_FALSE(img.empty());
        expect_not_blank(img);
        const vec3 head = pet->head->global_position();
        Rect r = around(on_screen(cam, head), pixels(cam, head, pet->head_top * 1.3f));
        EXPECT_GT(share(img, r, coat_brown), 0.2f) << "the coat around the head";
        EXPECT_GT(share(img, r, near_black), 0.01f) << "nose and pupils";
    }

    auto* bite = pet->get_component_as<Bite>("bite");
    ASSERT_NE(bite, nullptr);
    Prop* stick =
        Prop::spawn(*world, "stick", pet->mouth->global_position() + pet->forward() * 0.3f);
    ASSERT_NE(stick, nullptr);
    ASSERT_TRUE(bite->grab(*stick));
    EXPECT_EQ(bite->mode, "carry");
    // A three-quarter view from the front while the stick settles in the mouth.
    pet->cam_yaw += 0.6f;
    advance(0.3);
    ASSERT_TRUE(bite->is_carrying());
    engine::Image img = shoot("carrying");
    ASSERT_FALSE(img.empty());
    expect_not_blank(img);
    const vec3 mouth = pet->mouth->global_position();
    Rect r = around(on_screen(cam, mouth), pixels(cam, mouth, 0.3f));
    EXPECT_GT(share(img, r, stick_brown), 0.05f) << "the stick at the mouth";
    const vec3 body = pet->global_position() + vec3(0.0f, pet->body_top, 0.0f);
    Rect rb = around(on_screen(cam, body), pixels(cam, body, 0.4f));
    EXPECT_GT(share(img, rb, coat_brown), 0.2f) << "the coat";
}

// The doghouse site half filled, then finished, from a camera over the lawn.
TEST_F(YardShots, DoghouseHalfFilledAndFinished) {
    GhostBlueprint* site = doghouse();
    ASSERT_NE(site, nullptr);
    Game::get()->discover_smell("stick");
    ASSERT_TRUE(site->unlocked());
    auto* cam = world->make_child<engine::Camera3D>("ShotCam");
    cam->set_fov(55.0f);
    cam->set_position({-6.2f, 2.6f, -6.0f});
    cam->look_at(site->global_position() + vec3(0.4f, 0.9f, 0.2f));
    cam->make_current();
    // The pet near the site (which then shows its label), out of its way.
    pet->set_global_position(site->global_position() + PET_BESIDE);
    pet->look_at(site->global_position() + vec3(0.0f, 0.2f, 0.0f));

    deliver(*site, {"stick", "stick", "plank"});
    ASSERT_EQ(site->missing(), 3);
    advance(0.7);
    {
        engine::Image img = shoot("site_half_filled");
        ASSERT_FALSE(img.empty());
        expect_not_blank(img);
        Rect r = site_rect(*site, *cam);
        EXPECT_GT(share(img, r, site_cyan), 0.3f) << "the cyan fill";
        EXPECT_LT(share(img, site_rect(*site, *cam, 1.4f), roof_red), 0.02f) << "no roof yet";
    }

    deliver(*site, {"stick", "stick", "plank"});
    ASSERT_TRUE(site->is_built());
    advance(2.5);  // the pop settles and the confetti is gone
    engine::Image img = shoot("doghouse_built");
    ASSERT_FALSE(img.empty());
    expect_not_blank(img);
    Rect r = site_rect(*site, *cam, 1.4f);  // and the roof above
    EXPECT_LT(share(img, r, site_cyan), 0.03f) << "no cyan left";
    EXPECT_GT(share(img, r, roof_red), 0.05f) << "the roof";
    EXPECT_GT(share(img, r, wall_tan), 0.2f) << "the walls";
}
