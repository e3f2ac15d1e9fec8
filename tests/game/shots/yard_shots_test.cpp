// Pictures of the real yard drawn by the GL renderer on SDL's offscreen driver, checked by what
// a broken renderer or scene would lose: the view from the start, the dog's face, the dog
// carrying a stick, the doghouse site half filled and the finished doghouse. With
// GRIVVY_RENDER_SHOTS naming a folder every picture is saved there as PNG for a person to look
// at. Skips only where no GL window can be made at all.
#include "shots_fixture.h"

using namespace shots;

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
    EXPECT_EQ(bite->mode, Bite::Mode::Carry);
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
