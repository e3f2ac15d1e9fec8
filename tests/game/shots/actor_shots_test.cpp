// Pictures of the yard's actors drawn by the GL renderer: the gardener chasing the dog that
// took his sausage, the squirrel up a tree, the magpie flying off with a ball and the mail
// carrier's letters in the air. Each is checked for the colours of what it shows.
#include "engine/scene/label3d.h"
#include "game/world/event_mail_carrier.h"
#include "game/world/gardener.h"
#include "game/world/magpie.h"
#include "game/world/squirrel.h"
#include "shots_fixture.h"

using namespace shots;

namespace {

// Hue is in degrees, saturation and value run from 0 to 1.
bool gardener_green(Hsv c) { return c.h >= 100 && c.h <= 140 && c.s >= 0.35f && c.v >= 0.3f; }
// Red lies on both sides of hue 0, so it takes two ranges joined by "or": 355 and 10 both pass,
// 180 does not.
bool sausage_red(Hsv c) { return (c.h <= 15 || c.h >= 350) && c.s >= 0.5f && c.v >= 0.35f; }
bool ball_red(Hsv c) { return (c.h <= 10 || c.h >= 350) && c.s >= 0.5f && c.v >= 0.5f; }
// Looks at brightness alone, since hue means little in a colour this dark.
bool magpie_black(Hsv c) { return c.v <= 0.22f; }
bool paper_white(Hsv c) { return c.s <= 0.09f && c.v >= 0.75f; }
bool carrier_blue(Hsv c) { return c.h >= 200 && c.h <= 230 && c.s >= 0.4f && c.v >= 0.3f; }
// Stricter than paper_white: a pixel with s 0.05 and v 0.8 passes as paper but not as label text.
bool label_white(Hsv c) { return c.s <= 0.08f && c.v >= 0.85f; }
// Brown fur, a dull olive in the canopy's shade: not the sky, the fence or the leaves.
bool squirrel_fur(Hsv c) {
    return c.h >= 15 && c.h <= 80 && c.s >= 0.1f && c.s <= 0.5f && c.v >= 0.15f && c.v <= 0.6f;
}
bool bark_dark(Hsv c) { return c.v < 0.42f; }

struct ActorShots : YardShots {
    engine::Camera3D* cam = nullptr;

    void SetUp() override {
        YardShots::SetUp();
        // A skip in the base SetUp returns from that function only, so this one must stop by
        // itself before it touches the game.
        if (IsSkipped()) return;
        // Off for the tests here, so nothing is borrowed in the middle of a shot; the magpie's
        // test turns it on again.
        Game::get()->borrowers_enabled = false;
    }
    /// A camera of the test's own at `from`, looking at `at`.
    void camera(vec3 from, vec3 at) {
        // The world owns the camera and `cam` only points to it. box_around projects through
        // `cam`, so a test must call camera() first.
        cam = world->make_child<engine::Camera3D>("ShotCam");
        cam->set_fov(55.0f);
        cam->set_position(from);
        cam->look_at(at);
        cam->make_current();
    }
    // Turns a point and a radius in metres into a square on the screen. The half size is at least
    // 3 pixels, so a small or distant target still leaves something to measure.
    Rect box_around(vec3 at, float radius) const {
        return around(on_screen(*cam, at), std::max(pixels(*cam, at, radius), 3));
    }
};

}  // namespace

TEST_F(ActorShots, TheGardenerChasesTheDogWithHisSausage) {
    auto* gardener = dynamic_cast<Gardener*>(world->find_child("Gardener"));
    ASSERT_NE(gardener, nullptr);
    auto* bite = pet->get_component_as<Bite>("bite");
    // The dog takes the sausage from his hand and runs off along his loop; he follows.
    // On open lawn inside his loop, facing the street side.
    gardener->set_global_position({2.0f, 0.1f, -3.5f});
    // Half a turn about y faces him toward +z, where the dog is put 0.9 m in front of him.
    gardener->set_rotation({0.0f, engine::math::PI, 0.0f});
    advance(0.1);
    // Read after the short advance, so the dog is placed by where he really stands.
    const vec3 g = gardener->global_position();
    pet->set_global_position(g + vec3(0.0f, 0.1f, 0.9f));
    pet->look_at(g + vec3(0.0f, 0.1f, 0.0f));
    ASSERT_TRUE(bite->grab(*gardener->offer_item(*pet)));
    // Checked with no step in between: the grab itself has to start the chase.
    ASSERT_EQ(gardener->state, "chase");
    // The dog runs off toward the street side; he follows.
    pet->look_at(pet->global_position() + vec3(0.0f, 0.0f, 3.0f));
    // Bot input is relative to cam_yaw. With the yaw at half a turn, -0.5 on the second axis is a
    // half-strength push toward +z, the way the dog already faces.
    pet->cam_yaw = engine::math::PI;
    pet->bot_input = {0.0f, -0.5f};
    advance(0.9);
    pet->bot_input = {0.0f, 0.0f};
    advance(0.2);
    const vec3 p = pet->global_position(), q = gardener->global_position();
    const vec3 mid = (p + q) * 0.5f;
    // The chase runs along z, so a camera 4.2 m off along x sees the two side by side and neither
    // hides the other.
    camera(mid + vec3(4.2f, 1.4f, 1.2f), mid + vec3(0, 0.6f, 0));
    engine::Image img = shoot("gardener_chase");
    ASSERT_FALSE(img.empty());
    expect_not_blank(img);
    EXPECT_EQ(gardener->state, "chase");
    EXPECT_GT(share(img, box_around(q + vec3(0, 1.05f, 0), 0.4f), gardener_green), 0.15f)
        << "his green shirt";
    EXPECT_GT(share(img, box_around(p + vec3(0, pet->body_top, 0), 0.35f), coat_brown), 0.15f)
        << "the dog";
    // The share asked for is low because the sausage fills little of its box; the muzzle and the
    // lawn take the rest.
    EXPECT_GT(share(img, box_around(pet->mouth->global_position(), 0.15f), sausage_red), 0.03f)
        << "the sausage in its mouth";
}

TEST_F(ActorShots, TheSquirrelTauntsFromATree) {
    auto* squirrel = dynamic_cast<Squirrel*>(world->find_child("Squirrel"));
    ASSERT_NE(squirrel, nullptr);
    squirrel->set_global_position({10.0f, 0.0f, -3.0f});
    squirrel->on_bark(0.5f, {8.0f, 0.3f, -2.0f}, pet);
    // Waits at most 6 s for the state; the assertion after the loop tells a timeout from a taunt.
    for (int i = 0; i < 6 * 60 && squirrel->state != "taunt"; ++i) advance(1.0 / 60);
    ASSERT_EQ(squirrel->state, "taunt");
    advance(0.3);
    const vec3 s = squirrel->global_position();
    const vec3 tree_at = squirrel->flee_tree;
    // The level direction from the trunk to the squirrel. Height is dropped before normalizing, or
    // the climb would tilt the camera's offset.
    vec3 out = s - tree_at;
    out.y = 0.0f;
    out = glm::normalize(out);
    const vec3 across = glm::cross(out, vec3(0, 1, 0));
    // On the squirrel's side of the trunk, 1.2 m out and 2.2 m across, so about 2.5 m away and the
    // trunk does not cover it.
    camera(tree_at + out * 1.2f + across * 2.2f + vec3(0, 1.7f, 0), s + vec3(0, 0.2f, 0));
    engine::Image img = shoot("squirrel_on_tree");
    ASSERT_FALSE(img.empty());
    expect_not_blank(img);
    // Goes through the model's own transform, because "up" for a squirrel clinging to a trunk is
    // not the world's up.
    const vec3 body = squirrel->visual->global_transform().xform({0.0f, 0.09f, 0.0f});
    EXPECT_GT(share(img, box_around(body, 0.06f), squirrel_fur), 0.3f) << "its fur";
    EXPECT_GT(share(img, box_around(tree_at + vec3(0, 1.0f, 0), 0.2f), bark_dark), 0.5f)
        << "the trunk below it";
    EXPECT_GT(share(img, box_around(squirrel->label->global_position(), 0.15f), label_white),
              0.015f)
        << "its taunt";
}

TEST_F(ActorShots, TheMagpieFliesOffWithABall) {
    auto* magpie = dynamic_cast<Magpie*>(world->find_child("Magpie"));
    ASSERT_NE(magpie, nullptr);
    Game::get()->borrowers_enabled = true;
    // About 26 m from the ball, so the dog does not disturb the theft.
    pet->set_global_position({-12.0f, 0.2f, -12.0f});
    Prop* ball = Prop::spawn(*world, "ball", {4.0f, 0.15f, 8.5f});
    advance(0.5);
    // Both waits are cut to zero so that the theft can begin at once; the loop then allows 15 s
    // for it.
    magpie->timer = 0.0f;
    magpie->theft_cooldown = 0.0f;
    for (int i = 0; i < 15 * 60 && magpie->state != "carry"; ++i) advance(1.0 / 60);
    ASSERT_EQ(magpie->state, "carry");
    // It must be this ball, since the yard has other props and the picture is checked at the
    // ball's position.
    ASSERT_EQ(magpie->carried.get(), ball);
    advance(0.4);
    const vec3 m = magpie->global_position();
    // Half a metre below the bird, looking up, so its body does not hide the ball it carries.
    camera(m + vec3(-1.6f, -0.5f, 1.4f), m + vec3(0, -0.1f, 0));
    engine::Image img = shoot("magpie_carrying");
    ASSERT_FALSE(img.empty());
    expect_not_blank(img);
    EXPECT_GT(share(img, box_around(m, 0.15f), magpie_black), 0.1f) << "the black bird";
    EXPECT_GT(share(img, box_around(ball->global_position(), 0.15f), ball_red), 0.15f)
        << "the ball under it";
}

TEST_F(ActorShots, TheMailCarriersLettersFly) {
    auto* carrier = dynamic_cast<EventMailCarrier*>(world->find_child("Event_mail_carrier"));
    ASSERT_NE(carrier, nullptr);
    // Called directly, so the test need not wait for the carrier's visit to come round.
    carrier->_arrive();
    carrier->set_global_position(carrier->_porch + vec3(0.0f, 0.0f, 4.0f));
    pet->set_global_position(carrier->global_position() + vec3(1.0f, 0.2f, 2.5f));
    pet->look_at(carrier->global_position() + vec3(0, 0.2f, 0));
    advance(0.2);
    // Seeded after the last advance and right before the bark, so no other random draw comes in
    // between and shifts the throw.
    engine::os::global_random().set_seed(7);
    engine::os::set_fixed_seed(7);  // the same throw every time
    carrier->on_bark(1.0f, pet->mouth->global_position(), pet);
    advance(0.35);
    // From above and behind the carrier, looking down on their flight away from the dog.
    const vec3 c = carrier->global_position();
    // From the dog to the carrier, level and of length one: with the dog 1 m aside and 2.5 m
    // beyond, about (-0.37, 0, -0.93).
    vec3 away = c - pet->global_position();
    away = glm::normalize(vec3(away.x, 0.0f, away.z));
    const vec3 side = glm::cross(away, vec3(0, 1, 0));
    // The middle of the letters, which the camera aims at: each adds its position divided by their
    // number, so heights of 1, 1.2 and 1.4 give 1.2.
    vec3 mean(0.0f);
    for (const engine::Ref<Prop>& l : carrier->_letters)
        if (l) mean += l->global_position() / float(carrier->_letters.size());
    camera(c - away * 1.2f + side * 1.8f + vec3(0, 3.0f, 0), mean);
    engine::Image img = shoot("letters_flying");
    ASSERT_FALSE(img.empty());
    expect_not_blank(img);
    EXPECT_GT(share(img, box_around(c + vec3(0, 1.05f, 0), 0.35f), carrier_blue), 0.15f)
        << "the carrier's blue uniform";
    int aloft = 0, seen = 0;
    for (const engine::Ref<Prop>& l : carrier->_letters) {
        ASSERT_TRUE(l);
        // A letter below half a metre is not counted as flying and is not looked for in the
        // picture.
        if (l->global_position().y < 0.5f) continue;
        ++aloft;
        seen += share(img, box_around(l->global_position(), 0.1f), paper_white) > 0.02f;
    }
    // Both counts must be 3: a letter in the air that the picture does not show fails the second.
    EXPECT_EQ(aloft, 3);
    EXPECT_EQ(seen, 3) << "white letters in the air";
}
