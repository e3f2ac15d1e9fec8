#include "engine/scene/camera3d.h"
#include "engine/scene/viewport.h"
#include "game/pawn/pet_pawn.h"
#include "world_fixture.h"

using namespace grivvy;

namespace {

struct PetSpawnTest : WorldFixture {};

}  // namespace

TEST_F(PetSpawnTest, PlayerOnesPetStandsAtTheSpawnWithItsCamera) {
    start_world();
    ASSERT_TRUE(world->pawn);
    ASSERT_EQ(world->pawns.size(), 1u);
    PetPawn* pet = world->pawn.get();
    EXPECT_EQ(world->pawns[0].get(), pet);
    EXPECT_EQ(pet->parent(), world);
    EXPECT_EQ(pet->name(), "Player_dog");
    EXPECT_EQ(pet->player_index, 0);
    const glm::vec3 at = pet->global_position();
    EXPECT_NEAR(at.x, 0.0f, 1e-4);
    EXPECT_NEAR(at.z, 5.0f, 1e-4);
    EXPECT_LE(at.y, 0.2f);
    // The rig starts at the pet, not at the origin, so the first frames do not sweep the yard.
    EXPECT_LT(glm::length(pet->cam_rig->global_position() - at), 1.0f);
    // The pet lands on the lawn and stays there.
    run_for(1.0);
    EXPECT_TRUE(pet->is_on_floor());
    EXPECT_NEAR(pet->global_position().y, 0.0f, 0.05f);
}

TEST_F(PetSpawnTest, EveryPetOfTheStartTakesTheSpeciesArgumentBeforeSystemsAttach) {
    start_world({"--species=cat", "--players=3"});
    ASSERT_EQ(world->pawns.size(), 3u);
    for (size_t i = 0; i < world->pawns.size(); ++i) {
        PetPawn* pet = world->pawns[i].get();
        ASSERT_NE(pet, nullptr);
        EXPECT_EQ(pet->player_index, static_cast<int>(i));
        EXPECT_EQ(pet->name().rfind("Player_cat", 0), 0u);
        EXPECT_FALSE(pet->has_verb("dig"));
        // Made before every feature system.
        for (const auto& c : world->children()) {
            if (c->name() == "AaFixture") {
                EXPECT_LT(pet->index(), c->index());
            }
        }
    }
    EXPECT_EQ(world->pawns[1]->act("jump"), "p2_jump");
}

TEST_F(PetSpawnTest, EveryPetOfTheStartWatchesThroughItsOwnCamera) {
    start_world({"--players=3"});
    ASSERT_EQ(world->pawns.size(), 3u);
    run_for(0.1);
    // Each pet's camera is the current one of its own split view.
    for (size_t i = 0; i < world->pawns.size(); ++i) {
        EXPECT_TRUE(world->pawns[i]->camera->is_current()) << i;
        EXPECT_EQ(world->view_viewport(world->pawns[i].get()),
                  engine::viewport_of(world->pawns[i]->camera.get()))
            << i;
    }
    // Without player 1's pet the others keep their views.
    world->pawns[0]->queue_free();
    tree->step();
    EXPECT_TRUE(world->pawns[1]->camera->is_current());
    EXPECT_TRUE(world->pawns[2]->camera->is_current());
}
