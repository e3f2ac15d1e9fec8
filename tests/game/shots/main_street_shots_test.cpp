// Pictures of the main street drawn by the GL renderer on SDL's offscreen driver: the street
// seen from the front gate by the pet's own camera, and a dog hopping between the two hydrants
// with both spraying. With GRIVVY_RENDER_SHOTS naming a folder every picture is saved there as
// PNG. Skips only where no GL window can be made at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/os/os.h"
#include "engine/os/random.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "game/main_street/hydrant.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/main_street.h"
#include "game/world/backyard.h"
#include "shots_fixture.h"

using namespace grivvy;
using glm::vec2;
using glm::vec3;

namespace {

using namespace shots;

// Colour classes of the street, wide enough for light and shade.
bool road_grey(Hsv c) {
    return c.h >= 190 && c.h <= 240 && c.s <= 0.25f && c.v >= 0.35f && c.v <= 0.65f;
}
bool stripe_white(Hsv c) { return c.s <= 0.12f && c.v >= 0.9f; }
// The shop fronts face away from the sun: the café's yellow wall shows olive in the sky's light.
bool cafe_wall(Hsv c) { return c.h >= 60 && c.h <= 110 && c.s >= 0.2f && c.v >= 0.4f; }
bool hydrant_red(Hsv c) { return (c.h <= 12 || c.h >= 350) && c.s >= 0.5f && c.v >= 0.3f; }
bool spray_blue(Hsv c) { return c.h >= 190 && c.h <= 225 && c.s >= 0.2f && c.v >= 0.6f; }

struct StreetShots : YardShots {
    MainStreet* street = nullptr;

    void SetUp() override {
        YardShots::SetUp();
        if (!started()) return;
        street = dynamic_cast<MainStreet*>(world->find_child("MainStreet"));
        ASSERT_NE(street, nullptr);
    }
};

}  // namespace

// The pet in the open gate looking out: the path, the road with its crossing, the café and its
// neighbours across the street, the hedges closing it off.
TEST_F(StreetShots, TheStreetFromTheGate) {
    stand({0.0f, 0.2f, 15.6f}, {0.0f, 0.2f, 30.0f});
    advance(0.6);  // the pet lands, its camera settles behind it
    engine::Image img = shoot("street_from_gate");
    ASSERT_FALSE(img.empty());
    const engine::Camera3D& cam = *pet->camera;
    EXPECT_GT(share(img, around(on_screen(cam, {-3.0f, 3.6f, 39.0f}), 8), cafe_wall), 0.6f)
        << "the café's wall across the street";
    EXPECT_GT(share(img, around(on_screen(cam, {8.0f, 0.0f, 24.5f}), 8), road_grey), 0.6f)
        << "the road";
    EXPECT_GT(share(img, around(on_screen(cam, {0.0f, 0.03f, 25.5f}), 4), stripe_white), 0.6f)
        << "the zebra crossing";
}

// Both hydrants spraying; a bite on the yard's hops the dog to the one on the far sidewalk, where
// it lands in a puff of spray.
TEST_F(StreetShots, ADogHoppingBetweenTheHydrants) {
    advance(0.3);
    street->activate_hydrant("yard");
    street->activate_hydrant("main_street");
    Hydrant* yard = street->hydrant("yard");
    Hydrant* far = street->hydrant("main_street");
    ASSERT_TRUE(yard && far);
    stand(yard->global_position() + vec3(0, 0.3f, -1.5f), yard->global_position());
    advance(Hydrant::COOLDOWN + 0.05);
    yard->offer_item(*pet);
    ASSERT_LT(glm::length(pet->global_position() - far->arrive_point()), 0.3f);
    auto* cam = world->make_child<engine::Camera3D>("ShotCam");
    cam->set_fov(55.0f);
    cam->set_position(far->global_position() + vec3(3.2f, 1.6f, -3.6f));
    cam->look_at(far->global_position() + vec3(-0.3f, 1.0f, -0.6f));
    cam->make_current();
    advance(0.2);
    engine::Image img = shoot("hydrant_hop");
    ASSERT_FALSE(img.empty());
    const vec3 h = far->global_position();
    EXPECT_GT(share(img, around(on_screen(*cam, h + vec3(0, 0.4f, 0)), 12), hydrant_red), 0.4f)
        << "the hydrant";
    const vec2 top = on_screen(*cam, h + vec3(0, 1.0f, 0));
    EXPECT_GT(share(img, clip({int(top.x) - 80, int(top.y) - 160, int(top.x) + 80, int(top.y)}),
                    spray_blue),
              0.01f)
        << "the spray over it";
    const vec3 body = pet->body_mesh->global_position();
    EXPECT_GT(share(img, around(on_screen(*cam, body), 20), coat_brown), 0.2f) << "the dog";
}
