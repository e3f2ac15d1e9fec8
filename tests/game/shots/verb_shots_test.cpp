// Pictures of the pet's verbs in the real yard, drawn by the GL renderer on SDL's offscreen
// driver: a full bark with its ring and bubble, and the dog flopped as a ragdoll on the lawn.
// With GRIVVY_RENDER_SHOTS naming a folder every picture is saved there as PNG for a person to
// look at. Skips only where no GL window can be made at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/os/os.h"
#include "engine/os/random.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/label3d.h"
#include "game/components/bark.h"
#include "game/components/play_dead.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/backyard.h"
#include "shots_fixture.h"

using namespace grivvy;
using glm::vec2;
using glm::vec3;

namespace {

using shots::HEIGHT;
using shots::WIDTH;
constexpr vec3 LAWN{2.0f, 0.2f, 7.0f};  // open grass, away from the pool and the table

struct Rgb {
    float r, g, b;
};
Rgb rgb(const engine::Image& img, int x, int y) {
    const uint8_t* p =
        img.pixels().data() + (size_t(y) * img.width() + x) * engine::Image::CHANNELS;
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
}

// The bark's ring: pale yellow, bright. The coat: the dog's warm brown.
bool ring_yellow(Rgb c) { return c.r > 0.8f && c.g > 0.78f && c.b < c.g - 0.08f && c.b > 0.35f; }
bool coat_brown(Rgb c) {
    const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    return c.r == hi && c.r > 0.3f && (hi - lo) / hi > 0.3f && c.g > c.b && c.g < c.r * 0.85f;
}
// The bubble's words: light grey letters (after tone mapping) in a black outline.
bool letter_grey(Rgb c) {
    return c.r > 0.8f && std::abs(c.r - c.g) < 0.03f && std::abs(c.g - c.b) < 0.03f;
}
bool outline_black(Rgb c) { return c.r < 0.05f && c.g < 0.05f && c.b < 0.05f; }

using shots::around;
using shots::Rect;

template <class Kind>
float share(const engine::Image& img, Rect r, Kind kind) {
    long n = 0, hits = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x, ++n) hits += kind(rgb(img, x, y));
    return n ? float(hits) / float(n) : 0.0f;
}

struct VerbShots : shots::YardShots {
    void SetUp() override {
        start_yard({.args = {}, .fixed_seed = false, .hud = false});
        if (!started()) return;
        engine::os::global_random().set_seed(5);  // the same tumble every run
        pet->set_global_position(LAWN);
        pet->cam_rig->set_global_position(LAWN);
        advance(0.5);
    }
    /// A camera of the test's own looking at `target` from `from`.
    engine::Camera3D* watch(vec3 from, vec3 target) {
        return YardShots::watch(from, target, 60.0f);
    }
};

}  // namespace

// A full bark seen from above and in front: the ring spreads over the lawn around the dog,
// which shouts its big word.
TEST_F(VerbShots, ABigBark) {
    const vec3 at = pet->global_position();
    engine::Camera3D* cam = watch(at + vec3(0.0f, 5.5f, -6.5f), at + vec3(0, 0.3f, 0));
    auto* bark = pet->get_component_as<Bark>("bark");
    ASSERT_NE(bark, nullptr);
    const float quiet = share(shoot(), {0, 0, WIDTH, HEIGHT}, ring_yellow);
    bark->bark(1.0f);
    advance(0.08);  // the ring is on its way out
    engine::Image img = shoot("bark");
    ASSERT_FALSE(img.empty());
    EXPECT_EQ(pet->bubble->text(), "WOOF!!");
    EXPECT_GT(share(img, {0, 0, WIDTH, HEIGHT}, ring_yellow), quiet + 0.02f) << "the ring";
    const vec3 body = at + vec3(0, pet->body_top + 0.3f, 0);
    EXPECT_GT(share(img, around(on_screen(*cam, body), 20), coat_brown), 0.2f) << "the dog";
    const Rect words = around(on_screen(*cam, pet->bubble->global_position()), 30);
    EXPECT_GT(share(img, words, letter_grey), 0.03f) << "WOOF!!";
    EXPECT_GT(share(img, words, outline_black), 0.2f) << "its outline";
}

// The dog flopped on the lawn and left to lie: its plush look rides the ragdoll at rest.
TEST_F(VerbShots, ARagdollOnTheLawn) {
    auto* pd = pet->get_component_as<PlayDead>("play_dead");
    ASSERT_NE(pd, nullptr);
    pet->velocity = {2.0f, 1.0f, 0.0f};
    pd->flop(1.2f);
    advance(4.0);
    engine::RigidBody3D* torso = pd->ragdoll();
    ASSERT_NE(torso, nullptr);
    const vec3 lies = torso->global_position();
    EXPECT_LT(lies.y, 0.4f) << "lying down";
    engine::Camera3D* cam = watch(lies + vec3(1.6f, 1.4f, 1.9f), lies);
    engine::Image img = shoot("ragdoll");
    ASSERT_FALSE(img.empty());
    EXPECT_GT(share(img, around(on_screen(*cam, lies), 90), coat_brown), 0.25f) << "the coat";
    // Its head and tail lie beside it, not where the standing dog had them.
    const vec3 head = pet->head->global_position();
    EXPECT_LT(head.y, 0.6f);
    EXPECT_GT(share(img, around(on_screen(*cam, head), 30), coat_brown), 0.15f) << "the head";
}
