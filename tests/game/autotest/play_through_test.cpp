/*
 * Runs single steps of the play-through directly on a started yard and checks that each leaves the
 * registry or the game as it found it. The fixture starts the harness with a filter that names no
 * check, so its result list holds just what the called step reports. Each test first plants state
 * that a careless restore would lose, then calls one step, then compares. The order matters:
 * copies for the comparison must be taken before the step runs.
 */
#include "game/autotest/play_through.h"

#include <algorithm>
#include <memory>

#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"
#include "game/autotest/autotest.h"
#include "game/core/game.h"
#include "game/core/registry.h"
#include "game/world/ghost_blueprint.h"
#include "game/world/world_fixture.h"

using namespace grivvy;

namespace {

struct PlayThroughTest : WorldFixture {
    Autotest* harness = nullptr;

    /// The shipped yard under the harness, which never starts its own run: nothing steps.
    void SetUp() override {
        WorldFixture::SetUp();
        start_world({"--autotest", "--fresh", "--only=no_such_check"});
        harness = dynamic_cast<Autotest*>(world->child(-1));
        ASSERT_NE(harness, nullptr);
    }
    bool all_passed(size_t lines) const {
        // The exact count is needed besides the prefix test, because all_of is true for an empty
        // list and a step that reported nothing would pass.
        return harness->failures == 0 && harness->results.size() == lines &&
               std::all_of(harness->results.begin(), harness->results.end(),
                           [](const std::string& l) { return l.starts_with("PASS  "); });
    }
};

}  // namespace

TEST_F(PlayThroughTest, ModPackStepPutsBackOtherPacksRecordsAndNeverTouchesTheModsFolder) {
    Registry& reg = *Registry::get();
    // Another pack already overrides the ball and adds a frisbee of its own.
    Json ball = reg.get_item("ball");
    // The changed name tells this record from the shipped one, so restoring the shipped ball would
    // fail the comparison.
    ball["name"] = "Other Mod Ball";
    reg.items.put("ball", ball);
    Json frisbee = {{"id", "frisbee"}, {"name", "Other Frisbee"}};
    reg.items.put("frisbee", frisbee);
    reg.packs_loaded.push_back("mods/other");
    // These are copies, not references, so they keep the state from before the step. Comparing the
    // vectors also checks the order of packs and ids.
    const std::vector<std::string> packs = reg.packs_loaded;
    const std::vector<std::string> ids = reg.items.ids();

    PlayThrough(*harness).mod_pack();

    EXPECT_TRUE(all_passed(4)) << ::testing::PrintToString(harness->results);
    EXPECT_EQ(reg.items.get("ball"), ball);
    EXPECT_EQ(reg.items.get("frisbee"), frisbee);
    EXPECT_EQ(reg.items.ids(), ids);
    EXPECT_EQ(reg.packs_loaded, packs);
    EXPECT_FALSE(engine::io::exists(engine::io::user_path(Registry::MOD_ROOT)));
}

TEST_F(PlayThroughTest, OldSaveStepKeepsThePlacedEntriesTheSitesShare) {
    Game& game = *Game::get();
    auto entry =
        std::make_shared<Json>(Json{{"id", "ball_pile"}, {"x", 6.0}, {"z", 6.0}, {"rot", 0.0}});
    // The list and the site spawned below are given the same shared entry, not two equal ones.
    game.placed.push_back(entry);
    auto* site = dynamic_cast<GhostBlueprint*>(world->spawn_placed(entry));
    ASSERT_NE(site, nullptr);
    game.bones = 12;
    game.smells.add("ball");

    PlayThrough(*harness).old_save();

    EXPECT_TRUE(all_passed(3)) << ::testing::PrintToString(harness->results);
    ASSERT_EQ(game.placed.size(), 1u);
    // Comparing shared pointers compares identity, not the JSON behind them: an equal entry
    // rebuilt from a save would fail here.
    EXPECT_EQ(game.placed[0], entry);
    EXPECT_EQ(site->entry, game.placed[0]);
    EXPECT_EQ(game.bones, 12);
    EXPECT_TRUE(game.smells.contains("ball"));
    // The test never adds this smell, so finding it would mean the step left something of its own
    // behind.
    EXPECT_FALSE(game.smells.contains("mystery_smell_xyz"));
}
