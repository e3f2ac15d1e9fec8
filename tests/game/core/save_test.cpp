/*
 * Exercises saving and loading against real files in a per-test user folder, from damaged input to
 * starting over. A test that needs an existing save writes it with user_file before start(),
 * because the services load it while they start. The results are then checked on two sides: the
 * live state through game(), and the file through save_json, save_text or engine::io. Tests that
 * start several times reset `tree` in between, so each start has to build its state from the file
 * and not from what was left in memory.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "core_fixture.h"
#include "engine/core/plugins.h"

using namespace grivvy;
namespace ej = engine::json;

namespace {

// A scene that counts how often it was built, to see reloads.
int scene_builds = 0;
// The counter is never set back, so a test has to note its value first and compare the difference.
struct CountingScene : engine::Node {
    CountingScene() : Node("CountingScene") { ++scene_builds; }
};
// This path is the key under which change_scene finds the type, so it must match the string used
// in the test below.
GRIVVY_PLUGIN_AT("scenes/core_save_test", CountingScene);

}  // namespace

// The first load runs inside start() on empty state, the second on a running game. Together they
// show which fields are replaced (bones go from 12 to 7) and which are merged (smells and placed).
TEST_F(CoreFixture, LoadsASaveAddingToTheLiveState) {
    // Ids without a known record must survive a load, and counts may be written as 3.0 or as 1:
    // both end up as int.
    user_file("grivvy_save.json", R"({"version": 1, "bones": 12.0,
        "smells": ["stick", "mystery_smell_xyz"], "built": ["stick_doghouse"],
        "placed": [{"id": "mystery_bp_xyz", "x": 1.0, "z": 2.0, "rot": 0.0, "done": false}],
        "dares_done": ["d1"], "dare_counts": {"d1": 3.0, "d2": 1}})");
    start();
    EXPECT_EQ(game().bones, 12);
    EXPECT_EQ(game().smells.ids(), (std::vector<std::string>{"stick", "mystery_smell_xyz"}));
    EXPECT_EQ(game().built.ids(), (std::vector<std::string>{"stick_doghouse"}));
    // An assertion that stops the test, because the next line indexes the first entry.
    ASSERT_EQ(game().placed.size(), 1u);
    EXPECT_EQ(ej::text(*game().placed[0], "id"), "mystery_bp_xyz");
    EXPECT_EQ(game().dare_counts, (std::map<std::string, int>{{"d1", 3}, {"d2", 1}}));
    EXPECT_EQ(game().dares_done.ids(), (std::vector<std::string>{"d1"}));

    // A forced load adds to the sets and keeps `extra` when the file has none.
    game().extra()["hud"] = Json{{"help_seen", true}};
    // "stick" is already held, so only "ball" is appended and the older smells keep their order.
    // The placed list grows from one entry to two.
    user_file("grivvy_save.json", R"({"bones": 7, "smells": ["ball", "stick"],
        "placed": [{"id": "other"}]})");
    game().load_game(true);
    EXPECT_EQ(game().bones, 7);
    EXPECT_EQ(game().smells.ids(),
              (std::vector<std::string>{"stick", "mystery_smell_xyz", "ball"}));
    EXPECT_EQ(game().placed.size(), 2u);
    EXPECT_TRUE(ej::flag(ej::object(game().extra(), "hud"), "help_seen", false));
}

// Covers two degrees of damage: a valid object with bad fields, of which the good parts are still
// used, and a file that is no JSON object, which is moved away whole.
TEST_F(CoreFixture, DamagedSavesFallBackAndAreKept) {
    // Wrong types everywhere: each field falls back on its own.
    user_file("grivvy_save.json", R"({"bones": "lots", "smells": {"stick": true},
        "built": ["ok", 3, null], "placed": [5, {"x": 1}, {"id": 9}, {"id": "good"}],
        "dares_done": "all", "dare_counts": {"a": "x", "b": -4, "c": 2.7}, "extra": [1]})");
    start();
    EXPECT_EQ(game().bones, 0);
    EXPECT_TRUE(game().smells.empty());
    EXPECT_EQ(game().built.ids(), (std::vector<std::string>{"ok"}));
    ASSERT_EQ(game().placed.size(), 1u);
    EXPECT_EQ(ej::text(*game().placed[0], "id"), "good");
    EXPECT_TRUE(game().dares_done.empty());
    EXPECT_EQ(game().dare_counts, (std::map<std::string, int>{{"b", 0}, {"c", 2}}));
    EXPECT_TRUE(game().extra().is_object());
    tree.reset();

    // The type is right here but the value is out of range: a negative balance loads as 0.
    user_file("grivvy_save.json", R"({"bones": -30})");
    start();
    EXPECT_EQ(game().bones, 0);
    tree.reset();

    // A save that is not a JSON object is set aside before anything can overwrite it, each
    // under a name of its own: never over an older one, nor into a folder in the way.
    user_file("grivvy_save.json.bad/keep", "a folder that took the first name");
    struct Case {
        std::string broken;
        std::string aside;
    };
    // The cases share one user folder and depend on their order: each file set aside stays there
    // and pushes the next one to a higher number. The first text fails to parse; the other two are
    // valid JSON but an array and a string.
    const std::vector<Case> cases = {{R"({"bones": 40, "smells": [)", "grivvy_save.json.bad-2"},
                                     {"[1, 2]", "grivvy_save.json.bad-3"},
                                     {"\"text\"", "grivvy_save.json.bad-4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.broken);
        // Without this, the count of exactly one message would include lines from earlier starts.
        console.clear();
        user_file("grivvy_save.json", c.broken);
        start();
        EXPECT_EQ(game().bones, 0);
        // The damaged file is moved, not copied, so its old name is free for the save written
        // below.
        EXPECT_FALSE(engine::io::exists(Game::save_path()));
        EXPECT_EQ(engine::io::read_file(user_dir / c.aside), c.broken);
        EXPECT_EQ(std::count(console.begin(), console.end(),
                             "[Game] the save file is damaged: set aside as " + c.aside),
                  1);
        game().save_game();
        EXPECT_TRUE(save_json().is_object());
        tree.reset();
    }
    // Checked again after the loop, because a later case could have replaced a file that was right
    // when its own case ended.
    for (const Case& c : cases) EXPECT_EQ(engine::io::read_file(user_dir / c.aside), c.broken);
    EXPECT_EQ(engine::io::read_file(user_dir / "grivvy_save.json.bad/keep"),
              "a folder that took the first name");
}

// Each case puts something unreadable at the save path, then tries saving, clearing and resetting.
// The object there must keep its type, and its content where it has some.
TEST_F(CoreFixture, ASaveThatCannotBeReadIsNeverWrittenOverOrDeleted) {
    const std::filesystem::path path = user_dir / "grivvy_save.json";
    struct Case {
        const char* name;
        // Run inside the loop once the folder has been emptied, which is why the setup is stored
        // as a function.
        std::function<void()> make;
    };
    std::vector<Case> cases = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
        {"a symlink loop", [&] { std::filesystem::create_symlink("grivvy_save.json", path); }},
        {"a folder", [&] { user_file("grivvy_save.json/inside", "mine"); }},
    };
    // Root reads everything, so only others can see a file without read permission.
    if (geteuid() != 0)
        cases.push_back({"a file without read permission", [&] {
                             user_file("grivvy_save.json", R"({"bones": 42})");
                             // Takes the read bit from the owner too; the file can still be seen
                             // but not opened.
                             std::filesystem::permissions(path, std::filesystem::perms::none);
                         }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console.clear();
        // Clears away the previous case's entry; mkfifo and create_symlink both fail when the path
        // is already taken.
        std::filesystem::remove_all(user_dir.path());
        std::filesystem::create_directories(user_dir.path());
        c.make();
        // symlink_status looks at the link itself. Following the looping link would give an error
        // instead of a type to compare with after the run.
        const auto type = std::filesystem::symlink_status(path).type();
        start();
        EXPECT_TRUE(game().saving_blocked());
        EXPECT_EQ(std::count(console.begin(), console.end(),
                             "[Game] cannot read grivvy_save.json: playing without saving"),
                  1);
        // Play goes on; no way of saving or starting over touches the file.
        game().bones = 7;
        game().discover_smell("stick");
        game().save_game();
        game().clear_progress();
        game().reset_save();
        // Runs a frame before the teardown, so that work put off until then also gets its chance
        // to touch the file.
        tree->step();
        tree.reset();
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), type);
        // Only the regular file counts in this listing; a FIFO, a link or a folder gives 0. A
        // higher number would mean that a temporary or set-aside file had been left behind.
        EXPECT_EQ(engine::io::list_files(user_dir.path()).size(),
                  type == std::filesystem::file_type::regular ? 1u : 0u);
        if (type == std::filesystem::file_type::directory) {
            EXPECT_EQ(engine::io::read_file(path / "inside"), "mine");
        }
        if (type == std::filesystem::file_type::regular) {
            // The test itself needs the read permission back to compare the content, and gives it
            // only after the game is gone.
            std::filesystem::permissions(path, std::filesystem::perms::owner_read);
            EXPECT_EQ(engine::io::read_file(path), R"({"bones": 42})");
        }
    }
}

// Compares the whole text, which fixes the key order, the two-space indent and the number forms:
// 1.0 keeps its decimal and 4 gets none. Lists are not sorted: "stick" stays before "ball", as
// added.
TEST_F(CoreFixture, WrittenFileIsSortedIndentedAndSharesPlacedEntries) {
    start();
    game().bones = 4;
    game().smells.add("stick");
    game().smells.add("ball");
    game().dare_counts["zoom"] = 1;
    game().extra()["settings"] = Json{{"music_volume", 0.5}, {"language", "en"}};
    // The list holds the pointer, not a copy of the object. With a copy, the "remaining" part
    // added below would be absent from the file.
    auto entry = std::make_shared<Json>(Json{{"id", "stick_wall"}, {"x", 1.0}, {"done", false}});
    game().placed.push_back(entry);
    // The site that shows an entry writes into the very same object.
    (*entry)["remaining"] = Json{{"stick", 2}};
    game().save_game();

    EXPECT_EQ(save_text(), R"({
  "bones": 4,
  "built": [],
  "dare_counts": {
    "zoom": 1
  },
  "dares_done": [],
  "extra": {
    "settings": {
      "language": "en",
      "music_volume": 0.5
    }
  },
  "placed": [
    {
      "done": false,
      "id": "stick_wall",
      "remaining": {
        "stick": 2
      },
      "x": 1.0
    }
  ],
  "smells": [
    "stick",
    "ball"
  ],
  "version": 1
})");
    // No temporary file is left beside it.
    EXPECT_EQ(engine::io::list_files(user_dir.path()),
              (std::vector<std::string>{"grivvy_save.json"}));
}

// The 50 bones on disk are ignored at the start, and the first save puts the empty state in their
// place.
TEST_F(CoreFixture, FreshStartsEmptyAndTheFirstSaveOverwrites) {
    user_file("grivvy_save.json", R"({"bones": 50, "smells": ["stick"]})");
    start({"--fresh"});
    EXPECT_EQ(game().bones, 0);
    EXPECT_TRUE(game().smells.empty());
    game().save_game();
    EXPECT_EQ(save_json()["bones"], 0);
    // The self-check mode's forced load still reads under --fresh.
    user_file("grivvy_save.json", R"({"bones": 9})");
    game().load_game(true);
    EXPECT_EQ(game().bones, 9);
}

// Runs three ways, each with and without settings. reset_save deletes the file and rebuilds the
// scene by itself; clear_progress writes a cleared file and leaves the scene alone, so the pause
// menu's way adds the reload.
TEST_F(CoreFixture, ThreeWaysOfStartingOverKeepTheSettings) {
    // The test reads impulses.front(), so there must be wish records to fill that list.
    base("impulses.json", R"({"impulses": [{"id": "a", "text": "A", "event": "ea"},
        {"id": "b", "text": "B", "event": "eb"}, {"id": "c", "text": "C", "event": "ec"}]})");
    enum class Way { ResetKey, NewGame, PauseStartOver };
    struct Case {
        Way way;
        Json settings;  // null: no settings section
    };
    const Json some = Json{{"language", "pt_BR"}, {"map", "pimbora"}, {"music_volume", 0.3}};
    const Case cases[] = {{Way::ResetKey, some},       {Way::ResetKey, Json()},
                          {Way::NewGame, some},        {Way::NewGame, Json()},
                          {Way::PauseStartOver, some}, {Way::PauseStartOver, Json()}};
    for (const Case& c : cases) {
        // The tens digit is the way and a final 1 means no settings: 21 is PauseStartOver without
        // settings.
        SCOPED_TRACE(static_cast<int>(c.way) * 10 + (c.settings.is_null() ? 1 : 0));
        start();
        tree->change_scene("scenes/core_save_test");
        tree->step();
        // Read after the step that builds the scene, so only later rebuilds count.
        int builds = scene_builds;
        game().bones = 20;
        game().smells.add("stick");
        game().built.add("stick_doghouse");
        game().placed.push_back(std::make_shared<Json>(Json{{"id", "stick_wall"}}));
        game().dare_counts["d"] = 2;
        game().dares_done.add("d");
        // "hud" and "gear" are there to be thrown away; only "settings" may outlive a new start.
        game().extra() = Json{{"hud", {{"help_seen", true}}}, {"gear", Json::object()}};
        if (!c.settings.is_null()) game().extra()["settings"] = c.settings;
        // The title flag and the wishes with their progress are expected to outlast all three
        // ways, unlike the progress set above.
        game().set_meta("title_seen", true);
        game().impulses.front().progress = 1;
        auto wishes_before = game().impulses.size();
        std::string first_wish = game().impulses.front().id;
        game().save_game();
        std::vector<int> totals;
        // Connected after the setup, so it records only what starting over announces.
        game().bones_changed.connect([&](int t) { totals.push_back(t); });

        if (c.way == Way::ResetKey) {
            game().reset_save();
        } else {
            game().clear_progress();
            if (c.way == Way::PauseStartOver) tree->reload_current_scene();
        }
        // The scene change is carried out by the step, so the builds can be counted only after it.
        tree->step();

        EXPECT_EQ(game().bones, 0);
        EXPECT_TRUE(game().smells.empty());
        EXPECT_TRUE(game().built.empty());
        EXPECT_TRUE(game().placed.empty());
        EXPECT_TRUE(game().dare_counts.empty());
        EXPECT_TRUE(game().dares_done.empty());
        EXPECT_TRUE(game().has_meta("title_seen"));
        EXPECT_EQ(game().impulses.size(), wishes_before);
        EXPECT_EQ(game().impulses.front().id, first_wish);
        EXPECT_EQ(game().impulses.front().progress, 1);
        if (c.way == Way::ResetKey) {
            // The file is gone; extra keeps non-empty settings only.
            EXPECT_FALSE(engine::io::exists(Game::save_path()));
            Json want = c.settings.is_null() ? Json::object() : Json{{"settings", c.settings}};
            EXPECT_EQ(game().extra(), want);
            EXPECT_EQ(scene_builds, builds + 1);
        } else {
            // Exactly one key, "settings", even when there were none; written and told.
            Json want = Json{{"settings", c.settings.is_null() ? Json::object() : c.settings}};
            EXPECT_EQ(game().extra(), want);
            EXPECT_EQ(save_json()["extra"], want);
            EXPECT_EQ(save_json()["bones"], 0);
            EXPECT_EQ(totals, (std::vector<int>{0}));
            EXPECT_EQ(scene_builds, builds + (c.way == Way::PauseStartOver ? 1 : 0));
        }
        tree.reset();
        // The clear_progress ways leave a file behind, which the next case's start() would load.
        engine::io::remove_file(Game::save_path());
    }
}
