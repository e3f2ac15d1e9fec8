#pragma once
// The real yard in a GL window on SDL's offscreen driver, and the pixel helpers the rendered
// pictures are checked with. With GRIVVY_RENDER_SHOTS naming a folder every picture is saved
// there as PNG for a person to look at.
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
#include <utility>
#include <vector>

#include "engine/app/app.h"
#include "engine/app/window.h"
#include "engine/core/scene_tree.h"
#include "engine/io/image_codec.h"
#include "engine/os/os.h"
#include "engine/os/random.h"
#include "engine/scene/camera3d.h"
#include "engine/ui/canvas_layer.h"
#include "game/components/mouth_carry.h"
#include "game/core/game.h"
#include "game/core/services.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/backyard.h"
#include "game/world/ghost_blueprint.h"
#include "game/world/prop.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace shots {

using namespace grivvy;
using glm::vec2;
using glm::vec3;

constexpr const char* DOGHOUSE = "Blueprint_stick_doghouse";
constexpr int WIDTH = 1280, HEIGHT = 720;
constexpr vec3 PET_BESIDE{-1.9f, 0.2f, 1.0f};

// ---- pixels ----

struct Hsv {
    float h, s, v;  // degrees, 0..1, 0..1
};

/// The pixel at (x, y) of `img`: its red, green, blue and alpha bytes.
inline const uint8_t* px(const engine::Image& img, int x, int y) {
    return img.pixels().data() + (size_t(y) * img.width() + x) * engine::Image::CHANNELS;
}

inline Hsv hsv(const uint8_t* p) {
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
inline bool sky_blue(Hsv c) { return c.h >= 195 && c.h <= 230 && c.s >= 0.12f && c.v >= 0.6f; }
inline bool coat_brown(Hsv c) { return c.h >= 18 && c.h <= 42 && c.s >= 0.3f && c.v >= 0.3f; }
inline bool near_black(Hsv c) { return c.v <= 0.16f; }
inline bool stick_brown(Hsv c) {
    return c.h >= 12 && c.h <= 40 && c.s >= 0.4f && c.v >= 0.2f && c.v <= 0.65f;
}
inline bool site_cyan(Hsv c) { return c.h >= 160 && c.h <= 200 && c.s >= 0.2f && c.v >= 0.5f; }
inline bool roof_red(Hsv c) { return (c.h <= 16 || c.h >= 350) && c.s >= 0.45f && c.v >= 0.3f; }
inline bool wall_tan(Hsv c) { return c.h >= 25 && c.h <= 45 && c.s >= 0.3f && c.v >= 0.35f; }

struct Rect {
    int x0, y0, x1, y1;  // x1, y1 exclusive
};

inline Rect clip(Rect r) {
    return {std::clamp(r.x0, 0, WIDTH), std::clamp(r.y0, 0, HEIGHT), std::clamp(r.x1, 0, WIDTH),
            std::clamp(r.y1, 0, HEIGHT)};
}
inline Rect around(vec2 at, int half) {
    return clip({int(at.x) - half, int(at.y) - half, int(at.x) + half, int(at.y) + half});
}

/// The share (0..1) of the pixels of `r` that are of `kind`.
inline float share(const engine::Image& img, Rect r, Kind kind) {
    r = clip(r);
    long n = 0, hits = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x, ++n)
            if (kind(hsv(img.pixels().data() +
                         (size_t(y) * img.width() + x) * engine::Image::CHANNELS)))
                ++hits;
    return n ? float(hits) / float(n) : 0.0f;
}

/// A drawn frame rather than a cleared or flat one: at least `min_colours` colours, none of
/// them over most of it.
inline void expect_not_blank(const engine::Image& img, size_t min_colours = 400) {
    std::unordered_map<uint32_t, long> bins;  // 5 bits a channel
    const size_t n = size_t(img.width()) * img.height();
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = img.pixels().data() + i * engine::Image::CHANNELS;
        ++bins[(uint32_t(p[0] >> 3) << 10) | (uint32_t(p[1] >> 3) << 5) | uint32_t(p[2] >> 3)];
    }
    long top = 0;
    for (const auto& [bin, count] : bins) top = std::max(top, count);
    EXPECT_GE(bins.size(), min_colours) << "distinct colours";
    EXPECT_LT(float(top) / float(n), 0.4f) << "the commonest colour's share";
}

// ---- the yard in a window ----

/// Hides the HUD: the pictures of the yard look at the 3D view under it.
inline void hide_hud(engine::SceneTree& tree) {
    if (auto* hud = dynamic_cast<engine::CanvasLayer*>(tree.first_node_in_group("hud")))
        hud->hide();
}

/// Shows the main view alone, for a picture through a camera of the test's own while two or
/// more pets play: the split views hidden and the co-op camera stopped where it stands.
inline void main_view_only(Backyard& world) {
    if (engine::Node* coop = world.find_child("CoopCamera"))
        coop->set_process_mode(engine::ProcessMode::Disabled);
    if (engine::CanvasLayer* layer = world.split_layer()) layer->hide();
}

/// Saves `img` as `<name>.png` in the folder GRIVVY_RENDER_SHOTS names, when it names one and
/// `name` is not empty.
inline void save_shot(const std::string& name, const engine::Image& img) {
    const char* dir = std::getenv("GRIVVY_RENDER_SHOTS");
    if (!dir || name.empty() || img.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path file = std::filesystem::path(dir) / (name + ".png");
    EXPECT_TRUE(engine::io::save_png(file, img)) << "cannot save " << file;
}

/// The game in a GL window on SDL's offscreen driver, with no sound card and a user folder of
/// its own. Tests start it with `start_yard` from SetUp and go on only when `started()`.
struct WindowShots : ::testing::Test {
    ScopedEnv no_x11{"DISPLAY", std::nullopt};
    ScopedEnv no_wayland{"WAYLAND_DISPLAY", std::nullopt};
    ScopedEnv driver{"SDL_VIDEODRIVER", "offscreen"};
    ScopedEnv no_sound_card{"SDL_AUDIODRIVER", "dummy"};
    TempUserDir user_dir;
    std::unique_ptr<engine::App> app;
    Backyard* world = nullptr;
    PetPawn* pet = nullptr;  ///< the first player's pet

    struct Start {
        std::vector<std::string> args;  ///< the command line the game sees
        bool fixed_seed = true;         ///< the same world every run (seed 7)
        bool hud = false;               ///< leave the HUD shown over the 3D view
    };

    /// Opens the window and starts the yard in it, one frame drawn, and finds its pet. Skips where
    /// no GL window can be made at all.
    void start_yard(Start start) {
        engine::os::set_args(std::move(start.args));
        if (start.fixed_seed) {
            engine::os::global_random().set_seed(7);
            engine::os::set_fixed_seed(7);
        }
        engine::AppSettings settings;
        settings.window_size = {WIDTH, HEIGHT};
        settings.vsync = false;
        app = std::make_unique<engine::App>(settings);
        if (app->headless()) GTEST_SKIP() << "no GL window on the offscreen driver";
        start_services(app->tree());
        app->tree().change_scene_to(std::make_unique<Backyard>());
        frame();
        world = dynamic_cast<Backyard*>(app->tree().current_scene());
        if (!start.hud) hide_hud(app->tree());
        ASSERT_NE(world, nullptr);
        pet = world->pawn.get();
        ASSERT_NE(pet, nullptr);
    }
    void start_yard() { start_yard(Start{}); }
    /// True when SetUp may go on: the yard started and the test is not skipped.
    bool started() const { return !HasFatalFailure() && !IsSkipped(); }
    void TearDown() override {
        app.reset();
        engine::os::set_args({});
    }

    /// Game time passing, stepped frame by frame without drawing (drawing is the slow part).
    void advance(double seconds) { app->tree().step(int(seconds * 60.0 + 0.5)); }
    /// One pass of the window's loop: events, a 1/60 s frame, drawing.
    void frame() { app->run_frame(1.0 / 60.0); }
    /// The next drawn frame (empty without a window), saved as `<name>.png` when
    /// GRIVVY_RENDER_SHOTS names a folder and a name is given.
    engine::Image shoot(const std::string& name = "") {
        engine::Window* window = app->window();
        if (!window) return {};
        window->request_capture();
        frame();
        engine::Image img = window->last_capture();
        save_shot(name, img);
        return img;
    }
    /// A camera of the test's own at `from` looking at `target`, made current.
    engine::Camera3D* watch(vec3 from, vec3 target, float fov = 50.0f) {
        auto* cam = world->make_child<engine::Camera3D>("ShotCam");
        cam->set_fov(fov);
        cam->set_position(from);
        cam->look_at(target);
        cam->make_current();
        return cam;
    }

    /// Where `cam` shows a world point, and how many pixels `radius` metres there span.
    static vec2 on_screen(const engine::Camera3D& cam, vec3 at) {
        return cam.unproject_position(at, vec2(WIDTH, HEIGHT));
    }
    static int pixels(const engine::Camera3D& cam, vec3 at, float radius) {
        const vec3 up = cam.global_transform().basis[1];
        return int(glm::length(on_screen(cam, at + up * radius) - on_screen(cam, at)) + 0.5f);
    }
    /// The screen box (not clipped) of a sphere of `radius` (m) around `at`, seen by `cam`.
    static Rect sphere_box(const engine::Camera3D& cam, vec3 at, float radius) {
        const vec2 c = on_screen(cam, at);
        const vec3 up = cam.global_transform().basis[1];
        const float r = glm::length(on_screen(cam, at + up * radius) - c);
        return {int(c.x - r), int(c.y - r), int(c.x + r), int(c.y + r)};
    }
};

/// The yard started on the fixed seed with its HUD hidden.
struct YardShots : WindowShots {
    void SetUp() override { start_yard(); }

    /// The next drawn frame, checked to be of the window's size, saved as `<name>.png` when
    /// GRIVVY_RENDER_SHOTS names a folder and a name is given.
    engine::Image shoot(const std::string& name = "") {
        if (!app->window()) return {};
        engine::Image img = WindowShots::shoot(name);
        EXPECT_EQ(img.width(), WIDTH);
        EXPECT_EQ(img.height(), HEIGHT);
        return img;
    }
    /// Stands the pet still at `at` facing `toward`, its camera behind it.
    void stand(vec3 at, vec3 toward) {
        pet->set_global_position(at);
        pet->velocity = vec3(0.0f);
        const vec3 d = toward - at;
        const float yaw = std::atan2(-d.x, -d.z);
        pet->set_rotation({0.0f, yaw, 0.0f});
        pet->cam_yaw = yaw;
        pet->cam_rig->set_global_position(at);
    }
    /// Stands the pet at `at` facing `toward` and turns its camera to look at its face.
    void face_camera(vec3 at, vec3 toward) {
        pet->set_global_position(at);
        pet->look_at({toward.x, at.y, toward.z});
        const vec3 f = pet->forward();
        pet->cam_yaw = std::atan2(f.x, f.z);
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

}  // namespace shots
