// The fox species in the real yard: its imported model drawn skinned, mid-trot beside the dog.
#include "engine/scene/animation_tree.h"
#include "game/pawn/pet_model.h"
#include "shots_fixture.h"

namespace shots {
namespace {

inline bool fox_orange(Hsv c) { return c.h >= 12 && c.h <= 32 && c.s >= 0.6f && c.v >= 0.45f; }

}  // namespace

TEST_F(YardShots, AFoxWearsItsModelInTheYard) {
    // A fox trotting across the dog's view, side on.
    auto made = std::make_unique<PetPawn>();
    made->setup("fox", 0);
    PetPawn* fox = world->add_child(std::move(made));
    fox->set_global_position({-6.0f, 0.2f, 1.5f});
    ASSERT_TRUE(fox->anim_blend);
    auto* cam = world->make_child<engine::Camera3D>("ShotCam");
    cam->set_fov(50.0f);
    cam->set_position({-4.0f, 1.0f, 4.5f});
    cam->look_at({-4.0f, 0.4f, 1.5f});
    cam->make_current();
    fox->cam_yaw = -engine::math::PI * 0.5f;  // its stick's "forward" runs along +x
    for (int i = 0; i < 40; ++i) {
        fox->bot_input = {0.0f, -1.0f};
        advance(1.0 / 60.0);
    }
    engine::Image img = shoot("fox_trots");
    ASSERT_FALSE(img.empty());
    expect_not_blank(img);
    EXPECT_GT(fox->anim_blend->blend_position, 3.0f);
    EXPECT_GT(fox->velocity.x, 3.0f);
    // Orange fur where the fox is, none of it where it is not.
    const vec2 at = on_screen(*cam, fox->global_position() + vec3(0, 0.4f, 0));
    const int r = pixels(*cam, fox->global_position() + vec3(0, 0.4f, 0), 0.35f);
    EXPECT_GT(share(img, around(at, r), fox_orange), 0.15f);
    EXPECT_LT(share(img, around(on_screen(*cam, {-6.0f, 0.4f, 1.5f}), r), fox_orange), 0.02f);
}

}  // namespace shots
