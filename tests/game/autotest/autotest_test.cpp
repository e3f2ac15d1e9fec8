#include <sys/stat.h>

#include <cmath>
#include <optional>

#include "engine/core/plugins.h"
#include "game/autotest/autotest.h"
#include "game/core/save_guard.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/prop.h"
#include "game/world/world_fixture.h"
#include "game/world/world_hooks.h"

using namespace grivvy;
using glm::vec3;

namespace {

// ---- fixture plug-ins, registered in this test program only ----

/// What the fixture plug-ins saw: the physics frame each one started in, and so on.
struct Trace {
    std::map<std::string, uint64_t> started;  // plug-in -> physics frame
    std::optional<uint64_t> hang_freed;       // physics frame the hanging one was freed in
    bool hang_alive_when_last_started = false;
    bool hang_reached_its_end = false;
};
Trace trace;

uint64_t frame_of(Autotest& t) { return t.tree()->physics_frames(); }

/// Passes one check and returns without waiting.
class FxQuick : public CheckPlugin {
  public:
    engine::Task<> run(Autotest& t) override {
        trace.started["quick"] = frame_of(t);
        t._check("quick", true);
        co_return;
    }
};

/// Waits a little, then fails one check.
class FxFail : public CheckPlugin {
  public:
    engine::Task<> run(Autotest& t) override {
        trace.started["fail"] = frame_of(t);
        co_await t._wait(0.1);
        t._check("fails", false, 42);
    }
};

/// Never returns.
class FxHang : public CheckPlugin {
  public:
    static FxHang* live;
    FxHang() { live = this; }
    ~FxHang() override { live = nullptr; }
    void exit_tree() override { trace.hang_freed = tree()->physics_frames(); }
    engine::Task<> run(Autotest& t) override {
        trace.started["hang"] = frame_of(t);
        co_await t._wait(1000.0);
        trace.hang_reached_its_end = true;
    }
};
FxHang* FxHang::live = nullptr;

/// Runs after the hanging one.
class FxLast : public CheckPlugin {
  public:
    engine::Task<> run(Autotest& t) override {
        trace.started["last"] = frame_of(t);
        trace.hang_alive_when_last_started = FxHang::live != nullptr;
        t._check("last", true, "ok");
        co_return;
    }
};

/// Saves progress twice on the way, as many steps of a run do.
class FxSave : public CheckPlugin {
  public:
    engine::Task<> run(Autotest& t) override {
        Game::get()->bones = 99;
        Game::get()->save_game();
        co_await t._wait(0.5);
        Game::get()->save_game();
    }
};

/// Raises game events while it runs.
class FxEvents : public CheckPlugin {
  public:
    engine::Task<> run(Autotest& t) override {
        Game::get()->emit_event("fx_late");
        co_await t._wait(0.1);
        Game::get()->emit_event("fx_late", Json{{"any", "data"}});
    }
};

/// Stands in for PlayDead: a torso while flopped, which `recover` takes away.
class StandInPlayDead : public engine::Node, public PlayDeadHooks {
  public:
    StandInPlayDead() : engine::Node("PlayDead") {}
    int recovered = 0;
    void flop(float) override {
        torso_ = parent()->parent()->make_child<engine::RigidBody3D>("RagdollTorso");
    }
    engine::RigidBody3D* ragdoll() const override { return torso_.get(); }
    void recover() override {
        ++recovered;
        if (auto* t = torso_.get()) t->queue_free();
        torso_.reset();
        if (auto* pet = dynamic_cast<PetPawn*>(parent())) pet->control_locked = false;
    }

  private:
    engine::Ref<engine::RigidBody3D> torso_;
};
StandInPlayDead* stand_in = nullptr;

/// Leaves player 1's pet flopped and locked, as a plug-in that forgot to tidy up would.
class FxFlop : public CheckPlugin {
  public:
    engine::Task<> run(Autotest& t) override {
        stand_in = t.pawn->make_child<StandInPlayDead>();
        stand_in->flop(1.0f);
        t.pawn->control_locked = true;
        co_return;
    }
};

/// Throws in the middle of its checks.
class FxThrows : public CheckPlugin {
  public:
    engine::Task<> run(Autotest& t) override {
        co_await t._wait(0.1);
        throw std::runtime_error("subject gone");
    }
};

/// A feature system that raises an event while the world is still being built.
class FxEarlySystem : public engine::Node, public AttachesToWorld {
  public:
    void attach(Backyard&) override { Game::get()->emit_event("fx_early"); }
};

GRIVVY_PLUGIN_AT("game/tests/fx_a_quick.cpp", FxQuick);
GRIVVY_PLUGIN_AT("game/tests/fx_b_fail.cpp", FxFail);
GRIVVY_PLUGIN_AT("game/tests/fx_c_hang.cpp", FxHang);
GRIVVY_PLUGIN_AT("game/tests/fx_d_last.cpp", FxLast);
GRIVVY_PLUGIN_AT("game/tests/fx_save.cpp", FxSave);
GRIVVY_PLUGIN_AT("game/tests/fx_events.cpp", FxEvents);
GRIVVY_PLUGIN_AT("game/tests/fx_flop.cpp", FxFlop);
GRIVVY_PLUGIN_AT("game/tests/fx_throws.cpp", FxThrows);
GRIVVY_PLUGIN_AT("game/systems/fx_early_system.cpp", FxEarlySystem);

struct AutotestTest : WorldFixture {
    Autotest* harness = nullptr;

    void SetUp() override {
        WorldFixture::SetUp();
        trace = {};
        stand_in = nullptr;
    }

    /// The world on a tiny pack, under --autotest with `only` (always given, so the
    /// play-through stays out and only the fixtures run).
    void start_run(const std::string& only, std::function<void()> before = {}) {
        start_world({"--autotest", "--only=" + only}, /*shipped=*/false, std::move(before));
        harness = dynamic_cast<Autotest*>(world->child(-1));
        ASSERT_NE(harness, nullptr);
    }
    /// Steps until the game quits; the number of steps it took.
    int run_to_end(int limit = 60 * 120) {
        int steps = 0;
        while (!tree->quit_requested() && steps < limit) tree->step(), ++steps;
        EXPECT_TRUE(tree->quit_requested());
        return steps;
    }
    /// The report: the console from "==== AUTOTEST ====" on.
    std::vector<std::string> report() const {
        auto it = std::find(console.begin(), console.end(), "==== AUTOTEST ====");
        return it == console.end() ? std::vector<std::string>{}
                                   : std::vector<std::string>(it, console.end());
    }
};

}  // namespace

// ---- the run and the report ----

TEST_F(AutotestTest, OnlyMatchingNothingPassesWithAnEmptyReportAfterOneSecond) {
    start_run("no_such_check");
    EXPECT_EQ(harness->name(), "Autotest");
    EXPECT_FALSE(harness->shots);
    EXPECT_EQ(harness->pawn.get(), world->pawn.get());
    int steps = run_to_end();
    EXPECT_NEAR(steps, 60, 1);
    EXPECT_EQ(tree->exit_code(), 0);

    std::vector<std::string> lines = report();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(*(std::find(console.begin(), console.end(), lines[0]) - 1), "");
    EXPECT_TRUE(lines[1].starts_with("fps (last second): ")) << lines[1];
    EXPECT_TRUE(lines[1].ends_with("   players: 1   physics bodies alive: " +
                                   std::to_string(tree->nodes_in_group("carryable").size())))
        << lines[1];
    // (The empty pack's stand-in boxes may tip over as the yard settles.)
    EXPECT_TRUE(lines[2].starts_with("events: {")) << lines[2];
    EXPECT_EQ(lines[3], "bones: 0  dares done: []");
    EXPECT_EQ(lines[4], "AUTOTEST PASS (0 failures)");
    // Without a display no picture folder is made.
    EXPECT_FALSE(engine::io::exists(engine::io::game_path(Autotest::SHOTS_FOLDER)));
}

TEST_F(AutotestTest, PlugInsRunInFileNameOrderOneAtATimeWithTheTimeOut) {
    start_run("fx_");  // fx_a_quick, fx_b_fail, fx_c_hang, fx_d_last, fx_events, ...
    const uint64_t entered = tree->physics_frames();
    run_to_end();
    EXPECT_EQ(tree->exit_code(), 1);

    // After the first second; the quick one hands over in the very frame it started.
    EXPECT_EQ(trace.started["quick"], entered + 60);
    EXPECT_EQ(trace.started["fail"], trace.started["quick"]);
    // The failing one returns after 0.1 s; that is seen at the next 0.25 s poll.
    EXPECT_EQ(trace.started["hang"], trace.started["fail"] + 15);
    // The hanging one costs 25 s; the next starts in that frame, and it is freed at its end.
    EXPECT_EQ(trace.started["last"], trace.started["hang"] + 25 * 60);
    EXPECT_TRUE(trace.hang_alive_when_last_started);
    ASSERT_TRUE(trace.hang_freed.has_value());
    EXPECT_EQ(*trace.hang_freed, trace.started["last"]);
    EXPECT_FALSE(trace.hang_reached_its_end);

    std::vector<std::string> lines = report();
    std::vector<std::string> head(lines.begin() + 2, lines.begin() + 10);
    EXPECT_EQ(head, (std::vector<std::string>{
                        "---- fx_a_quick.cpp",
                        "PASS  quick ",
                        "---- fx_b_fail.cpp",
                        "FAIL  fails 42",
                        "---- fx_c_hang.cpp",
                        "FAIL  fx_c_hang.cpp finished within 25 s TIMEOUT",
                        "---- fx_d_last.cpp",
                        "PASS  last ok",
                    }));
    // The plug-in that threw is a failure of its own, not a 25 s wait.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "FAIL  fx_throws.cpp ran without an error subject gone"),
              lines.end());
    EXPECT_EQ(lines.back(), "AUTOTEST FAIL (3 failures)");
    EXPECT_EQ(harness->failures, 3);
    EXPECT_EQ(harness->child_count(), 0);
}

TEST_F(AutotestTest, OnlyMatchesTheFileNameWithItsExtensionCaseSensitively) {
    struct Case {
        std::string only;
        std::vector<std::string> ran;
    };
    for (const Case& c : std::vector<Case>{
             {"_quick.cpp", {"---- fx_a_quick.cpp"}},
             {"FX_A", {}},
             {"fx_a_quick.cppx", {}},
         }) {
        SCOPED_TRACE(c.only);
        console.clear();
        start_run(c.only);
        run_to_end();
        std::vector<std::string> ran;
        for (const std::string& line : harness->results)
            if (line.starts_with("---- ")) ran.push_back(line);
        EXPECT_EQ(ran, c.ran);
        tree.reset();
    }
}

TEST_F(AutotestTest, CountsOnlyTheEventsRaisedAfterItEntered) {
    start_run("fx_events");
    ASSERT_NE(world->find_child("FxEarlySystem"), nullptr);  // it raised "fx_early" in attach
    run_to_end();
    EXPECT_EQ(harness->event_count("fx_early"), 0);
    EXPECT_EQ(harness->event_count("fx_late"), 2);
    EXPECT_EQ(harness->event_count("never"), 0);
    std::vector<std::string> lines = report();
    ASSERT_GE(lines.size(), 4u);
    const std::string& line = lines[lines.size() - 3];
    ASSERT_TRUE(line.starts_with("events: ")) << line;
    Json counts = engine::json::parse(line.substr(8)).value_or(Json());
    EXPECT_EQ(counts.value("fx_late", -1), 2) << line;
    EXPECT_FALSE(counts.contains("fx_early")) << line;
}

TEST_F(AutotestTest, AfterAPlugInAFloppedLockedPetIsRecovered) {
    start_run("fx_flop");
    run_to_end();
    ASSERT_NE(stand_in, nullptr);
    EXPECT_EQ(stand_in->recovered, 1);
    EXPECT_FALSE(world->pawn->control_locked);
}

// ---- the save guard ----

TEST_F(AutotestTest, ARunWithoutASaveEndsWithoutOne) {
    start_run("fx_save");
    tree->step(70);  // the plug-in has saved
    EXPECT_TRUE(engine::io::exists(Game::save_path()));
    EXPECT_TRUE(engine::io::exists(save_guard::no_save_path()));
    run_to_end();
    EXPECT_FALSE(engine::io::exists(Game::save_path()));
    EXPECT_FALSE(engine::io::exists(save_guard::no_save_path()));
    EXPECT_FALSE(engine::io::exists(save_guard::backup_path()));
    EXPECT_EQ(report().back(), "AUTOTEST PASS (0 failures)");
}

TEST_F(AutotestTest, ARunWithASaveEndsWithExactlyTheSameText) {
    const std::string mine = "{ \"bones\": 5,\n  \"smells\": [\"stick\"], \"mine\": true }\n";
    user_file(std::string(Game::SAVE_PATH), mine);
    start_run("fx_save");
    EXPECT_EQ(game().bones, 5);
    EXPECT_EQ(harness->_save_backup, mine);
    tree->step(70);
    EXPECT_NE(save_text(), mine);
    std::optional<save_guard::Kept> kept = save_guard::kept();
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->save, mine);
    // The run's own saves carry its token, so a restore after a crash can tell them apart.
    EXPECT_EQ(engine::json::text(save_json(), save_guard::RUN_KEY), kept->run);
    run_to_end();
    EXPECT_EQ(save_text(), mine);
    EXPECT_FALSE(engine::io::exists(save_guard::backup_path()));
}

TEST_F(AutotestTest, AGameThatClosesMidRunStillPutsTheSaveBack) {
    const std::string mine = "{\"bones\": 5}";
    user_file(std::string(Game::SAVE_PATH), mine);
    start_run("fx_save");
    tree->step(70);
    EXPECT_NE(save_text(), mine);
    tree.reset();
    EXPECT_EQ(save_text(), mine);
    EXPECT_FALSE(engine::io::exists(save_guard::backup_path()));
}

TEST_F(AutotestTest, ASaveThatCannotBeWrittenBackKeepsItsBackupForTheNextStart) {
    const std::string mine = "{\"bones\": 5}";
    user_file(std::string(Game::SAVE_PATH), mine);
    start_run("fx_save");
    tree->step(70);
    // Something took the save's place that no write can replace.
    std::filesystem::remove(Game::save_path());
    user_file(std::string(Game::SAVE_PATH) + "/in_the_way", "x");
    run_to_end();
    EXPECT_EQ(tree->exit_code(), 0);
    EXPECT_EQ(report().back(), "AUTOTEST PASS (0 failures)");
    ASSERT_TRUE(save_guard::kept().has_value());
    EXPECT_EQ(save_guard::kept()->save, mine);
    tree.reset();

    std::filesystem::remove_all(Game::save_path());
    start();
    EXPECT_EQ(save_text(), mine);
    EXPECT_EQ(game().bones, 5);
    EXPECT_FALSE(engine::io::exists(save_guard::backup_path()));
}

TEST_F(AutotestTest, TheNextStartRestoresOnlyOverTheSaveTheKilledRunLeft) {
    const std::string mine = "{\"bones\": 5, \"smells\": [\"stick\"]}";
    const std::string since = "{\"bones\": 42}";  // a save the player made after that run
    const std::string save_name(Game::SAVE_PATH);
    // What the run's own saves look like: marked with its token.
    auto junk_of_the_run = [&] {
        user_file(save_name, "{\"bones\": 99, \"" + std::string(save_guard::RUN_KEY) + "\": \"" +
                                 save_guard::active_run() + "\"}");
    };
    struct Case {
        const char* name;
        std::function<void()> leave;  // what the dead run (or an older build) left behind
        std::optional<std::string> save;
        int bones;
        bool backup_kept_aside;
    };
    const std::vector<Case> cases = {
        {"killed after saving, had a save",
         [&] {
             save_guard::keep(mine);
             junk_of_the_run();
         },
         mine, 5, false},
        {"killed after saving, had none",
         [&] {
             save_guard::keep(std::nullopt);
             junk_of_the_run();
         },
         std::nullopt, 0, false},
        {"killed after deleting the save", [&] { save_guard::keep(mine); }, mine, 5, false},
        {"killed before saving",
         [&] {
             user_file(save_name, mine);
             save_guard::keep(mine);
         },
         mine, 5, false},
        {"a backup older than the save",
         [&] {
             save_guard::keep(mine);
             user_file(save_name, since);
         },
         since, 42, true},
        {"a no-save marker older than the save",
         [&] {
             save_guard::keep(std::nullopt);
             user_file(save_name, since);
         },
         since, 42, false},
        {"a damaged backup",
         [&] {
             user_file(std::string(save_guard::BACKUP_NAME), "{\"bones\": 5, ");
             user_file(save_name, since);
         },
         since, 42, true},
        {"a backup without a run token",
         [&] {
             user_file(std::string(save_guard::BACKUP_NAME), mine);
             user_file(save_name, since);
         },
         since, 42, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console.clear();
        std::filesystem::remove_all(user_dir.path());
        std::filesystem::create_directories(user_dir.path());
        c.leave();
        const std::optional<std::string> backup = engine::io::read_file(save_guard::backup_path());
        start();  // a plain start, no self-check
        tree->step();
        EXPECT_EQ(engine::io::read_file(Game::save_path()), c.save);
        EXPECT_EQ(game().bones, c.bones);
        EXPECT_EQ(save_guard::kept(), std::nullopt);
        EXPECT_FALSE(engine::io::exists(save_guard::backup_path()));
        EXPECT_FALSE(engine::io::exists(save_guard::no_save_path()));
        // A backup not restored is kept under a name of its own, and said so.
        const std::string aside = std::string(save_guard::BACKUP_NAME) + ".stale";
        EXPECT_EQ(engine::io::read_file(user_dir / aside),
                  c.backup_kept_aside ? backup : std::nullopt);
        EXPECT_EQ(console_has("[Autotest] stale self-check backup kept aside as " + aside),
                  c.backup_kept_aside);
        tree.reset();
    }
}

TEST_F(AutotestTest, ASaveThatCannotBeReadStopsTheRunBeforeItTouchesAnything) {
    const std::string save_name(Game::SAVE_PATH);
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const std::vector<Case> cases = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(Game::save_path().c_str(), 0644), 0); }},
        {"a symlink loop", [&] { std::filesystem::create_symlink(save_name, Game::save_path()); }},
        {"a folder", [&] { user_file(save_name + "/inside", "mine"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console.clear();
        std::filesystem::remove_all(user_dir.path());
        std::filesystem::create_directories(user_dir.path());
        c.make();
        const auto type = std::filesystem::symlink_status(Game::save_path()).type();
        start_run("fx_save");
        run_to_end();
        EXPECT_EQ(tree->exit_code(), 1);
        std::vector<std::string> lines = report();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "AUTOTEST FAIL (1 failures)");
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "FAIL  the save file can be read " + Game::save_path().string()),
                  lines.end());
        // No plug-in ran and nothing was kept, written or deleted.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.starts_with("---- "); }),
                  0);
        EXPECT_EQ(engine::io::list_files(user_dir.path()), std::vector<std::string>{})
            << "only the unreadable save stays";
        EXPECT_EQ(std::filesystem::symlink_status(Game::save_path()).type(), type);
        tree.reset();
        EXPECT_EQ(std::filesystem::symlink_status(Game::save_path()).type(), type);
    }
}

// ---- the members for the checks ----

TEST_F(AutotestTest, CheckLinesAndDetails) {
    start_run("no_such_check");
    struct Case {
        bool ok;
        CheckDetail detail;
        std::string line;
    };
    const std::vector<Case> cases = {
        {true, {}, "PASS  label "},
        {false, "y=0.20", "FAIL  label y=0.20"},
        {true, 3, "PASS  label 3"},
        {true, 2.5, "PASS  label 2.5"},
        {false, true, "FAIL  label true"},
        {true, Json::array({"a", 1}), "PASS  label [\"a\",1]"},
        {true, Json("text"), "PASS  label text"},
    };
    for (const Case& c : cases) harness->_check("label", c.ok, c.detail);
    ASSERT_EQ(harness->results.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(harness->results[i], cases[i].line);
    EXPECT_EQ(harness->failures, 2);
    run_to_end();
    EXPECT_EQ(tree->exit_code(), 1);
    EXPECT_EQ(report().back(), "AUTOTEST FAIL (2 failures)");
}

TEST_F(AutotestTest, WaitCountsPhysicsFramesAndRunsWhilePaused) {
    start_run("no_such_check");
    engine::Task<> wait = harness->_wait(0.5);
    for (int i = 0; i < 60; ++i) tree->process_frame(engine::SceneTree::PHYSICS_DT);
    EXPECT_FALSE(wait.done());
    tree->set_paused(true);
    tree->step(29);
    EXPECT_FALSE(wait.done());
    tree->step(1);
    EXPECT_TRUE(wait.done());
    // Without a display a shot returns at once.
    EXPECT_TRUE(harness->_shot("nothing").done());
}

TEST_F(AutotestTest, PlaceTeleportsThePetFacingThePointWithItsCamera) {
    start_run("no_such_check");
    PetPawn* pet = world->pawn.get();
    pet->velocity = vec3(3, 1, 0);
    const vec3 at(2, 0.5f, 3);
    harness->_place(at, vec3(5, 9, 3));  // straight along +x, whatever the height
    EXPECT_EQ(pet->global_position(), at);
    EXPECT_EQ(pet->velocity, vec3(0));
    EXPECT_FLOAT_EQ(pet->rotation().y, std::atan2(-3.0f, -0.0f));
    EXPECT_NEAR(pet->forward().x, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(pet->cam_yaw, pet->rotation().y);
    EXPECT_EQ(pet->cam_rig->global_position(), at);
}

TEST_F(AutotestTest, NearestLooseAndCountedProps) {
    start_run("no_such_check");
    harness->_place(vec3(0, 0.2f, 0), vec3(0, 0.2f, -1));
    EXPECT_FALSE(harness->_nearest_prop("fx_thing"));
    Prop* far = Prop::spawn(*world, "fx_thing", vec3(6, 0.2f, 0));
    Prop* tie_first = Prop::spawn(*world, "fx_thing", vec3(3, 0.2f, 0));
    Prop* tie_second = Prop::spawn(*world, "fx_thing", vec3(-3, 0.2f, 0));
    Prop* held = Prop::spawn(*world, "fx_thing", vec3(1, 0.2f, 0));
    Prop::spawn(*world, "fx_other", vec3(0.5f, 0.2f, 0));
    held->held_by = world->pawn.get();
    EXPECT_EQ(harness->_nearest_prop("fx_thing").get(), tie_first);
    tie_first->queue_free();
    // Queued to be freed: no longer counted, still found until it is gone.
    EXPECT_EQ(harness->_count("fx_thing"), 3);
    EXPECT_EQ(harness->_count("fx_other"), 1);
    tree->step();
    EXPECT_EQ(harness->_nearest_prop("fx_thing").get(), tie_second);
    held->held_by.reset();
    EXPECT_EQ(harness->_nearest_prop("fx_thing").get(), held);
    EXPECT_NE(far, nullptr);
}
