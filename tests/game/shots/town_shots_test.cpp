// Pictures of the town map "pimbora" drawn by the GL renderer on SDL's offscreen driver: the
// yard among the town's streets from above, and a street with buildings at pet height. Checked
// by what a broken chunk builder would lose; with GRIVVY_RENDER_SHOTS naming a folder each
// picture is saved there as PNG for a person to look at. Skips where no GL window can be made.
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
#include "engine/io/json.h"
#include "engine/os/os.h"
#include "engine/os/random.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "game/core/services.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/pimbora_city.h"
#include "game/systems/town_geometry.h"
#include "game/world/backyard.h"
#include "shots_fixture.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

using namespace grivvy;
using glm::vec2;
using glm::vec3;

namespace {

constexpr int WIDTH = 1280, HEIGHT = 720;

// ---- pixels ----

/// The share (0..1) of the picture whose pixels pass `test`.
template <class F>
float share(const engine::Image& img, F&& test) {
    long hits = 0;
    const long n = long(img.width()) * img.height();
    for (long i = 0; i < n; ++i)
        hits += test(img.pixels().data() + size_t(i) * engine::Image::CHANNELS);
    return n ? float(hits) / float(n) : 0.0f;
}

float grey_share(const engine::Image& img) {
    return share(img, [](const uint8_t* p) {
        int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
        return hi - lo < 24 && hi > 40 && hi < 200;
    });
}

/// A drawn frame rather than a cleared or flat one.
void expect_not_blank(const engine::Image& img) {
    std::unordered_map<uint32_t, long> bins;  // 5 bits a channel
    const size_t n = size_t(img.width()) * img.height();
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = img.pixels().data() + i * engine::Image::CHANNELS;
        ++bins[(uint32_t(p[0] >> 3) << 10) | (uint32_t(p[1] >> 3) << 5) | uint32_t(p[2] >> 3)];
    }
    long top = 0;
    for (const auto& [bin, count] : bins) top = std::max(top, count);
    EXPECT_GE(bins.size(), 300u) << "distinct colours";
    EXPECT_LT(float(top) / float(n), 0.4f) << "the commonest colour's share";
}

struct TownShots : ::testing::Test {
    ScopedEnv no_x11{"DISPLAY", std::nullopt};
    ScopedEnv no_wayland{"WAYLAND_DISPLAY", std::nullopt};
    ScopedEnv driver{"SDL_VIDEODRIVER", "offscreen"};
    ScopedEnv no_sound_card{"SDL_AUDIODRIVER", "dummy"};
    TempUserDir user_dir;
    std::unique_ptr<engine::App> app;
    Backyard* world = nullptr;
    PimboraCity* city = nullptr;
    PetPawn* pet = nullptr;

    void SetUp() override {
        engine::os::set_args({"--map=pimbora"});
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
        shots::hide_hud(app->tree());
        ASSERT_NE(world, nullptr);
        city = dynamic_cast<PimboraCity*>(world->find_child("PimboraCity"));
        ASSERT_NE(city, nullptr);
        ASSERT_TRUE(city->active);
        pet = world->pawn.get();
        ASSERT_NE(pet, nullptr);
    }
    void TearDown() override {
        app.reset();
        engine::os::set_args({});
    }

    /// Game time passing without drawing, until the streaming has caught up.
    void settle() {
        app->tree().step(60);
        for (int i = 0; i < 600 && !city->queue.empty(); ++i) app->tree().step();
        EXPECT_TRUE(city->queue.empty());
    }
    void frame() { app->run_frame(1.0 / 60.0); }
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
};

}  // namespace

// The yard in the middle of the town from a camera high above its gate.
TEST_F(TownShots, TheYardAmongTheStreetsFromAbove) {
    settle();
    auto* cam = world->make_child<engine::Camera3D>("ShotCam");
    cam->set_fov(60.0f);
    // A drone's near plane: the flat layers lie millimetres above the ground.
    cam->set_near(1.0f);
    cam->set_position({0.0f, 150.0f, 110.0f});
    cam->look_at({0.0f, 0.0f, -20.0f});
    cam->make_current();
    engine::Image img = shoot("town_from_above");
    ASSERT_FALSE(img.empty());
    expect_not_blank(img);
    EXPECT_GT(grey_share(img), 0.05f) << "streets";
}

// Player 1's camera on the longest street of the chunk north-west of the yard, the densest of
// the four around it, looking along the street.
TEST_F(TownShots, AStreetWithBuildingsAtPetHeight) {
    town_map::Chunk chunk = town_map::parse_chunk(city->read_chunk("-1_-1"));
    vec2 at(0.0f), along(1.0f, 0.0f);
    float longest = 0.0f;
    for (const town_map::Road& road : chunk.roads)
        for (size_t i = 0; i + 1 < road.pts.size(); ++i) {
            float len = glm::length(road.pts[i + 1] - road.pts[i]);
            if (len <= longest || road.w < 6.0f) continue;
            longest = len;
            at = (road.pts[i] + road.pts[i + 1]) * 0.5f;
            along = (road.pts[i + 1] - road.pts[i]) / len;
        }
    ASSERT_GT(longest, 20.0f);
    pet->control_locked.hold("shot");
    pet->set_global_position({at.x, 0.2f, at.y});
    const float yaw = std::atan2(-along.x, -along.y);  // facing along the street
    pet->set_rotation({0.0f, yaw, 0.0f});
    pet->cam_yaw = yaw;
    settle();
    engine::Image img = shoot("town_street");
    ASSERT_FALSE(img.empty());
    expect_not_blank(img);
    // Walls in their pastel colours on both sides, the street below, the sky above.
    auto in = [&](int x0, int y0, int x1, int y1, auto&& test) {
        long hits = 0, n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n)
                hits += test(img.pixels().data() +
                             (size_t(y) * img.width() + x) * engine::Image::CHANNELS);
        return float(hits) / float(n);
    };
    auto pale = [](const uint8_t* p) { return std::min({p[0], p[1], p[2]}) > 110; };
    auto sky = [](const uint8_t* p) { return p[2] > p[0] + 25 && p[2] > 170; };
    EXPECT_GT(in(0, 100, 300, 500, pale), 0.4f) << "walls on the left";
    EXPECT_GT(in(980, 100, 1280, 500, pale), 0.4f) << "walls on the right";
    EXPECT_GT(in(540, 0, 740, 60, sky), 0.3f) << "sky down the street";
}
