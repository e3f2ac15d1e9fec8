/*
 * Checks the hold ring by reading the triangles it emits rather than rendered pixels. Each test
 * sets a progress on a ring in a real scene tree, asks the UI server for its draw list and probes
 * points along the band's middle line. The draw list has to be fetched after the progress changes,
 * as it describes the ring at that moment.
 */
#include <cmath>
#include <limits>

#include "draw_probe.h"
#include "engine/core/math.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/ui_server.h"
#include "game/pause_menu/hold_ring.h"

using engine::Color;
using glm::vec2;
using grivvy::HoldRing;

namespace {

// The probe returns vertex colours unblended, so the 0.25 alpha is part of the match.
const Color TRACK = Color(1, 1, 1, 0.25f);
const Color ORANGE = Color::hex("#ff9f43");

struct HoldRingTest : ::testing::Test {
    engine::SceneTree tree;
    engine::UiServer& ui = engine::UiServer::of(tree);
    HoldRing* ring = tree.root()->make_child<HoldRing>();

    // A point on the ring's middle line, `deg` degrees clockwise from pointing right.
    vec2 on_ring(vec2 c, float r, float deg) const {
        // Screen y grows downward, so a growing angle turns clockwise: 90 is the bottom and -90
        // the top.
        float a = engine::math::deg_to_rad(deg);
        return c + vec2(std::cos(a), std::sin(a)) * r;
    }
};

}  // namespace

TEST_F(HoldRingTest, ProgressIsClampedToZeroToOne) {
    // NaN has its own row because every ordered comparison with it is false, so it can slip
    // through a clamp; it must be stored as 0.
    const std::pair<float, float> cases[] = {
        {1.5f, 1.0f}, {-0.2f, 0.0f}, {0.4f, 0.4f},
        {1.0f, 1.0f}, {0.0f, 0.0f},  {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (auto [in, stored] : cases) {
        ring->set_progress(in);
        EXPECT_FLOAT_EQ(ring->progress(), stored) << in;
    }
    EXPECT_EQ(ring->combined_minimum_size(), vec2(60, 60));
    EXPECT_EQ(ring->mouse_filter(), engine::MouseFilter::Ignore);
}

TEST_F(HoldRingTest, FillsClockwiseFromTheTop) {
    // The title's ring: 68 px square, so r = 34 - 5.
    ring->set_position({100, 200});
    ring->set_size({68, 68});
    // Half of 68 is 34, added to the position (100, 200).
    const vec2 c(134, 234);
    const float r = 29;

    // Empty: only the faint full circle.
    for (float deg : {-90.0f, 0.0f, 90.0f, 180.0f, 45.0f})
        expect_colour(ui.draw_list(), on_ring(c, r, deg), TRACK, "empty ring");
    // Alpha is forced to 1 before comparing, so even a transparent orange vertex would be caught.
    for (const engine::CanvasVertex& v : ui.draw_list().vertices)
        EXPECT_FALSE(same_colour(v.color.with_alpha(1), ORANGE));
    expect_colour(ui.draw_list(), c, std::nullopt, "the middle");

    struct Fill {
        float progress;
        std::vector<float> orange, faint;  // degrees clockwise from pointing right
    };
    // The fill starts at -90 and spans progress times 360 degrees. At 0.25 it ends at 0, so -5 is
    // orange and 5 faint, while -95 shows that it does not grow backwards. At 0.75 it ends at 180,
    // between the probes 175 and 185. The full ring is probed on both sides of its seam, at -90
    // and 265.
    const Fill fills[] = {
        {0.25f, {-85, -45, -5}, {5, 90, 180, -95}},
        {0.75f, {-80, 0, 90, 175}, {185, 220, 260}},
        {1.0f, {-90, -45, 0, 90, 180, 225, 265}, {}},
    };
    for (const Fill& f : fills) {
        ring->set_progress(f.progress);
        const engine::DrawList& list = ui.draw_list();
        std::string what = "progress " + std::to_string(f.progress);
        for (float deg : f.orange) expect_colour(list, on_ring(c, r, deg), ORANGE, what);
        for (float deg : f.faint) expect_colour(list, on_ring(c, r, deg), TRACK, what);
        // The band is 8 px wide about radius r (the joins of 40 segments widen it a hair).
        float near = 1e9f, far = 0;
        for (const engine::CanvasVertex& v : list.vertices) {
            // The comparison includes alpha, so the faded vertices of the antialiased fringe drop
            // out and only the solid edges are measured, expected at 25 and 33.
            if (!same_colour(v.color, ORANGE)) continue;
            float d = glm::length(v.position - c);
            near = std::min(near, d);
            far = std::max(far, d);
        }
        EXPECT_NEAR(near, r - 4, 0.1f) << what;
        EXPECT_NEAR(far, r + 4, 0.1f) << what;
        // Radius 34 lies one pixel past the solid outer edge.
        expect_colour(list, on_ring(c, r + 5, 0), std::nullopt, what + ", outside the band");
    }

    // Back to nothing: the orange arc goes.
    ring->set_progress(0);
    expect_colour(ui.draw_list(), on_ring(c, r, 0), TRACK, "drained");
}
