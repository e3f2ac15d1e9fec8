// Sniff mode in the real yard: the world's colours grey while any pet sniffs, props and dig
// spots light up, and all comes back only when the last sniffer stops.
#include "engine/scene/environment.h"
#include "engine/scene/mesh_instance3d.h"
#include "game/components/sniff.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/dig_spot.h"
#include "game/world/world_fixture.h"

using namespace grivvy;

TEST_F(WorldFixture, TheYardGreysWhileAnyPetSniffs) {
    start_world({"--players=2"});
    ASSERT_EQ(world->pawns.size(), 2u);
    auto* one = world->pawns[0]->get_component_as<Sniff>("sniff");
    auto* two = world->pawns[1]->get_component_as<Sniff>("sniff");
    ASSERT_TRUE(one && two);
    auto* spot = dynamic_cast<DigSpot*>(tree->first_node_in_group("dig_spot"));
    ASSERT_NE(spot, nullptr);
    auto lit = [&] { return spot->mound()->material_overlay() != nullptr; };

    one->set_active(true);
    two->set_active(true);
    run_for(0.5);
    EXPECT_FLOAT_EQ(world->env->adjustment_saturation, Backyard::SNIFF_SATURATION);
    EXPECT_FLOAT_EQ(world->env->adjustment_brightness, Backyard::SNIFF_BRIGHTNESS);
    EXPECT_TRUE(lit());

    one->set_active(false);
    run_for(0.5);
    EXPECT_FLOAT_EQ(world->env->adjustment_saturation, Backyard::SNIFF_SATURATION);
    EXPECT_TRUE(lit());

    two->set_active(false);
    run_for(0.5);
    EXPECT_FLOAT_EQ(world->env->adjustment_saturation, 1.0f);
    EXPECT_FLOAT_EQ(world->env->adjustment_brightness, 1.0f);
    EXPECT_FALSE(lit());
}
