// The feel-tuning panel reads player 1's numbers without changing them and writes only what
// a slider moves; the held reset key starts over after 3 s and not before.
#include "engine/io/json.h"
#include "engine/ui/range.h"
#include "game/ui/tuning_panel.h"
#include "hud_fixture.h"

using namespace grivvy;
namespace ej = engine::json;

namespace {

using TuningTest = HudFixture;
using ResetTest = HudFixture;

// Off the sliders' grid and above the walk slider's maximum (12), and no mouth section.
constexpr const char* ZIPPY = R"({"id": "zippy", "verbs": ["move"],
    "locomotion": {"walk_speed": 15.0, "turn_rate": 5.03}})";

double loco(const PetPawn& pet, const char* key) { return ej::num(pet.loco(), key, -1.0); }

}  // namespace

TEST_F(TuningTest, BuildingThePanelChangesNoNumberAndASliderChangesOnlyPlayer1) {
    start_hud({"--species=zippy", "--players=2"}, {{"zippy", ZIPPY}});
    // Only the rows the copy holds: two locomotion numbers, no mouth rows.
    const std::vector<engine::Control*> sliders = hud->tuning->sliders();
    ASSERT_EQ(sliders.size(), 2u);
    EXPECT_EQ(loco(*pet(0), "walk_speed"), 15.0);
    EXPECT_EQ(loco(*pet(0), "turn_rate"), 5.03);
    auto* walk = dynamic_cast<engine::HSlider*>(sliders[0]);
    ASSERT_NE(walk, nullptr);
    EXPECT_DOUBLE_EQ(walk->value(), 12.0) << "the slider shows its end";
    EXPECT_EQ(text_of(walk->parent()->child(0)), "walk_speed  15.00");

    // Moving it writes the snapped value into player 1's copy.
    walk->set_value(7.03);
    EXPECT_NEAR(loco(*pet(0), "walk_speed"), 7.05, 1e-9);
    EXPECT_EQ(text_of(walk->parent()->child(0)), "walk_speed  7.05");
    EXPECT_EQ(loco(*pet(1), "walk_speed"), 15.0);
}

TEST_F(ResetTest, HoldingF9ThreeSecondsStartsOverAndLettingGoSoonerDoesNot) {
    start_hud();
    // The squirrel treed by chance pays a dare's bones in the middle of the count.
    if (engine::Node* squirrel = world->find_child("Squirrel")) squirrel->queue_free();
    game().bones = 40;
    game().save_game();
    ASSERT_TRUE(engine::io::exists(Game::save_path()));
    hud->clear_toasts();
    input().action_press("reset_save");
    run_for(2.9);
    input().action_release("reset_save");
    tree->step();
    EXPECT_EQ(game().bones, 40);
    EXPECT_TRUE(engine::io::exists(Game::save_path()));
    EXPECT_EQ(hud->toast_count(), 1);
    EXPECT_EQ(hud->toast_text(0), "Keep holding F9 to start over...");
    EXPECT_EQ(hud->reset_held(), 0.0);

    // Paused, holding does nothing at all.
    hud->clear_toasts();
    tree->set_paused(true);
    input().action_press("reset_save");
    run_for(4.0);
    EXPECT_EQ(game().bones, 40);
    EXPECT_EQ(hud->toast_count(), 0);
    tree->set_paused(false);

    // Held through 3 s (from the first running frame), it resets.
    run_for(2.9);
    EXPECT_EQ(game().bones, 40);
    run_for(0.15);
    EXPECT_EQ(game().bones, 0);
    EXPECT_FALSE(engine::io::exists(Game::save_path()));
    input().action_release("reset_save");
}
