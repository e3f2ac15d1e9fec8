// Pictures of build mode in the real yard, drawn by the GL renderer on SDL's offscreen driver:
// the ghost on its fading grid seen from the fly camera, and a lookout tower placed as a set
// and half built. With GRIVVY_RENDER_SHOTS naming a folder every picture is saved there as PNG.
// Skips only where no GL window can be made at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/io/json.h"
#include "engine/os/os.h"
#include "engine/os/random.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "game/components/build_mode.h"
#include "game/core/game.h"
#include "game/core/registry.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/backyard.h"
#include "game/world/ghost_blueprint.h"
#include "game/world/prop.h"
#include "shots_fixture.h"

using namespace grivvy;
using glm::vec2;
using glm::vec3;

namespace {

using shots::clip;
using shots::HEIGHT;
using shots::Rect;
using shots::WIDTH;

using shots::px;

/// The share (0..1) of the pixels of `r` for which `test` holds.
template <class Test>
float share(const engine::Image& img, Rect r, Test test) {
    r = clip(r);
    long n = 0, hits = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x, ++n) hits += test(px(img, x, y), x, y) ? 1 : 0;
    return n ? float(hits) / float(n) : 0.0f;
}

using shots::Hsv;
using shots::hsv;

bool site_cyan(const uint8_t* p) {
    Hsv c = hsv(p);
    return c.h >= 160 && c.h <= 200 && c.s >= 0.2f && c.v >= 0.5f;
}
bool wall_brown(const uint8_t* p) {
    Hsv c = hsv(p);
    return c.h >= 12 && c.h <= 40 && c.s >= 0.4f && c.v >= 0.12f && c.v <= 0.8f;
}

struct BuildShots : shots::YardShots {
    BuildMode* build = nullptr;

    void SetUp() override {
        YardShots::SetUp();
        if (!started()) return;
        build = pet->get_component_as<BuildMode>("build");
        ASSERT_NE(build, nullptr);
    }
    /// The next drawn frame, saved only when `keep`.
    engine::Image shoot(const std::string& name, bool keep = true) {
        return YardShots::shoot(keep ? name : "");
    }
    /// The screen box of a box of `size` centred at `pose`, as `cam` shows it.
    static Rect rect_of(const engine::Camera3D& cam, const engine::Transform3D& pose, vec3 size) {
        vec2 lo(1e9f), hi(-1e9f);
        for (int i = 0; i < 8; ++i) {
            const vec3 c((i & 1 ? 0.5f : -0.5f) * size.x, (i & 2 ? 0.5f : -0.5f) * size.y,
                         (i & 4 ? 0.5f : -0.5f) * size.z);
            const vec2 p = cam.unproject_position(pose.xform(c), vec2(WIDTH, HEIGHT));
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        return clip({int(lo.x), int(lo.y), int(hi.x), int(hi.y)});
    }
    static Rect site_rect(const engine::Camera3D& cam, const GhostBlueprint& site) {
        const vec3 s = site.footprint();
        engine::Transform3D pose = site.global_transform().orthonormalized();
        pose.origin += pose.basis * vec3(0.0f, s.y / 2.0f, 0.0f);
        return rect_of(cam, pose, s);
    }
};

}  // namespace

// Build mode from the fly camera: a green ghost of the stick wall over the path, on a grid
// whose lines fade out around it. The same view with the ghost and grid hidden shows what they
// add: tinted pixels in the ghost, thin lines around it, nothing far from it.
TEST_F(BuildShots, GhostOnTheGrid) {
    pet->set_global_position({0.0f, 0.2f, 6.0f});
    advance(0.3);
    build->set_active(true);
    const std::vector<const Json*> options = build->_unlocked();
    for (size_t i = 0; i < options.size(); ++i)
        if (engine::json::text(*options[i], "id") == "stick_wall") build->_index = int(i);
    advance(1.5);  // the glide ends and "hmm..." is gone
    ASSERT_TRUE(build->_valid);
    engine::Camera3D* cam = build->_fly_cam.get();
    ASSERT_NE(cam, nullptr);
    engine::Image shown = shoot("build_ghost");
    ASSERT_FALSE(shown.empty());
    build->_ghost->hide();
    build->_grid->hide();
    build->_label->hide();
    engine::Image bare = shoot("build_ghost_bare", false);
    ASSERT_FALSE(bare.empty());

    const vec3 size = BuildMode::footprint(*options[size_t(build->_index)]);
    const Rect ghost = rect_of(*cam, build->ghost_pose(), size);
    auto greener = [&](const uint8_t* p, int x, int y) {
        const uint8_t* q = px(bare, x, y);
        return int(p[1]) - int(q[1]) >= 12 && int(p[1]) - int(p[0]) > int(q[1]) - int(q[0]);
    };
    EXPECT_GT(share(shown, ghost, greener), 0.6f) << "the ghost's green tint";
    // The grid's square around the ghost, less the ghost itself: lines, not a fill.
    const float side = std::max(size.x, size.z) + 3.0f;
    engine::Transform3D square = build->ghost_pose();
    square.origin.y = 0.03f;
    const Rect grid = rect_of(*cam, square, {side * 0.8f, 0.0f, side * 0.8f});
    auto outside_ghost = [&](const uint8_t* p, int x, int y) {
        const bool in_ghost = x >= ghost.x0 && x < ghost.x1 && y >= ghost.y0 && y < ghost.y1;
        return !in_ghost && greener(p, x, y);
    };
    const float lines = share(shown, grid, outside_ghost);
    EXPECT_GT(lines, 0.004f) << "grid lines around the ghost";
    EXPECT_LT(lines, 0.6f) << "lines, not a solid square";
    EXPECT_LT(share(shown, {0, 0, WIDTH, HEIGHT / 8}, greener), 0.001f) << "nothing far away";
}

// The lookout tower stamped on the lawn, half built: the front and right walls standing, the
// left wall two thirds full of sticks, the floor in front half full of planks, the rest
// waiting as translucent ghosts.
TEST_F(BuildShots, LookoutTowerHalfBuilt) {
    const Json* tower = Registry::get()->blueprints.find("lookout_tower");
    ASSERT_NE(tower, nullptr);
    pet->set_global_position({6.0f, 0.2f, 12.0f});
    const vec3 at{-4.0f, 0.0f, 9.0f};
    std::vector<std::shared_ptr<Json>> entries = build->place_at(*tower, at, 0.0f);
    ASSERT_EQ(entries.size(), 6u);
    frame();
    auto site = [&](size_t i) {
        for (engine::Node* n : app->tree().nodes_in_group("build_site"))
            if (auto* s = dynamic_cast<GhostBlueprint*>(n); s && s->entry == entries[i]) return s;
        return static_cast<GhostBlueprint*>(nullptr);
    };
    auto deliver = [&](GhostBlueprint* s, const char* item, int n) {
        for (int k = 0; k < n; ++k)
            if (Prop* p = Prop::spawn(*world, item, s->global_position() + vec3(0, 2, 0)))
                s->deposit(*p);
    };
    GhostBlueprint* front = site(0);  // offset z +0.9, toward the camera
    GhostBlueprint* left = site(2);   // offset x -0.9, turned
    GhostBlueprint* right = site(3);  // offset x +0.9, turned
    GhostBlueprint* floor = site(4);  // on the ground in front
    ASSERT_TRUE(front && left && right && floor);
    deliver(front, "stick", 3);
    deliver(right, "stick", 3);
    deliver(left, "stick", 2);
    deliver(floor, "plank", 1);
    ASSERT_TRUE(front->is_built() && right->is_built());
    ASSERT_FALSE(left->is_built() || floor->is_built());

    auto* cam = world->make_child<engine::Camera3D>("ShotCam");
    cam->set_fov(55.0f);
    cam->set_position(at + vec3(3.2f, 3.4f, 5.5f));
    cam->look_at(at + vec3(0.0f, 0.7f, 0.4f));
    cam->make_current();
    advance(2.5);  // the pops settle, the confetti is gone
    engine::Image img = shoot("tower_half_built");
    ASSERT_FALSE(img.empty());
    auto brown = [](const uint8_t* p, int, int) { return wall_brown(p); };
    auto cyan = [](const uint8_t* p, int, int) { return site_cyan(p); };
    EXPECT_GT(share(img, site_rect(*cam, *front), brown), 0.3f) << "the front wall stands";
    EXPECT_GT(share(img, site_rect(*cam, *right), brown), 0.3f) << "the right wall stands";
    EXPECT_GT(share(img, site_rect(*cam, *floor), cyan), 0.3f) << "the floor waits, half full";
}
