// The life_stage check plug-in run by the harness on the shipped yard, as
// `--only=life_stage.cpp`: from a fresh puppy and from a grown dog part-way through its stage,
// every row passes and the pet ends where it started.
#include <algorithm>

#include "engine/scene/node3d.h"
#include "game/autotest/autotest.h"
#include "game/components/extra/life_stage.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/world_fixture.h"

using namespace grivvy;

TEST_F(WorldFixture, LifeStageChecksPassAndPutTheStageBack) {
    struct Case {
        const char* save;  // the "life_stage" section, or none
        const char* stage;
        std::vector<std::string> done;
        float scale;
    };
    for (const Case& c :
         {Case{nullptr, "puppy", {}, 0.72f},
          Case{R"({"version": 1, "stage": "adult", "milestones": ["adult_petted"]})",
               "adult",
               {"adult_petted"},
               1.0f}}) {
        SCOPED_TRACE(c.stage);
        console.clear();
        if (c.save)
            user_file("grivvy_save.json",
                      std::string(R"({"version": 1, "extra": {"life_stage": )") + c.save + "}}");
        start_world({"--autotest", "--only=life_stage.cpp"});
        auto* harness = dynamic_cast<Autotest*>(world->child(-1));
        ASSERT_NE(harness, nullptr);
        // A squirrel treed by chance would meet an adult milestone of its own.
        if (engine::Node* squirrel = world->find_child("Squirrel")) squirrel->queue_free();
        for (int i = 0; i < 60 * 30 && !tree->quit_requested(); ++i) tree->step();
        ASSERT_TRUE(tree->quit_requested());
        EXPECT_EQ(tree->exit_code(), 0);
        const long passes =
            std::count_if(harness->results.begin(), harness->results.end(),
                          [](const std::string& l) { return l.starts_with("PASS  "); });
        EXPECT_EQ(passes, 18);
        EXPECT_EQ(harness->failures, 0);
        EXPECT_NE(std::find(console.begin(), console.end(), "AUTOTEST PASS (0 failures)"),
                  console.end());

        // Put back: the stage, its milestones and its look.
        PetPawn* pet = world->pawn.get();
        auto* stage = pet->get_component_as<LifeStage>("life_stage");
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(stage->current_stage_id(), c.stage);
        EXPECT_EQ(stage->done.ids(), c.done);
        tree->step();
        EXPECT_FLOAT_EQ(dynamic_cast<engine::Node3D*>(pet->visual->child(0))->scale().x, c.scale);
        tree.reset();
    }
}
