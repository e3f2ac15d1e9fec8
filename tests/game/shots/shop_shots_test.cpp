// Pictures of the shop, the wardrobe and the toy box, drawn by the GL renderer on SDL's
// offscreen driver: the shop's menu open over the yard (the HUD shown), the dog in a party hat
// and a mint coat, and the toy box throwing a ball out. With GRIVVY_RENDER_SHOTS naming a
// folder every picture is saved there as PNG for a person to look at.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/io/json.h"
#include "engine/ui/canvas_layer.h"
#include "game/core/game.h"
#include "game/systems/bulletin_board.h"
#include "game/systems/wardrobe.h"
#include "game/toy_box/toy_box_chest.h"
#include "shots_fixture.h"

using namespace shots;

namespace {

inline bool mint(Hsv c) { return c.h >= 135 && c.h <= 170 && c.s >= 0.2f && c.v >= 0.35f; }
inline bool hat_pink(Hsv c) { return c.h >= 300 && c.h <= 340 && c.s >= 0.4f && c.v >= 0.4f; }
inline bool panel_dark(Hsv c) { return c.v <= 0.2f; }
inline bool chest_blue(Hsv c) { return c.h >= 195 && c.h <= 225 && c.s >= 0.45f && c.v >= 0.3f; }
inline bool ball_red(Hsv c) { return (c.h <= 12 || c.h >= 350) && c.s >= 0.5f && c.v >= 0.4f; }

}  // namespace

TEST_F(YardShots, TheShopMenuOpen) {
    auto* hud = dynamic_cast<engine::CanvasLayer*>(app->tree().first_node_in_group("hud"));
    ASSERT_NE(hud, nullptr);
    hud->show();  // a menu picture keeps the HUD
    auto* shop = dynamic_cast<BulletinBoard*>(app->tree().first_node_in_group("bulletin_board"));
    ASSERT_NE(shop, nullptr);
    Game::get()->add_bones(20);
    shop->open_menu(pet);
    advance(0.2);
    engine::Image img = shoot("shop_menu");
    ASSERT_FALSE(img.empty());
    // The window's dark panel fills the middle, with text on it.
    const Rect middle{WIDTH / 2 - 360, HEIGHT / 2 - 220, WIDTH / 2 + 360, HEIGHT / 2 + 220};
    EXPECT_GT(share(img, middle, panel_dark), 0.5f);
    EXPECT_LT(share(img, middle, panel_dark), 0.97f) << "rows and prices drawn on it";
}

TEST_F(YardShots, ADogInAHatAndADyedCoat) {
    auto* wardrobe = dynamic_cast<Wardrobe*>(Game::get()->meta_node("wardrobe"));
    ASSERT_NE(wardrobe, nullptr);
    advance(0.2);
    Game::get()->add_bones(50);
    wardrobe->activate(*pet, "party_hat");
    wardrobe->activate(*pet, "dye_minty");
    const vec3 spot{-3.0f, 0.2f, 2.0f};
    face_camera(spot, spot + vec3(0.0f, 0.0f, 1.0f));
    advance(0.6);
    const engine::Camera3D& cam = *pet->camera;
    engine::Image img = shoot("dog_dressed");
    ASSERT_FALSE(img.empty());
    expect_not_blank(img);
    const vec3 head = pet->head->global_position();
    const Rect face = around(on_screen(cam, head), pixels(cam, head, pet->head_top * 1.3f));
    EXPECT_GT(share(img, face, mint), 0.15f) << "the dyed coat on the head";
    // The hat's cone, where the pet's size (its life stage) has put it.
    auto* holder = dynamic_cast<engine::Node3D*>(pet->head->find_child("Wardrobe_head"));
    ASSERT_TRUE(holder && holder->child_count() > 0);
    auto* cone = dynamic_cast<engine::Node3D*>(holder->child(0));
    ASSERT_NE(cone, nullptr);
    const vec3 hat = cone->global_position();
    const float size = glm::length(cone->global_transform().basis[1]);
    const Rect above = around(on_screen(cam, hat), pixels(cam, hat, 0.12f * size));
    EXPECT_GT(share(img, above, hat_pink), 0.1f) << "the party hat";
}

TEST_F(YardShots, TheToyBoxPoppingAToy) {
    auto* chest = dynamic_cast<ToyBoxChest*>(app->tree().first_node_in_group("toy_box"));
    ASSERT_NE(chest, nullptr);
    Game::get()->extra()["toy_box"] = Json{{"ball", 1}};
    chest->refresh();
    // The dog before the chest, its camera behind it looking at the chest.
    vec3 front = -chest->global_transform().basis[2];
    front.y = 0.0f;
    front = glm::normalize(front);
    const vec3 spot = chest->global_position() + front * 2.2f + vec3(0.0f, 0.2f, 0.0f);
    face_camera(spot, spot + front);
    pet->look_at({chest->global_position().x, spot.y, chest->global_position().z});
    advance(0.6);
    Prop* ball = chest->pop_for(*pet);
    ASSERT_NE(ball, nullptr);
    advance(0.25);  // in flight
    const engine::Camera3D& cam = *pet->camera;
    engine::Image img = shoot("toy_box_pop");
    ASSERT_FALSE(img.empty());
    expect_not_blank(img);
    const vec3 box = chest->global_position() + vec3(0.0f, 0.4f, 0.0f);
    EXPECT_GT(share(img, around(on_screen(cam, box), pixels(cam, box, 0.5f)), chest_blue), 0.1f);
    const vec3 at = ball->global_position();
    EXPECT_GT(share(img, around(on_screen(cam, at), pixels(cam, at, 0.15f) + 2), ball_red), 0.1f)
        << "the ball in the air";
}
