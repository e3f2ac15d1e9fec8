// The game as a player meets it, driven through injected input events on the real main loop
// (headless): it opens on the title, Enter or a click on "Play!" opens the yard, Escape opens
// the pause menu, and its Quit ends the loop with exit code 0, the save written.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/app/app.h"
#include "engine/core/scene_tree.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"
#include "engine/os/os.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_server.h"
#include "game/core/game.h"
#include "game/core/services.h"
#include "game/ui/hud.h"
#include "game/ui/title.h"
#include "game/ui/widgets/pause_menu.h"
#include "game/world/backyard.h"
#include "support/temp_dir.h"

using namespace grivvy;

namespace {

constexpr int WITHIN_FRAMES = 60;  // a second of the loop at 60 frames a second

struct TitleFlow : ::testing::Test {
    TempUserDir user_dir;
    std::unique_ptr<engine::App> app;

    void SetUp() override {
        engine::io::set_game_dir({});
        engine::os::set_args({});
        engine::os::set_display_server_name("headless");
        engine::AppSettings settings;
        settings.headless = true;
        app = std::make_unique<engine::App>(settings);
        start_services(app->tree());
        app->tree().change_scene(START_SCENE);
        frames(2);
    }
    void TearDown() override { app.reset(); }

    engine::SceneTree& tree() { return app->tree(); }
    /// Passes of the main loop; false once it has ended.
    bool frames(int n) {
        for (int i = 0; i < n; ++i)
            if (!app->run_frame(1.0 / 60.0)) return false;
        return true;
    }
    void key(int code) {
        for (bool down : {true, false}) {
            engine::InputEvent e;
            e.type = engine::InputType::Key;
            e.key = code;
            e.pressed = down;
            tree().push_input(e);
            frames(1);
        }
    }
    void click(const engine::Control& c) {
        const engine::Rect2 r = c.global_rect();
        const glm::vec2 at =
            engine::UiServer::of(tree()).screen_transform().xform(r.position + r.size / 2.0f);
        engine::InputEvent e;
        e.type = engine::InputType::MouseMotion;
        e.position = at;
        tree().push_input(e);
        e.type = engine::InputType::MouseButton;
        e.button = 1;
        for (bool down : {true, false}) {
            e.pressed = down;
            tree().push_input(e);
            frames(1);
        }
    }
    Title* title() { return dynamic_cast<Title*>(tree().current_scene()); }
    PauseMenu* menu() {
        auto* hud = dynamic_cast<Hud*>(tree().first_node_in_group("hud"));
        return hud ? dynamic_cast<PauseMenu*>(hud->root->find_child("PauseMenu")) : nullptr;
    }
    /// Escape opens the menu over the yard; its Quit ends the loop within a second.
    void pause_and_quit() {
        ASSERT_NE(dynamic_cast<Backyard*>(tree().current_scene()), nullptr);
        ASSERT_NE(menu(), nullptr);
        key(engine::ui_keys::ESCAPE);
        ASSERT_TRUE(menu()->is_open());
        EXPECT_TRUE(tree().paused());
        click(*menu()->quit_button);
        int n = 0;
        while (frames(1) && n < WITHIN_FRAMES) ++n;
        EXPECT_LT(n, WITHIN_FRAMES) << "the loop is still running";
        EXPECT_EQ(tree().exit_code(), 0);
        EXPECT_TRUE(std::filesystem::exists(Game::save_path())) << "the settings were saved";
    }
};

}  // namespace

TEST_F(TitleFlow, EnterOnTheTitlePlaysAndTheMenuQuits) {
    ASSERT_NE(title(), nullptr);
    key(engine::ui_keys::RETURN);
    frames(3);
    pause_and_quit();
}

TEST_F(TitleFlow, AClickOnPlayPlaysAndTheMenuQuits) {
    ASSERT_NE(title(), nullptr);
    click(*title()->play_button);
    frames(3);
    pause_and_quit();
}
