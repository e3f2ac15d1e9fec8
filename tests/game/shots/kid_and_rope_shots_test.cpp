// Pictures of the family kid and the tug rope, drawn by the GL renderer on SDL's offscreen
// driver: the kid throwing its ball to the dog, and two dogs tugging the rope. With
// GRIVVY_RENDER_SHOTS naming a folder every picture is saved there as PNG for a person to look
// at. Skips only where no GL window can be made at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/os/os.h"
#include "engine/os/random.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/label3d.h"
#include "game/components/mouth_carry.h"
#include "game/family_kid/kid.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/family_kid.h"
#include "game/systems/tug_rope.h"
#include "game/world/backyard.h"
#include "game/world/prop.h"
#include "shots_fixture.h"

using namespace grivvy;
using glm::vec2;
using glm::vec3;

namespace {

/// How many pixels within `radius` px of `at` pass `test` (r, g, b in 0..255).
template <class Test>
int pixels_near(const engine::Image& img, vec2 at, int radius, Test test) {
    int n = 0;
    for (int y = int(at.y) - radius; y <= int(at.y) + radius; ++y)
        for (int x = int(at.x) - radius; x <= int(at.x) + radius; ++x) {
            if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) continue;
            const uint8_t* p =
                img.pixels().data() + (size_t(y) * img.width() + x) * engine::Image::CHANNELS;
            n += test(p[0], p[1], p[2]) ? 1 : 0;
        }
    return n;
}

struct KidAndRopeShots : shots::WindowShots {
    void start(std::vector<std::string> args = {}) {
        start_yard({.args = std::move(args), .fixed_seed = false, .hud = false});
        if (!started()) return;
        engine::os::global_random().set_seed(5);
    }
    /// The main view alone, through a camera of the test's own.
    engine::Camera3D* camera(vec3 at, vec3 look) {
        shots::main_view_only(*world);
        return watch(at, look);
    }
    static void place(PetPawn& pet, vec3 pos, vec3 look_at) {
        pet.set_global_position(pos);
        pet.velocity = vec3(0.0f);
        const vec3 d = look_at - pos;
        pet.set_rotation({0, std::atan2(-d.x, -d.z), 0});
        pet.cam_yaw = std::atan2(-d.x, -d.z);
    }
};

bool orange(int r, int g, int b) { return r > 170 && g > 70 && g < 190 && b < 90; }
bool red(int r, int g, int b) { return r > 150 && g < 110 && b < 110; }
/// The label's gold, reddening with the rope's tension.
bool warm(int r, int g, int b) { return r > 200 && g > 60 && b < 110; }
bool rope_beige(int r, int g, int b) { return r > 170 && g > 150 && b > 100 && r - b > 25; }

}  // namespace

// The kid at its spot has just thrown its ball to the dog in front of it: arm up, the red ball
// in the air, "Go get it!" over its head.
TEST_F(KidAndRopeShots, TheKidThrowsTheBall) {
    start();
    auto* sys = dynamic_cast<FamilyKidSystem*>(world->find_child("FamilyKidSystem"));
    ASSERT_NE(sys, nullptr);
    Kid* kid = sys->spawn(true);
    ASSERT_NE(kid, nullptr);
    PetPawn& dog = *world->pawn;
    place(dog, Kid::HOME + vec3(0, 0.2f, 2.2f), Kid::HOME);
    engine::Camera3D* cam =
        camera(Kid::HOME + vec3(4.0f, 2.0f, 2.6f), Kid::HOME + vec3(0, 0.9f, 1.2f));
    advance(0.5);
    kid->on_wag(dog);
    for (int f = 0; f < 120 && kid->state != "await_return"; ++f) advance(1.0 / 60.0);
    ASSERT_EQ(kid->state, "await_return");
    advance(0.1);
    ASSERT_TRUE(kid->ball);
    const vec3 ball = kid->ball->global_position();
    EXPECT_GT(ball.y, 1.0f) << "in the air";
    engine::Image img = shoot("kid_throws_ball");
    ASSERT_FALSE(img.empty());
    EXPECT_GT(pixels_near(img, cam->unproject_position(kid->global_position() + vec3(0, 0.62f, 0)),
                          12, orange),
              60)
        << "the kid's orange shirt";
    EXPECT_GT(pixels_near(img, cam->unproject_position(ball), 8, red), 10) << "the ball in flight";
    EXPECT_EQ(kid->bubble->text(), "Go get it!");
}

// Two dogs at the two ends of the rope, the second pulling away: the rope stretched taut
// between them, "TUG!" over its middle.
TEST_F(KidAndRopeShots, TwoDogsTugTheRope) {
    start({"--players=2"});
    auto* rope = dynamic_cast<TugRope*>(world->find_child("TugRope"));
    ASSERT_NE(rope, nullptr);
    advance(0.6);
    PetPawn& a = *world->pawns.at(0);
    PetPawn& b = *world->pawns.at(1);
    const vec3 h0 = rope->handles[0]->global_position(), h1 = rope->handles[1]->global_position();
    place(a, {h0.x - 0.75f, 0.05f, h0.z}, {h0.x, 0.05f, h0.z});
    place(b, {h1.x + 0.75f, 0.05f, h1.z}, {h1.x, 0.05f, h1.z});
    engine::Camera3D* cam = camera({4.75f, 2.6f, 3.6f}, {4.75f, 0.3f, 8.4f});
    advance(0.25);
    ASSERT_TRUE(a.get_component_as<Bite>("bite")->try_bite());
    ASSERT_TRUE(b.get_component_as<Bite>("bite")->try_bite());
    b.cam_yaw = 0.0f;
    b.bot_input = {0.6f, 0.0f};
    advance(0.3);
    ASSERT_EQ(rope->_tug_pawns.size(), 2u) << "still tugging";
    ASSERT_TRUE(rope->label->visible());
    engine::Image img = shoot("two_dogs_tug");
    ASSERT_FALSE(img.empty());
    EXPECT_GT(pixels_near(img, cam->unproject_position(rope->label->global_position()), 30, warm),
              40)
        << "TUG! over the rope";
    const vec3 middle = rope->segments[4]->global_position();
    EXPECT_GT(pixels_near(img, cam->unproject_position(middle), 6, rope_beige), 6)
        << "the rope's middle";
}
