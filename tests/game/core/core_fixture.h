#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"
#include "engine/os/os.h"
#include "engine/os/random.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/registry.h"
#include "game/core/services.h"
#include "support/temp_dir.h"

/// A fresh game folder and per-user folder for each test, a console that the test reads, and
/// the three services started on demand on a tree of the test's own.
struct CoreFixture : ::testing::Test {
    TempDir game_dir;
    TempUserDir user_dir;
    std::vector<std::string> console;
    std::unique_ptr<engine::SceneTree> tree;

    void SetUp() override {
        engine::io::set_game_dir(game_dir.path());
        engine::os::set_args({});
        engine::os::set_display_server_name("headless");  // no sound device, no window
        engine::os::global_random().set_seed(7);
        engine::os::set_fixed_seed(7);  // every world starts the same: no flaky runs
        engine::console::set_sink(
            [this](std::string_view line, bool) { console.emplace_back(line); });
    }
    void TearDown() override {
        tree.reset();
        engine::console::set_sink({});
        engine::os::set_fixed_seed(0);
        engine::os::set_args({});
        engine::io::set_game_dir({});
    }

    /// A file of the base pack, "data/<rel>".
    void base(const std::string& rel, const std::string& text) {
        game_dir.write("data/" + rel, text);
    }
    /// A file in the game folder.
    void game_file(const std::string& rel, const std::string& text) { game_dir.write(rel, text); }
    /// A file in the per-user folder.
    void user_file(const std::string& rel, const std::string& text) { user_dir.write(rel, text); }

    void start(std::vector<std::string> args = {}) {
        engine::os::set_args(std::move(args));
        tree = std::make_unique<engine::SceneTree>();
        grivvy::start_services(*tree);
    }
    /// Saves the life stage of a grown-up, whose numbers are the species' own: for tests that
    /// measure a pet's movement, mouth and needs against its species record.
    void grown_up_pets() { game().extra()["life_stage"] = {{"version", 1}, {"stage", "adult"}}; }
    grivvy::Registry& reg() { return *grivvy::Registry::get(); }
    grivvy::Game& game() { return *grivvy::Game::get(); }
    grivvy::I18n& i18n() { return *grivvy::I18n::get(); }

    std::string save_text() {
        return engine::io::read_file(grivvy::Game::save_path()).value_or("");
    }
    grivvy::Json save_json() { return engine::json::parse(save_text()).value_or(grivvy::Json()); }
    bool console_has(const std::string& line) const {
        return std::find(console.begin(), console.end(), line) != console.end();
    }
};
