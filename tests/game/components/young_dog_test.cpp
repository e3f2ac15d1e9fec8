// The shipped stages of a young dog: a fresh dog is a puppy and grows into a teen while it plays,
// and both must still walk, do zoomies, double-jump, carry, drag and toss well enough for what a
// scripted run of the yard checks (speeds over 1 s, a double jump over 1.2 m, a stick and a ball
// carried, a crate of 6 kg dragged, 20 kg refused, a toss of over 3 m in 0.9 s).
#include "game/components/extra/life_stage.h"
#include "game/components/mouth_carry.h"
#include "game/pawn/pet_fixture.h"

using namespace pet_test;

namespace {

float flat_distance(vec3 a, vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

TEST_F(PetFixture, TheYoungStagesStillDoWhatTheYardAsksOfTheDog) {
    for (const char* stage : {"puppy", "teen"}) {
        SCOPED_TRACE(stage);
        game().extra()["life_stage"] = {{"version", 1}, {"stage", stage}};
        RecordingPet* pet = spawn("dog", 0, {0, 0.2f, 0});
        settle(pet);
        tree->step();
        ASSERT_EQ(pet->get_component_as<LifeStage>("life_stage")->current_stage_id(), stage);

        // Walking, then zoomies, 1 s each, straight ahead.
        vec3 from = pet->global_position();
        pet->bot_input = {0.0f, -1.0f};
        tree->step(60);
        const float walked = flat_distance(pet->global_position(), from);
        from = pet->global_position();
        pet->bot_zoomies = true;
        tree->step(60);
        const float zoomed = flat_distance(pet->global_position(), from);
        pet->bot_input = {0.0f, 0.0f};
        pet->bot_zoomies = false;
        EXPECT_GT(walked, 3.0f);
        EXPECT_GT(zoomed, walked * 1.5f) << walked << " " << zoomed;

        // A jump, and another 0.25 s later.
        tree->step(90);
        settle(pet);
        const float y0 = pet->global_position().y;
        pet->_try_jump(false);
        tree->step(15);
        pet->_try_jump(false);
        tree->step(12);
        EXPECT_GT(pet->global_position().y - y0, 1.2f);

        // The mouth: the toys in it, the crate behind it, the anvil refused, a long toss.
        const auto* bite = pet->get_component_as<Bite>("bite");
        EXPECT_GE(bite->carry_mass_max(), 0.3f);  // the stick, heavier than the ball
        EXPECT_LT(bite->carry_mass_max(), 2.5f);  // the plank is dragged
        EXPECT_GE(bite->drag_mass_max(), 6.0f);
        EXPECT_LT(bite->drag_mass_max(), 20.0f);
        EXPECT_GT(bite->toss_speed() * 0.9f, 3.0f);
        pet->queue_free();
        tree->step();
    }
}

}  // namespace
