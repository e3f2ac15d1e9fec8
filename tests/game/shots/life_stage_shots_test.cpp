// Pictures of the life stages and of the dog playing by itself, drawn by the GL renderer on
// SDL's offscreen driver: a fresh puppy and the same dog grown up, seen by one camera; and the
// yard after the dog was left alone for 25 s. With GRIVVY_RENDER_SHOTS naming a folder every
// picture is saved there as PNG for a person to look at.
#include "shots_fixture.h"

#include "game/components/autonomy.h"
#include "game/components/extra/life_stage.h"

using namespace shots;

namespace {

// The dog's coat, lit or shaded, and not the sandy path under it.
bool coat(Hsv c) { return c.h >= 18 && c.h <= 40 && c.s >= 0.45f && c.v >= 0.35f; }

/// How many rows of `r` the coat shows in (a few pixels at least): the dog's height on screen.
int coat_rows(const engine::Image& img, Rect r) {
    int rows = 0;
    for (int y = r.y0; y < r.y1; ++y)
        rows += share(img, {r.x0, y, r.x1, y + 1}, coat) * float(r.x1 - r.x0) >= 4.0f ? 1 : 0;
    return rows;
}

TEST_F(YardShots, APuppyGrowsIntoADogTheCameraSeesBigger) {
    auto* stage = pet->get_component_as<LifeStage>("life_stage");
    ASSERT_NE(stage, nullptr);
    // Side on, on the lawn, seen from a little above: grass all around it.
    const vec3 at{-3.0f, 0.2f, 8.0f};
    face_camera(at, at + vec3(-1.0f, 0.0f, 0.0f));
    auto* cam = world->make_child<engine::Camera3D>("ShotCam");
    cam->set_fov(40.0f);
    cam->set_global_position(at + vec3(0.0f, 2.6f, 3.6f));
    cam->look_at(at + vec3(0.0f, 0.2f, 0.0f));
    cam->make_current();
    advance(0.5);
    ASSERT_EQ(stage->current_stage_id(), "puppy");
    const vec2 lo = on_screen(*cam, at + vec3(-1.0f, 1.2f, 0.0f));
    const vec2 hi = on_screen(*cam, at + vec3(1.0f, -0.2f, 0.0f));
    const Rect box = clip({int(lo.x), int(lo.y), int(hi.x), int(hi.y)});
    const engine::Image puppy = shoot("life_stage_puppy");
    expect_not_blank(puppy);

    stage->force_state("adult", {});
    advance(0.3);
    const engine::Image adult = shoot("life_stage_adult_dog");
    // The adult stands 1 / 0.72 times the puppy's height, and covers about twice the ground.
    const int small = coat_rows(puppy, box), big = coat_rows(adult, box);
    EXPECT_GT(small, 50);
    EXPECT_GT(float(big), float(small) * 1.25f) << small << " -> " << big;
    const float area = share(puppy, box, coat), grown = share(adult, box, coat);
    EXPECT_GT(grown, area * 1.6f) << area << " -> " << grown;
    stage->force_state("puppy", {});
}

TEST_F(YardShots, LeftAloneTheDogGoesOffOnItsOwn) {
    auto* autonomy = pet->get_component_as<Autonomy>("autonomy");
    ASSERT_NE(autonomy, nullptr);
    const vec3 start = pet->global_position();
    shoot("alone_00s");
    float moved = 0.0f;
    for (int f = 0; f < 25 * 60; ++f) {
        app->tree().step();
        moved = std::max(moved, glm::length(pet->global_position() - start));
    }
    const engine::Image later = shoot("alone_25s");
    expect_not_blank(later);
    EXPECT_GT(moved, 2.0f) << "goal " << autonomy->goal;
}

}  // namespace
