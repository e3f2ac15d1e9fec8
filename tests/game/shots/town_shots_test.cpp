// Pictures of the town map "pimbora" drawn by the GL renderer on SDL's offscreen driver: the
// yard among the town's streets from above, and a street with buildings at pet height. Checked
// by what a broken chunk builder would lose; with GRIVVY_RENDER_SHOTS naming a folder each
// picture is saved there as PNG for a person to look at. Skips where no GL window can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/io/json.h"
#include "engine/os/os.h"
#include "engine/os/random.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/pimbora_city.h"
#include "game/systems/town_geometry.h"
#include "game/world/backyard.h"
#include "shots_fixture.h"

using namespace grivvy;
using glm::vec2;
using glm::vec3;

namespace {

using shots::HEIGHT;
using shots::WIDTH;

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

/// A drawn frame rather than a cleared or flat one (the town shows fewer colours than the yard).
void expect_not_blank(const engine::Image& img) { shots::expect_not_blank(img, 300); }

struct TownShots : shots::YardShots {
    PimboraCity* city = nullptr;

    void SetUp() override {
        start_yard({.args = {"--map=pimbora"}, .fixed_seed = true, .hud = false});
        if (!started()) return;
        city = dynamic_cast<PimboraCity*>(world->find_child("PimboraCity"));
        ASSERT_NE(city, nullptr);
        ASSERT_TRUE(city->active);
    }

    /// Game time passing without drawing, until the streaming has caught up.
    void settle() {
        app->tree().step(60);
        for (int i = 0; i < 600 && !city->queue.empty(); ++i) app->tree().step();
        EXPECT_TRUE(city->queue.empty());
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
