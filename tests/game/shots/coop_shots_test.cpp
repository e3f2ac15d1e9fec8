// Pictures of split screen and the shared camera: two players side by side and four in the
// two-column grid, each view showing its own pet with dark gaps between the views, and two
// pets close together seen through one shared camera over the whole screen.
#include <string>
#include <vector>

#include "engine/scene/sub_viewport.h"
#include "engine/ui/control.h"
#include "game/systems/coop_camera.h"
#include "shots_fixture.h"

using namespace shots;

namespace {

/// Where the pets stand, far enough apart to keep their own views, and where they look.
struct Spot {
    vec3 at;
    float yaw;
};
constexpr Spot SPOTS[] = {
    {{0.0f, 0.0f, 5.0f}, 0.0f},
    {{-9.0f, 0.0f, 8.0f}, -0.8f},
    {{8.0f, 0.0f, -6.0f}, 2.4f},
    {{-6.0f, 0.0f, -7.0f}, 3.6f},
};

bool dark(Hsv c) { return c.v <= 0.1f; }
/// The lawn's greens: a pet (brown, black, white or ginger) stands out of them.
bool lawn(Hsv c) { return c.h >= 65 && c.h <= 150 && c.s >= 0.25f; }

struct CoopShots : YardShots {
    void stand(size_t i, vec3 at, float yaw) {
        PetPawn* p = world->pawns.at(i).get();
        p->set_global_position(at);
        p->velocity = vec3(0.0f);
        p->cam_yaw = yaw;
        p->cam_rig->set_global_position(at);
    }
    void spread_out() {
        for (size_t i = 0; i < world->pawns.size(); ++i) stand(i, SPOTS[i].at, SPOTS[i].yaw);
    }
    /// The share of lawn around where its own view shows the pet, in screen pixels.
    float lawn_at_pet(const engine::Image& img, size_t i) {
        const PetPawn* p = world->pawns.at(i).get();
        const auto* view = dynamic_cast<engine::SubViewport*>(world->view_viewport(p));
        if (!view) return 0.0f;
        const engine::Rect2 cell = dynamic_cast<engine::Control*>(view->parent())->global_rect();
        const vec2 in_view = p->camera->unproject_position(p->global_position() + vec3(0, 0.4f, 0),
                                                           vec2(view->size()));
        return share(img, around(cell.position + in_view, 10), lawn);
    }
};

}  // namespace

TEST_F(CoopShots, TwoPlayersSplitSideBySide) {
    world->add_player(1);
    spread_out();
    advance(1.0);
    const engine::Image img = shoot("split_two");
    ASSERT_FALSE(img.empty());
    ASSERT_FALSE(world->camera_merged);
    for (size_t i = 0; i < 2; ++i) EXPECT_LT(lawn_at_pet(img, i), 0.3f) << "pet " << i;
    // The 4 px gap between the two views.
    EXPECT_GT(share(img, {639, 0, 641, HEIGHT}, dark), 0.95f);
    EXPECT_LT(share(img, {600, 0, 630, HEIGHT}, dark), 0.5f);
}

TEST_F(CoopShots, FourPlayersFillTheGrid) {
    for (int device = 1; device <= 3; ++device) world->add_player(device);
    spread_out();
    advance(1.0);
    const engine::Image img = shoot("split_four");
    ASSERT_FALSE(img.empty());
    ASSERT_EQ(world->split_viewports().size(), 4u);
    ASSERT_FALSE(world->camera_merged);
    for (size_t i = 0; i < 4; ++i) EXPECT_LT(lawn_at_pet(img, i), 0.3f) << "pet " << i;
    // The gaps between the four views: a column and a row.
    EXPECT_GT(share(img, {639, 0, 641, HEIGHT}, dark), 0.95f);
    EXPECT_GT(share(img, {0, 359, WIDTH, 361}, dark), 0.95f);
}

TEST_F(CoopShots, CloseTogetherTheyShareOneView) {
    world->add_player(1);
    stand(0, {-1.5f, 0.0f, 5.0f}, 0.3f);
    stand(1, {1.5f, 0.0f, 5.0f}, 0.3f);
    advance(1.5);
    auto* coop = dynamic_cast<CoopCamera*>(world->find_child("CoopCamera"));
    ASSERT_TRUE(coop && coop->merged && coop->camera);
    const engine::Image img = shoot("shared_view");
    ASSERT_FALSE(img.empty());
    // Both pets in the one view, and no gap down the middle.
    for (size_t i = 0; i < 2; ++i) {
        const vec2 at =
            on_screen(*coop->camera, world->pawns[i]->global_position() + vec3(0, 0.4f, 0));
        EXPECT_LT(share(img, around(at, 10), lawn), 0.3f) << "pet " << i;
    }
    EXPECT_LT(share(img, {639, 0, 641, HEIGHT}, dark), 0.5f);
    expect_not_blank(img);
}
