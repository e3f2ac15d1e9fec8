// The pet_look check plug-in run by the harness on the shipped yard, as `--only=pet_look.cpp`.
#include <algorithm>

#include "engine/scene/camera3d.h"
#include "game/autotest/autotest.h"
#include "game/components/element_state.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/world_fixture.h"

using namespace grivvy;

TEST_F(WorldFixture, PetLookChecksPassOnTheShippedYardAndLeaveThePetClean) {
    start_world({"--autotest", "--only=pet_look.cpp"});
    auto* harness = dynamic_cast<Autotest*>(world->child(-1));
    ASSERT_NE(harness, nullptr);
    for (int i = 0; i < 60 * 30 && !tree->quit_requested(); ++i) tree->step();
    ASSERT_TRUE(tree->quit_requested());
    EXPECT_EQ(tree->exit_code(), 0);

    std::vector<std::string> passes;
    for (const std::string& line : harness->results)
        if (line.starts_with("PASS  ")) passes.push_back(line);
    EXPECT_EQ(passes.size(), 6u);
    EXPECT_EQ(harness->failures, 0);
    EXPECT_NE(std::find(console.begin(), console.end(), "AUTOTEST PASS (0 failures)"),
              console.end());

    // Put back: no mud, the pet's own camera, none of the picture cameras left.
    PetPawn* pet = world->pawn.get();
    ASSERT_NE(pet, nullptr);
    EXPECT_EQ(pet->get_component_as<ElementState>("element_state")->mud, 0.0f);
    EXPECT_TRUE(pet->camera->is_current());
    EXPECT_EQ(world->find_child("LookShotCamera"), nullptr);
}
