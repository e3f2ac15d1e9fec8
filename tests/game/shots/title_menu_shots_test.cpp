// The title and the pause menu drawn by the GL renderer on SDL's offscreen driver, at the
// normal size and with big text (a 576 px high interface): every row on screen, the buttons'
// colours where the layout puts them. With GRIVVY_RENDER_SHOTS naming a folder the pictures
// are saved: the title in English and in Portuguese, with big text, and the pause menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "engine/app/app.h"
#include "engine/app/window.h"
#include "engine/audio/audio_player.h"
#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/io/image_codec.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"
#include "engine/os/os.h"
#include "engine/os/random.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/ui_server.h"
#include "game/core/game.h"
#include "game/core/services.h"
#include "game/pause_menu/settings.h"
#include "game/ui/hud.h"
#include "game/ui/title.h"
#include "game/ui/widgets/pause_menu.h"
#include "game/world/backyard.h"
#include "shots_fixture.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

using namespace grivvy;

namespace {

// The window size start() asks for. shoot() expects captures of this size, and the tests take H as
// the lower limit for the rows.
constexpr int W = 1280, H = 720;

// A test calls start() first, since the other helpers use the app it makes. The environment
// overrides are declared before app, so they are in place before the App is built and outlive it.
struct TitleMenuShots : ::testing::Test {
    ScopedEnv no_x11{"DISPLAY", std::nullopt};
    ScopedEnv no_wayland{"WAYLAND_DISPLAY", std::nullopt};
    ScopedEnv driver{"SDL_VIDEODRIVER", "offscreen"};
    ScopedEnv no_sound_card{"SDL_AUDIODRIVER", "dummy"};
    TempUserDir user_dir;
    std::unique_ptr<engine::App> app;

    /// The game started as a player starts it, on a save holding `settings`.
    void start(std::vector<std::string> args, const std::string& settings = "{}") {
        engine::io::set_game_dir({});
        // The save has to be on disk before the App and its services come up. The settings text is
        // pasted in raw, so it must be valid JSON: {"big_text": true} ends up as the value of
        // extra.settings.
        user_dir.write("grivvy_save.json",
                       R"({"bones": 3, "extra": {"settings": )" + settings + "}}");
        engine::os::set_args(std::move(args));
        engine::os::global_random().set_seed(7);
        engine::AppSettings s;
        s.window_size = {W, H};
        s.vsync = false;
        app = std::make_unique<engine::App>(s);
        // The skip leaves only start(), not the test that called it. That is why each test checks
        // app->window() right afterwards and returns when it is null.
        if (app->headless()) GTEST_SKIP() << "no GL window on the offscreen driver";
        start_services(app->tree());
        app->tree().change_scene(START_SCENE);
        frames(3);
    }
    void TearDown() override {
        // Does nothing when app is already null, as after a test that reset it itself.
        app.reset();
        engine::os::set_args({});
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app->run_frame(1.0 / 60.0);
    }
    engine::Image shoot(const std::string& name) {
        engine::Window* window = app->window();
        // The capture is requested first, then filled by the next drawn frame, so each shot moves
        // the game on by one frame.
        window->request_capture();
        frames(1);
        engine::Image img = window->last_capture();
        EXPECT_EQ(img.width(), W);
        EXPECT_EQ(img.height(), H);
        if (const char* dir = std::getenv("GRIVVY_RENDER_SHOTS"); dir && !img.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(dir, ec);
            EXPECT_TRUE(engine::io::save_png(std::filesystem::path(dir) / (name + ".png"), img));
        }
        return img;
    }
    // Null when the current scene is not a Title.
    Title* title() { return dynamic_cast<Title*>(app->tree().current_scene()); }
    PauseMenu* menu() {
        auto* hud = dynamic_cast<Hud*>(app->tree().first_node_in_group("hud"));
        // A cast of a null pointer gives null, so a missing HUD and a missing menu both come back
        // as null.
        return hud ? dynamic_cast<PauseMenu*>(hud->root->find_child("PauseMenu")) : nullptr;
    }
    /// The middle of a control in window pixels.
    glm::vec2 middle(const engine::Control& c) {
        const engine::Rect2 r = c.global_rect();
        return engine::UiServer::of(app->tree())
            .screen_transform()
            .xform(r.position + r.size / 2.0f);
    }
    /// The window-pixel box of a control.
    shots::Rect box(const engine::Control& c) {
        const engine::Rect2 r = c.global_rect();
        // Layout units match window pixels only at scale 1. With the 576 px high interface the
        // scale is 720 / 576 = 1.25, so y = 400 lands on pixel 500.
        const auto& xf = engine::UiServer::of(app->tree()).screen_transform();
        const glm::vec2 a = xf.xform(r.position), b = xf.xform(r.end());
        return {int(a.x), int(a.y), int(b.x), int(b.y)};
    }
};

// Hue 150 with s 0.7 and v 0.8 counts; hue 120 does not.
bool play_green(shots::Hsv c) { return c.h >= 135 && c.h <= 160 && c.s >= 0.6f && c.v >= 0.6f; }
// The lower bound on saturation keeps out a pure grey, and brightness is left open.
bool quit_grey(shots::Hsv c) { return c.h >= 255 && c.h <= 285 && c.s >= 0.1f && c.s <= 0.3f; }
// The hues overlap quit_grey's, so the narrow dark band of v, 0.15 to 0.3, is what marks the
// panel.
bool panel_violet(shots::Hsv c) { return c.h >= 250 && c.h <= 275 && c.v <= 0.3f && c.v >= 0.15f; }

}  // namespace

TEST_F(TitleMenuShots, TheTitleInBothLanguagesAndWithBigTextFitsItsRows) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* settings;
        const char* play;
    };
    const Case cases[] = {
        {"title_en", {"--lang=en"}, "{}", "Play!"},
        {"title_pt_BR", {"--lang=pt_BR"}, "{}", "Jogar!"},
        {"title_big_text", {"--lang=en"}, R"({"big_text": true})", "Play!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.args, c.settings);
        if (!app->window()) return;
        ASSERT_NE(title(), nullptr);
        ASSERT_TRUE(title()->new_button) << "a save is there: New game shows";
        EXPECT_EQ(title()->play_button->text(), c.play);
        const engine::Image img = shoot(c.name);
        shots::expect_not_blank(img);
        // Half is enough, as the label covers part of the button's face.
        EXPECT_GT(shots::share(img, box(*title()->play_button), play_green), 0.5f);
        const shots::Rect quit = box(*title()->quit_button);
        EXPECT_LE(quit.y1, H) << "Quit is on screen";
        EXPECT_GT(shots::share(img, quit, quit_grey), 0.4f);
        // Without this the next start() would build its App while the old one still lives, because
        // make_unique runs before the assignment frees the old one.
        app.reset();
    }
}

TEST_F(TitleMenuShots, TheSavedMusicLevelHoldsFromTheTitlesFirstFrame) {
    start({}, R"({"music_volume": 0.3})");
    if (!app->window()) return;
    engine::AudioPlayer* music = Game::get()->sound().music_player();
    ASSERT_NE(music, nullptr);
    // The expected level goes through settings::music_db(), so the saved 0.3 is compared in
    // decibels.
    EXPECT_NEAR(music->volume_db(), settings::music_db(0.3), 1e-4);
}

TEST_F(TitleMenuShots, ThePauseMenuFitsAtBothTextSizes) {
    start({"--skip-title"});
    if (!app->window()) return;
    ASSERT_NE(menu(), nullptr);
    menu()->open();
    frames(2);
    for (bool big : {false, true}) {
        SCOPED_TRACE(big);
        // The text size changes while the menu stays open, so the second pass also covers a live
        // switch. The frames that follow let the layout settle before boxes are read.
        menu()->set_setting("big_text", Json(big));
        frames(2);
        const engine::Image img = shoot(big ? "pause_menu_big_text" : "pause_menu");
        shots::expect_not_blank(img);
        const shots::Rect window = box(*menu()->panel);
        EXPECT_GE(window.y0, 0);
        EXPECT_LE(window.y1, H);
        const shots::Rect quit = box(*menu()->quit_button);
        EXPECT_LE(quit.y1, H);
        const glm::vec2 gap = middle(*menu()->panel);
        // Only the height comes from the panel's middle; x is 20 px inside its left edge, so a
        // panel starting at 400 is sampled around 420.
        EXPECT_GT(shots::share(img, shots::around({window.x0 + 20.0f, gap.y}, 4), panel_violet),
                  0.5f);
    }
}

TEST_F(TitleMenuShots, TheTitlePictureGoesIntoTheUserFolderAndSaysSo) {
    std::vector<std::string> lines;
    // Set before start() so that lines printed during startup are collected too.
    engine::console::set_sink([&](std::string_view line, bool) { lines.emplace_back(line); });
    start({"--title-shot", "--fresh"});
    if (!app->window()) return;
    ASSERT_NE(title(), nullptr) << "--title-shot shows the title even with --fresh";
    // Waits at most 120 frames, two seconds of game time, and stops as soon as the game asks to
    // quit.
    for (int i = 0; i < 120 && !app->tree().quit_requested(); ++i) frames(1);
    engine::console::set_sink({});
    EXPECT_TRUE(app->tree().quit_requested());
    EXPECT_EQ(app->tree().exit_code(), 0);
    const std::filesystem::path file = user_dir / "autotest_out/title_en.png";
    EXPECT_TRUE(std::filesystem::exists(file));
    // The whole line has to match, path included.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[Title] saved " + file.string()), lines.end());
}
