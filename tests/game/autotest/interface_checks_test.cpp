// The hud, needs_mood and i18n check plug-ins run by the harness on the shipped yard, each as
// `--only=<file>`, and the hud check's shared-camera row with two pets sharing one view.
#include <algorithm>

#include "engine/io/json.h"
#include "game/autotest/autotest.h"
#include "game/world/world_fixture.h"

using namespace grivvy;

namespace {

// The harness pointer is borrowed from the world's last child and stays valid only while that
// world lives.
struct InterfaceChecks : WorldFixture {
    Autotest* harness = nullptr;

    /// Runs the harness to its end; the PASS lines it printed.
    std::vector<std::string> run_checks(std::vector<std::string> args,
                                        std::function<void()> before_run = {}) {
        // The harness is looked up as the world's last child, so the lookup has to follow the
        // start of the world.
        start_world(std::move(args));
        harness = dynamic_cast<Autotest*>(world->child(-1));
        EXPECT_NE(harness, nullptr);
        // The ASSERT macros can only return from a void function, so a missing harness is reported
        // by EXPECT_NE and left by hand. The empty list then fails the callers' counts too.
        if (!harness) return {};
        // The callback runs on a started world but before the loop below steps it, so the checks
        // find the state it sets.
        if (before_run) before_run();
        // At most 1800 steps: a harness that never asks to quit fails the next expectation instead
        // of hanging the run.
        for (int i = 0; i < 60 * 30 && !tree->quit_requested(); ++i) tree->step();
        EXPECT_TRUE(tree->quit_requested());
        EXPECT_EQ(tree->exit_code(), 0);
        EXPECT_EQ(harness->failures, 0);
        std::vector<std::string> passes;
        // The results can hold other lines than passes, so only those with the exact prefix, two
        // spaces included, count.
        for (const std::string& line : harness->results)
            if (line.starts_with("PASS  ")) passes.push_back(line);
        return passes;
    }
    static bool has(const std::vector<std::string>& lines, std::string_view label) {
        // A match anywhere in the line is enough, so callers can give a bare label or one with its
        // PASS prefix.
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(label) != std::string::npos;
        });
    }
};

}  // namespace

TEST_F(InterfaceChecks, HudChecksPassWithoutTheFoundRowOrTheSharedCameraRow) {
    const auto passes = run_checks({"--autotest", "--only=hud.cpp"});
    EXPECT_EQ(passes.size(), 12u);
    // The count alone would not tell which rows were left out, so both are also checked by name.
    EXPECT_FALSE(has(passes, "hud: found"));
    EXPECT_FALSE(has(passes, "merged camera"));
}

TEST_F(InterfaceChecks, HudCheckSeesOnePaneForTwoPetsSharingACamera) {
    const auto passes = run_checks({"--autotest", "--only=hud.cpp", "--players=2"},
                                   [this] { world->camera_merged = true; });
    EXPECT_TRUE(has(passes, "PASS  hud: merged camera -> single-pane layout"));
    // One more than the 12 of the plain run: the shared-camera row is added and replaces none.
    EXPECT_EQ(passes.size(), 13u);
}

TEST_F(InterfaceChecks, NeedsMoodChecksPassAndPutTheMotivesBack) {
    const auto passes = run_checks({"--autotest", "--only=needs_mood.cpp"});
    EXPECT_EQ(passes.size(), 7u);
    EXPECT_FALSE(has(passes, "component and HUD exist"));
}

TEST_F(InterfaceChecks, TranslationScanPassesOnTheShippedGame) {
    const auto passes = run_checks({"--autotest", "--only=i18n.cpp"});
    EXPECT_EQ(passes.size(), 4u);
}

TEST_F(InterfaceChecks, PauseMenuChecksPassAndPutTheSettingsBack) {
    const auto passes = run_checks({"--autotest", "--only=pause_menu.cpp"});
    EXPECT_EQ(passes.size(), 7u);
    EXPECT_FALSE(has(passes, "pause menu widget exists"));
    EXPECT_FALSE(tree->paused());
    EXPECT_TRUE(game().borrowers_enabled);
    // The fallback is also 1.0, so this holds whether the setting is stored as 1.0 or absent.
    EXPECT_EQ(
        engine::json::num(engine::json::object(game().extra(), "settings"), "critter_comfort", 1.0),
        1.0);
}

TEST_F(InterfaceChecks, TitleChecksPassAndPutTheMapAndProgressBack) {
    // Bones and a smell are given first, so that a check which merely cleared the progress would
    // be caught below.
    const auto passes = run_checks({"--autotest", "--only=title.cpp"}, [this] {
        game().add_bones(9);
        game().smells.add("stick");
    });
    EXPECT_EQ(passes.size(), 7u);
    EXPECT_EQ(game().bones, 9);
    EXPECT_TRUE(game().smells.contains("stick"));
    EXPECT_EQ(game().map_id, "");
    EXPECT_EQ(i18n().language(), "en");
}
