// The stress scene on short plans: its rows, its props, its table, and the save it never
// touches.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/io/files.h"
#include "engine/render/render_server.h"
#include "engine/scene/directional_light3d.h"
#include "engine/scene/environment.h"
#include "engine/scene/render_world.h"
#include "game/components/autonomy.h"
#include "game/pawn/pet_pawn.h"
#include "game/stress/stress.h"
#include "game/systems/coop_camera.h"
#include "game/world/prop.h"
#include "game/world/world_fixture.h"

using namespace grivvy;

namespace {

using Q = Stress::Quality;

// A Ref to a freed prop tests false, so this can be less than extra_props.size(), which also
// counts entries whose prop is gone.
int extra_props_alive(const Stress& s) {
    return int(std::count_if(s.extra_props.begin(), s.extra_props.end(),
                             [](const engine::Ref<Prop>& p) { return bool(p); }));
}

// Looks at direct children only. A prop already queued for deletion no longer counts, even though
// it is still in the tree until the deletion is carried out.
int props_in(engine::Node& world) {
    int n = 0;
    for (const auto& c : world.children())
        if (dynamic_cast<Prop*>(c.get()) && !c->is_queued_for_deletion()) ++n;
    return n;
}

// Runs the stress scene as the tree's current scene. The tree owns it, so `stress` is a plain
// pointer that is valid only while that scene lives.
struct StressTest : WorldFixture {
    Stress* stress = nullptr;
    TempDir out;

    // The short times and the results path are set before the scene enters the tree. The raw
    // pointer is taken before the move, which leaves `s` empty, and one step is run before the
    // scene is checked as the current one.
    void start_stress(std::vector<Stress::Step> steps, std::vector<std::string> args = {}) {
        engine::io::set_game_dir({});
        start(std::move(args));
        auto s = std::make_unique<Stress>();
        s->steps = std::move(steps);
        s->settle = 0.2;
        s->measure = 0.2;
        s->start_wait = 0.1;
        s->results_path = out / "STRESS_RESULTS.md";
        stress = s.get();
        tree->change_scene_to(std::move(s));
        tree->step();
        ASSERT_EQ(tree->current_scene(), stress);
    }
    /// Steps until `done` (at most 60 s of game time).
    void run_until(const std::function<bool()>& done) {
        // 3600 steps are 60 s at 60 steps a second. `done` is asked once more by the assert below,
        // so it must not change anything. A failed assert leaves only this helper, and the calling
        // test goes on.
        for (int i = 0; i < 3600 && !done(); ++i) tree->step();
        ASSERT_TRUE(done());
    }
    void run_to_end() {
        run_until([&] { return tree->quit_requested(); });
    }
};

}  // namespace

TEST_F(StressTest, RunsEachStepPrintsItsLineAndWritesTheTable) {
    // Each step gives players, extra props, quality and whether it is a chaos step. The rows are
    // checked against these further down.
    start_stress({{1, 30, Q::High, false}, {2, 10, Q::High, true}, {2, 0, Q::Low, false}});
    // The pet's autonomy and the co-op camera are switched off.
    engine::Ref<Autonomy> autonomy(stress->pawn->get_component_as<Autonomy>("autonomy"));
    ASSERT_TRUE(autonomy);
    engine::Ref<CoopCamera> coop(dynamic_cast<CoopCamera*>(stress->find_child("CoopCamera")));
    ASSERT_TRUE(coop);
    run_to_end();
    EXPECT_EQ(tree->exit_code(), 0);
    EXPECT_FALSE(autonomy->enabled);
    EXPECT_FALSE(coop->enabled);

    ASSERT_EQ(stress->rows.size(), 3u);
    const std::vector<std::string> labels = {"steady", "chaos", "steady"};
    const std::vector<int> players = {1, 2, 2}, props = {30, 10, 0};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stress->rows[i].label, labels[i]);
        EXPECT_EQ(stress->rows[i].players, players[i]);
        EXPECT_EQ(stress->rows[i].props, props[i]);
        EXPECT_GT(stress->rows[i].fps, 0.0);
    }
    EXPECT_EQ(stress->rows[2].quality, "low");
    // The run of spaces is part of the match, so this also holds the label's column width. Exactly
    // one line may match, as only the second step is chaos with two players.
    EXPECT_EQ(
        std::count_if(console.begin(), console.end(),
                      [](const std::string& l) { return l.starts_with("STRESS chaos      p=2"); }),
        1);
    // The low preset: no ambient occlusion, no sun shadows, every view at 0.6.
    EXPECT_FALSE(stress->env->ssao_enabled);
    // Lights of other kinds pass whatever their shadow setting; only directional ones must have it
    // off.
    for (engine::Light3D* light : tree->server<engine::RenderWorld>().lights())
        EXPECT_TRUE(!dynamic_cast<engine::DirectionalLight3D*>(light) || !light->shadow_enabled());
    EXPECT_FLOAT_EQ(tree->server<engine::RenderWorld>().main_viewport().render_scale(), 0.6f);

    // The table, where it was asked for.
    ASSERT_EQ(stress->written_to, out / "STRESS_RESULTS.md");
    // A file that cannot be read becomes an empty string, which fails the checks below instead of
    // using an empty optional.
    std::string table = engine::io::read_file(stress->written_to).value_or("");
    EXPECT_TRUE(table.starts_with("# Grivvy stress test results\n\n- Date: "));
    EXPECT_NE(table.find("| chaos | 2 | 10 | high | "), std::string::npos);
    EXPECT_TRUE(table.ends_with(" |\n\n"));
}

TEST_F(StressTest, FewerPropsFreeTheNewestAndStoredOnesAreReplaced) {
    start_stress({{1, 20, Q::Low, false}, {1, 8, Q::Low, false}, {1, 8, Q::Low, false}});
    run_until([&] { return stress->extra_props.size() == 20; });
    tree->step();
    // The yard's own props are what is left after taking off the 20 extra ones, so the later
    // counts do not depend on how the yard is furnished.
    const int yard_props = props_in(*stress) - 20;
    // A copy, because the scene's own list shrinks: these 20 references still tell afterwards
    // which props were freed.
    std::vector<engine::Ref<Prop>> first = stress->extra_props;

    // Down to 8: the oldest stay, the newest go; the yard's own props stay.
    run_until([&] { return stress->rows.size() == 2; });
    // The extra steps let queued deletions be carried out before the references are tested.
    tree->step(2);
    // The list runs from oldest to newest, so entries 0 to 7 must be alive and 8 to 19 freed.
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(bool(first[i]), i < 8) << i;
    EXPECT_EQ(props_in(*stress), yard_props + 8);

    // Something (the toy box) stores three of them: the row still has its eight.
    for (int i = 0; i < 3; ++i) stress->extra_props[size_t(i)]->queue_free();
    run_to_end();
    EXPECT_EQ(stress->rows[2].props, 8);
    // Five props survive the removal and three new ones make up the eight. With the size also 8,
    // no dead reference is left in the list.
    EXPECT_EQ(extra_props_alive(*stress), 8);
    EXPECT_EQ(stress->extra_props.size(), 8u);
}

TEST_F(StressTest, NeverChangesThePlayersSave) {
    const std::string save =
        R"({"bones": 321, "version": 1, "extra": {"toy_box": {"stored": ["ball"]}}})";
    for (bool fresh : {false, true}) {
        SCOPED_TRACE(fresh);
        user_file("grivvy_save.json", save);
        start_stress({{1, 5, Q::High, false}},
                     fresh ? std::vector<std::string>{"--fresh"} : std::vector<std::string>{});
        // Whatever asks for a save meanwhile (a built structure, a smell, start over).
        game().emit_event("built:stick_doghouse", Json::object());
        game().discover_smell("sock");
        game().save_game();
        run_to_end();
        // Compares the raw text, so writing the same values back with other spacing or key order
        // would fail too.
        EXPECT_EQ(engine::io::read_file(engine::io::user_path("grivvy_save.json")), save);
        // Ends this pass's game before the next one writes the save file and starts anew. `stress`
        // dangles from here until start_stress sets it again.
        tree.reset();
    }
}

TEST_F(StressTest, WritesToTheUserFolderWhenTheGameFolderCannotBeWritten) {
    start_stress({{1, 0, Q::High, false}});
    // A file where the folder should be: no one, not even root, writes below it.
    out.write("blocked", "x");
    // Replaces the path given by start_stress. The scene has already taken a step, but the table
    // is written at the end of the run, so the change still counts.
    stress->results_path = out / "blocked" / "STRESS_RESULTS.md";
    run_to_end();
    const auto fallback = engine::io::user_path("STRESS_RESULTS.md");
    EXPECT_EQ(stress->written_to, fallback);
    EXPECT_TRUE(engine::io::exists(fallback));
    EXPECT_NE(
        std::find(console.begin(), console.end(), "STRESS results written to " + fallback.string()),
        console.end());
}

TEST(StressText, ConsoleLineAndTableRowsKeepTheirColumns) {
    // 31.25 and 48.75 are exact in binary, so one decimal is a true tie that goes to the even
    // digit: 31.2 and 48.8.
    Stress::Row r{"chaos", 4, 500, "low", 31.25, 32.0, 48.75, 1.5, 0.25, 12, 7, 210};
    EXPECT_EQ(Stress::console_line(r),
              "STRESS chaos      p=4 props= 500 q=low  fps=   31.2 avg= 32.00ms worst= 48.75ms "
              "phys= 1.50ms proc= 0.25ms active=12 awake=7 draws=210");
    Stress::Setup s{"2030-01-02 03:04:05", "E", "G (V)", "C (8 logical cores)", "1280x720"};
    const std::string md = Stress::results_markdown(s, {r, r});
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = md.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(md.substr(at, end - at));
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], "# Grivvy stress test results");
    EXPECT_EQ(lines[2], "- Date: 2030-01-02 03:04:05");
    EXPECT_EQ(lines[4], "- GPU: G (V)");
    EXPECT_EQ(lines[6], "- Window: 1280x720, vsync off");
    // Thirteen bars enclose twelve columns, one for each value of a Row.
    EXPECT_EQ(std::count(lines[10].begin(), lines[10].end(), '|'), 13);
    EXPECT_EQ(lines[11], "|---|---|---|---|---|---|---|---|---|---|---|---|");
    EXPECT_EQ(lines[12],
              "| chaos | 4 | 500 | low | 31 | 32.00 | 48.8 | 1.50 | 0.25 | 12 | 7 | 210 |");
    EXPECT_EQ(lines[14], "");
    EXPECT_EQ(md.back(), '\n');
}
