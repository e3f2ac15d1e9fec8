// The rig viewer: its ramp, its choice of clips, a whole headless run (summary, ragdoll on the
// floor, shots skipped), its shots folder, and a rendered run that saves its four pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/app/app.h"
#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/io/files.h"
#include "engine/io/image_codec.h"
#include "engine/io/paths.h"
#include "engine/physics/bodies.h"
#include "engine/physics/physical_bone_simulator3d.h"
#include "engine/scene/animation_tree.h"
#include "game/rig_test/rig_test.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

using grivvy::RigTest;

namespace {

/// A game folder holding the shipped fox (and nothing else), a user folder, and the console.
struct RigFixture : ::testing::Test {
    TempDir game;
    TempUserDir user;
    std::vector<std::string> lines;

    // A fatal failure here makes gtest skip the test body but still run TearDown, so the sink and
    // the game folder are put back even when the fox cannot be read.
    void SetUp() override {
        // Resolved before set_game_dir below: afterwards the same call would point into the
        // temporary folder, which is still empty.
        const auto fox = engine::io::game_path(RigTest::MODEL);
        std::optional<std::string> bytes = engine::io::read_file(fox);
        ASSERT_TRUE(bytes) << fox;
        game.write(std::string(RigTest::MODEL), *bytes);
        engine::io::set_game_dir(game.path());
        engine::console::set_sink([this](std::string_view l, bool) { lines.emplace_back(l); });
    }
    // The sink captures `this`, so it has to be cleared before the fixture goes; a later print
    // would otherwise write into a dead `lines`.
    void TearDown() override {
        engine::console::set_sink({});
        engine::io::set_game_dir({});
    }
    // Matches a whole line, so a changed number or an extra space fails it.
    bool printed(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Counts lines that contain `part`, not occurrences: a line holding it twice counts once.
    int printed_with(const std::string& part) const {
        return int(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(part) != std::string::npos;
        }));
    }
};

}  // namespace

TEST(RigTestRamp, SpeedGrowsOverSixSecondsToFullSpeed) {
    // 3.4 s into the ramp is 3.4 / 6 x 10.5 = 5.95 m/s, between the walk and the run.
    const std::pair<float, float> cases[] = {{-1.0f, 0.0f}, {0.0f, 0.0f},  {3.0f, 5.25f},
                                             {3.4f, 5.95f}, {6.0f, 10.5f}, {9.0f, 10.5f}};
    // Both ends are clamped: -1 s gives 0, and 9 s gives 10.5 instead of 15.75.
    for (auto [t, speed] : cases) EXPECT_NEAR(RigTest::ramp_speed(t), speed, 1e-5f) << t;
}

TEST(RigTestClips, IdleWalkAndRunAreFoundByName) {
    using Names = std::vector<std::string>;
    // `chosen` is in the order idle, walk, run. Names match in part and in any case ("fox_gallop"
    // is a run), a role without a match takes the first clip ("Jump" for idle and walk), and an
    // empty list gives three empty names.
    struct Case {
        Names clips;
        std::array<std::string, 3> chosen;
    };
    const Case cases[] = {
        {{"Idle", "Walk", "Run"}, {"Idle", "Walk", "Run"}},
        {{"Gallop"}, {"Gallop", "Gallop", "Gallop"}},
        {{"fox_gallop", "FoxSurvey", "Idle", "walk_cycle"},
         {"FoxSurvey", "walk_cycle", "fox_gallop"}},
        {{"Jump", "Run"}, {"Jump", "Jump", "Run"}},
        {{}, {"", "", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(RigTest::choose_clips(c.clips), c.chosen);
}

TEST_F(RigFixture, AHeadlessRunPrintsTheModelRampsFallsAndQuits) {
    engine::SceneTree tree;
    tree.change_scene_to(std::make_unique<RigTest>());
    tree.step();
    auto* rig = dynamic_cast<RigTest*>(tree.current_scene());
    ASSERT_TRUE(rig);
    float at_walk_shot = -1.0f;
    // The cap is 11 s at 60 steps a second; a run that never quits leaves the loop there and fails
    // the assertion after it.
    for (int i = 0; i < 11 * 60 && !tree.quit_requested(); ++i) {
        tree.step();
        // -1 means not sampled yet, so only the first step at or past 3.4 s is kept.
        if (at_walk_shot < 0 && rig->t >= 3.4f) at_walk_shot = rig->speed;
    }
    ASSERT_TRUE(tree.quit_requested());
    EXPECT_EQ(tree.exit_code(), 0);
    // The sample can come up to one step late, and a step adds 10.5 / 6 / 60 = 0.03 m/s, which the
    // tolerance covers.
    EXPECT_NEAR(at_walk_shot, 5.95f, 0.05f);

    // What the model holds.
    EXPECT_TRUE(printed("RIGTEST: model tree:"));
    EXPECT_TRUE(printed("RIGTEST:   Fox [Node3D]"));
    EXPECT_TRUE(printed("RIGTEST: skeleton bones = 23"));
    EXPECT_TRUE(printed("RIGTEST: animations = [Survey, Walk, Gallop]"));
    EXPECT_TRUE(printed("RIGTEST:   Walk  length=0.50s tracks=11"));
    // The run's blend point equals the ramp's full speed, so the ramp ends on the pure gallop. The
    // shot at 5.95 m/s lies (5.95 - 5) / 5.5, about 17%, of the way from walk to run.
    EXPECT_TRUE(printed("RIGTEST: blend points idle=Survey@0 walk=Walk@5 run=Gallop@10.5"));
    // Nothing is drawn headless: every shot is skipped, said once each; none fails.
    EXPECT_EQ(printed_with("skipped: the capture is empty"), 4);
    // The ragdoll: every bone but the root, lying on the floor by the end.
    EXPECT_TRUE(printed("RIGTEST: physical bones created = 22"));
    EXPECT_TRUE(printed("RIGTEST: ragdoll simulation started (is_simulating=true)"));
    // This has to be the very last line, so nothing may be printed after it while quitting.
    EXPECT_EQ(lines.back(), "RIGTEST: done");
    ASSERT_TRUE(rig->simulator);
    EXPECT_FALSE(rig->blend->active());
    for (int i = 0; i < rig->simulator->physical_bone_count(); ++i) {
        // Above 0 means the bone has not sunk through the floor; below 0.3 means the fox lies down
        // and no part of it is still propped up.
        const float y = rig->simulator->physical_bone(i)->global_position().y;
        EXPECT_GT(y, 0.0f) << i;
        EXPECT_LT(y, 0.3f) << i;
    }
}

TEST_F(RigFixture, AMissingModelEndsTheRunWithExitCodeOne) {
    // Removes the copy SetUp made in the temporary folder; the shipped model stays.
    engine::io::remove_file(game / std::string(RigTest::MODEL));
    engine::SceneTree tree;
    tree.change_scene_to(std::make_unique<RigTest>());
    tree.step(2);
    EXPECT_TRUE(tree.quit_requested());
    EXPECT_EQ(tree.exit_code(), 1);
    EXPECT_EQ(printed_with("RIGTEST: failed to load "), 1);
}

TEST_F(RigFixture, ShotsGoToTheUserFolderWhenTheGameFolderCannotHoldThem) {
    // A file where the shots folder should be: not even root makes a folder there.
    game.write(std::string(RigTest::SHOT_DIR).substr(0, std::string(RigTest::SHOT_DIR).size() - 1),
               "x");
    // The substr above drops the closing slash of SHOT_DIR, so the file takes the very path the
    // folder would need.
    engine::SceneTree tree;
    tree.change_scene_to(std::make_unique<RigTest>());
    tree.step();
    auto* rig = dynamic_cast<RigTest*>(tree.current_scene());
    // Made absolute because shot_dir and the printed line both hold the full path.
    const auto expected = std::filesystem::absolute(engine::io::user_path(RigTest::USER_SHOT_DIR));
    EXPECT_EQ(rig->shot_dir, expected);
    EXPECT_TRUE(engine::io::is_dir(expected));
    EXPECT_EQ(printed_with("shots go to " + expected.string()), 1);
}

TEST_F(RigFixture, ARenderedRunSavesFourPicturesAndFailsWhenOneCannotBeWritten) {
    // These must be set before the App opens its window and last through both rounds; ScopedEnv
    // puts the old values back at the end of the test.
    ScopedEnv no_x11{"DISPLAY", std::nullopt};
    ScopedEnv no_wayland{"WAYLAND_DISPLAY", std::nullopt};
    ScopedEnv driver{"SDL_VIDEODRIVER", "offscreen"};
    for (bool blocked : {false, true}) {
        SCOPED_TRACE(blocked);
        engine::AppSettings settings;
        settings.window_size = {320, 180};
        engine::App app(settings);
        if (app.headless()) GTEST_SKIP() << "no GL context";
        app.tree().change_scene_to(std::make_unique<RigTest>());
        app.run_frame(1.0 / 15.0);
        auto* rig = dynamic_cast<RigTest*>(app.tree().current_scene());
        ASSERT_TRUE(rig);
        // The first frame has already chosen a folder, so the override has to come after it and
        // before the first shot. A plain file stands at that path, so no picture can be created
        // under it.
        if (blocked) {
            game.write("blocked", "x");
            rig->shot_dir = game / "blocked";
        }
        // `i` grows only after a frame that asks for more. 400 frames of 1/15 s are about 26 s,
        // well over the length of the run.
        for (int i = 0; i < 400 && app.run_frame(1.0 / 15.0);) ++i;
        ASSERT_TRUE(app.tree().quit_requested());
        EXPECT_EQ(app.tree().exit_code(), blocked ? 1 : 0);
        if (blocked) {
            // `lines` is not cleared between the rounds, so a count of 4 also shows that the first
            // round had no failed write.
            EXPECT_EQ(printed_with("could not be written"), 4);
            continue;
        }
        // Four different pictures: idle, mid-ramp, running, the ragdoll.
        std::vector<engine::Image> shots;
        for (const auto& shot : RigTest::SHOTS) {
            auto bytes = engine::io::read_file(rig->shot_dir / shot.file);
            ASSERT_TRUE(bytes) << shot.file;
            auto image = engine::io::decode_png(
                {reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()});
            ASSERT_TRUE(image && image->width() == 320) << shot.file;
            shots.push_back(*image);
        }
        // Compares neighbours only, which is enough to catch a view that stopped changing between
        // two shots.
        for (size_t i = 1; i < shots.size(); ++i) EXPECT_NE(shots[i], shots[i - 1]) << i;
    }
}
