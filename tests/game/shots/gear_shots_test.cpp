// Pictures of the gear, drawn by the GL renderer on SDL's offscreen driver: the dog gliding
// over the lawn under its cape, and the ball hat launching a ball. With GRIVVY_RENDER_SHOTS
// naming a folder every picture is saved there as PNG for a person to look at. Skips only
// where no GL window can be made at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/os/os.h"
#include "engine/os/random.h"
#include "engine/scene/camera3d.h"
#include "game/components/extra/gear.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/backyard.h"
#include "game/world/prop.h"
#include "shots_fixture.h"

using namespace grivvy;
using glm::vec2;
using glm::vec3;

namespace {

using shots::HEIGHT;
using shots::WIDTH;

struct Rgb {
    float r, g, b;
};
using shots::Rect;

// The cape and the ball: a strong red. The hat's nub: yellow-green.
bool red(Rgb c) { return c.r > 0.45f && c.g < c.r * 0.55f && c.b < c.r * 0.55f; }
bool nub_green(Rgb c) { return c.g > 0.45f && c.g > c.r * 0.95f && c.b < c.g * 0.55f; }

template <class Kind>
float share(const engine::Image& img, Rect r, Kind kind) {
    r = {std::clamp(r.x0, 0, WIDTH), std::clamp(r.y0, 0, HEIGHT), std::clamp(r.x1, 0, WIDTH),
         std::clamp(r.y1, 0, HEIGHT)};
    long n = 0, hits = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x, ++n) {
            const uint8_t* p =
                img.pixels().data() + (size_t(y) * img.width() + x) * engine::Image::CHANNELS;
            hits += kind(Rgb{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f});
        }
    return n ? float(hits) / float(n) : 0.0f;
}

struct GearShots : shots::YardShots {
    Gear* gear = nullptr;

    void SetUp() override {
        YardShots::SetUp();
        if (!started()) return;
        gear = pet->get_component_as<Gear>("gear");
        ASSERT_NE(gear, nullptr);
    }
    void place(vec3 at) {
        pet->set_global_position(at);
        pet->set_rotation(vec3(0.0f));  // facing -z, toward the house
        pet->velocity = vec3(0.0f);
        pet->cam_rig->set_global_position(at);
    }
};

}  // namespace

// The dog high over the lawn with the cape spread over its back, held at the glide's fall.
TEST_F(GearShots, ADogGlidingWithTheCape) {
    gear->equip("cape_glider", false);
    place({-3.0f, 4.5f, 9.0f});
    gear->bot_glide = true;
    advance(0.6);
    ASSERT_TRUE(gear->gliding);
    const vec3 at = pet->global_position();
    engine::Camera3D* cam = watch(at + vec3(2.0f, 2.0f, 2.6f), at + vec3(0.0f, 0.5f, -0.2f));
    engine::Image img = shoot("gear_glide");
    ASSERT_FALSE(img.empty());
    EXPECT_TRUE(gear->gliding);
    EXPECT_GT(at.y, 2.0f) << "still high in the air";
    // The cape over the back, red against the lawn and the coat.
    auto* cape = gear->_visual->get_node_as<engine::Node3D>("Cape");
    ASSERT_NE(cape, nullptr);
    const vec3 sheet = cape->global_transform().xform({0.0f, 0.0f, 0.36f});
    EXPECT_GT(share(img, sphere_box(*cam, sheet, 0.15f), red), 0.3f) << "the cape";
}

// The hat on the dog's head and a ball just launched from it, flying ahead.
TEST_F(GearShots, TheBallHatLaunching) {
    gear->equip("ball_hat", false);
    place({-3.0f, 0.2f, 9.0f});
    advance(0.5);
    Prop* ball = gear->_launch_ball();
    ASSERT_NE(ball, nullptr);
    advance(0.15);
    const vec3 at = pet->global_position();
    engine::Camera3D* cam = watch(at + vec3(4.2f, 1.4f, -0.6f), at + vec3(0.0f, 0.6f, -1.4f));
    engine::Image img = shoot("gear_ball_hat");
    ASSERT_FALSE(img.empty());
    EXPECT_GT(share(img, sphere_box(*cam, ball->global_position(), 0.1f), red), 0.25f)
        << "the ball";
    const vec3 nub = pet->head->global_position() + vec3(0.0f, pet->head_top + 0.13f, 0.0f);
    EXPECT_GT(share(img, sphere_box(*cam, nub, 0.06f), nub_green), 0.15f) << "the hat's ball";
}
