// The pause menu over the shipped yard, headless: who may open it, what opening and closing
// do, the settings' rules and their repair, the holds of start over and sharing, the report
// row, quitting, a window that fits at both text sizes, and settings that come back next start.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/audio/audio_mixer.h"
#include "engine/input/input_map.h"
#include "engine/io/json.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/range.h"
#include "engine/ui/ui_server.h"
#include "game/core/hooks.h"
#include "game/pause_menu/hold_ring.h"
#include "game/pause_menu/settings.h"
#include "game/ui/hud.h"
#include "game/ui/title_fixture.h"
#include "game/ui/widgets/pause_menu.h"

using namespace grivvy;
namespace ej = engine::json;

namespace {

/// Stands in for the online system: counts what the menu asks of it.
struct FakeSharing : engine::Node, SharingSwitch {
    FakeSharing() : Node("Online") { add_to_group("online_system"); }
    // Keeps the order as well as the number of calls, so a test can tell one switch-on from a
    // repeated one, and on-then-off from the reverse.
    std::vector<bool> calls;
    void set_sharing(bool on) override { calls.push_back(on); }
};

/// Stands in for the report box.
struct FakeReportBox : engine::Control, MenuWindow {
    FakeReportBox() : Control("ReportBox") {}
    int opened = 0;
    void open() override { ++opened; }
};

// The menu pointer is borrowed from the tree. Whatever rebuilds the yard (a language change, start
// over) destroys that menu, so call find_menu() again before using it.
struct PauseMenuTest : TitleFixture {
    PauseMenu* menu = nullptr;

    /// The yard as the title starts it (so a reload rebuilds it), and its menu.
    void start_menu(std::vector<std::string> args = {"--skip-title"}) {
        engine::io::set_game_dir({});
        start(std::move(args));
        // The mixer is made here first: in the sanitizer build a server first made inside
        // game code is not always found again by this file's lookup.
        tree->server<engine::AudioMixer>();
        // The scene change needs steps to take effect, so title() is asked only after two of them.
        tree->change_scene(Title::SCENE);
        tree->step(2);
        // With "--skip-title" the yard and its HUD exist by now. When the title is showing there
        // is no menu yet, and the test calls find_menu() itself after leaving it.
        if (!title()) find_menu();
    }
    // Returns void because the ASSERT macros can only leave a void function.
    void find_menu() {
        auto* hud = dynamic_cast<Hud*>(tree->first_node_in_group("hud"));
        ASSERT_NE(hud, nullptr);
        menu = dynamic_cast<PauseMenu*>(hud->root->find_child("PauseMenu"));
        ASSERT_NE(menu, nullptr);
    }
    // Queues one raw button event; the caller steps the tree to let the game react to it.
    void pad_button(int device, engine::JoyButton button, bool pressed) {
        engine::InputEvent e;
        e.type = engine::InputType::JoypadButton;
        e.device = device;
        e.button = static_cast<int>(button);
        e.pressed = pressed;
        tree->push_input(e);
    }
    // Press and release each get a step of their own, so the game sees the button down in one
    // frame and up in a later one.
    void tap_pad(int device, engine::JoyButton button) {
        pad_button(device, button, true);
        tree->step();
        pad_button(device, button, false);
        tree->step();
    }
    engine::InputMap& input() { return engine::InputMap::of(*tree); }
    // Reads the save instead of the running game, so it shows what was really written.
    Json saved_settings() { return save_json()["extra"]["settings"]; }
};

}  // namespace

TEST_F(PauseMenuTest, EscapeOpensOnTopPausedAndClosesSavingTheSettings) {
    start_menu();
    EXPECT_FALSE(menu->is_open());
    EXPECT_EQ(menu->z_index(), PauseMenu::DRAW_ORDER);
    tap_key(engine::ui_keys::ESCAPE);
    ASSERT_TRUE(menu->is_open());
    EXPECT_TRUE(tree->paused());
    // Later siblings come on top, so the menu has to be the last child of its parent once it is
    // open.
    EXPECT_EQ(menu->index(), menu->parent()->child_count() - 1) << "on top, first for input";
    EXPECT_TRUE(menu->keep_playing->has_focus());
    EXPECT_FALSE(std::filesystem::exists(Game::save_path())) << "opening saves nothing";

    // Changed while the menu is open and not yet written; the Escape that follows has to save it,
    // both to the file and to the live game's extra data.
    menu->set_setting("critter_comfort", 0.6);
    tap_key(engine::ui_keys::ESCAPE);
    EXPECT_FALSE(menu->is_open());
    EXPECT_FALSE(tree->paused());
    EXPECT_EQ(saved_settings()["critter_comfort"], 0.6);
    EXPECT_EQ(ej::object(game().extra(), "settings")["critter_comfort"], 0.6);

    // Closing a closed menu saves nothing more.
    std::filesystem::remove(Game::save_path());
    // The file was removed just above, so its coming back would reveal a save made by this close.
    menu->close();
    EXPECT_FALSE(std::filesystem::exists(Game::save_path()));
    // Cancel (the pad's B) closes too; "Keep playing!" as well.
    menu->open();
    // Opening an open menu must not stack: the single B press below still has to close it.
    menu->open();
    tap_pad(0, engine::JoyButton::B);
    EXPECT_FALSE(menu->is_open());
    menu->open();
    click(*menu->keep_playing);
    EXPECT_FALSE(menu->is_open());
}

// Devices count from 0, so with two players devices 0 and 1 belong to someone and device 2 does
// not. Any joined pad may close what another one opened.
TEST_F(PauseMenuTest, OnlyAPadThatJoinedOpensTheMenu) {
    start_menu({"--skip-title", "--players=2"});
    tap_pad(2, engine::JoyButton::Start);  // player 3's copies, no player 3
    EXPECT_FALSE(menu->is_open());
    tap_pad(1, engine::JoyButton::Start);  // player 2
    EXPECT_TRUE(menu->is_open());
    tap_pad(0, engine::JoyButton::Start);  // player 1 closes it
    EXPECT_FALSE(menu->is_open());
}

// The two settings are tied in both directions: level 0 switches the birds off, a level above 0
// switches them on again, and switching the birds on at level 0 raises the level to 0.5.
TEST_F(PauseMenuTest, TheCritterLevelTakesTheSneakyBirdsAlong) {
    start_menu();
    menu->set_setting("critter_comfort", 0.0);
    EXPECT_FALSE(game().borrowers_enabled);
    EXPECT_EQ(menu->settings()["borrowers"], false);
    EXPECT_FALSE(menu->toggles.at("borrowers")->is_pressed());
    menu->set_setting("critter_comfort", 0.6);
    EXPECT_TRUE(game().borrowers_enabled);

    // Birds switched on while there are no critters bring the critters back halfway.
    menu->set_setting("critter_comfort", 0.0);
    // Goes through the toggle, as a player would, so the setting, the other slider and the game
    // flag must all follow from one change of the widget.
    menu->toggles.at("borrowers")->set_pressed(true);
    EXPECT_EQ(menu->settings()["critter_comfort"], 0.5);
    EXPECT_DOUBLE_EQ(menu->sliders.at("critter_comfort")->value(), 0.5);
    EXPECT_TRUE(game().borrowers_enabled);
}

// The stored setting and its effect are separate here. The menu keeps the player's choice as true,
// while the command line holds the game's flag off, even when the critter level is raised, which
// would otherwise switch the birds on.
TEST_F(PauseMenuTest, NoBorrowersOnTheCommandLineKeepsThemOffWhateverTheMenuSays) {
    start_menu({"--skip-title", "--no-borrowers"});
    menu->set_setting("borrowers", true);
    menu->set_setting("critter_comfort", 0.8);
    EXPECT_FALSE(game().borrowers_enabled);
    EXPECT_EQ(menu->settings()["borrowers"], true);
}

TEST(PauseMenuLevels, VolumesBecomeDecibels) {
    struct Case {
        double volume;
        float music_db, master_db;
        bool muted;
    };
    const Case cases[] = {
        {1.0, -14.0f, 0.0f, false},        {0.5, -20.0206f, -6.0206f, false},
        {0.01, -80.0f, -40.0f, true},      {0.0, -80.0f, -40.0f, true},
        {-0.3, -80.0f, -40.0f, true},      {2.0, -14.0f, 0.0f, false},
        {0.02, -47.979f, -33.979f, false},
    };
    for (const Case& c : cases) {
        // Adds the volume to each failure message, as the cases share the same three checks.
        SCOPED_TRACE(c.volume);
        EXPECT_NEAR(settings::music_db(c.volume), c.music_db, 1e-3);
        EXPECT_NEAR(settings::master_db(c.volume), c.master_db, 1e-3);
        EXPECT_EQ(settings::master_muted(c.volume), c.muted);
    }
}

TEST_F(PauseMenuTest, TheSoundSliderSetsTheMasterBus) {
    start_menu();
    auto& mixer = tree->server<engine::AudioMixer>();
    // No step follows: moving the slider has to reach the mixer at once.
    menu->sliders.at("sound_volume")->set_value(0.5);
    EXPECT_NEAR(mixer.bus_volume_db("Master"), -6.02f, 0.01f);
    EXPECT_FALSE(mixer.is_bus_mute("Master"));
    menu->sliders.at("sound_volume")->set_value(0.0);
    EXPECT_TRUE(mixer.is_bus_mute("Master"));
    menu->set_setting("music_volume", 0.0);
    EXPECT_EQ(menu->music_db(), -80.0f);
}

TEST_F(PauseMenuTest, ADamagedSettingsRecordIsRepairedAndStrangeKeysAreCarried) {
    // Written before the start, because the settings are read from the save as the game comes up.
    user_file("grivvy_save.json", R"({"extra": {"settings": {
        "music_volume": "loud", "sound_volume": 3, "critter_comfort": -1, "borrowers": 1,
        "big_text": "yes", "language": 5, "keep_me": {"a": [1, 2]}}}})");
    start_menu();
    const Json& s = menu->settings();
    // Text where a number belongs falls back to the default, while numbers out of range are
    // clamped: 3 becomes 1.0 and -1 becomes 0.0. A number for a switch counts as on, text does
    // not, and missing keys get their defaults.
    EXPECT_EQ(s["music_volume"], 1.0);
    EXPECT_EQ(s["sound_volume"], 1.0);
    EXPECT_EQ(s["critter_comfort"], 0.0);
    EXPECT_EQ(s["borrowers"], true);
    EXPECT_EQ(s["big_text"], false);
    EXPECT_EQ(s["share_progress"], false);
    EXPECT_EQ(s["look_sensitivity"], 1.0);
    EXPECT_EQ(s["language"], "en") << "the language service put its choice in";
    EXPECT_FALSE(game().borrowers_enabled) << "no critters, no birds";
    // Opening and closing writes the repaired record, which lets the unknown key be checked in the
    // file.
    menu->open();
    menu->close();
    EXPECT_EQ(saved_settings()["keep_me"], Json::parse(R"({"a": [1, 2]})"));
}

// Choosing the language already in use must change nothing visible, so the menu stays open.
// Another language rebuilds the whole yard, because its texts are made anew in that language.
TEST_F(PauseMenuTest, TheCurrentLanguageKeepsTheMenuOpenAnotherReloadsTheYardInIt) {
    start_menu();
    menu->open();
    EXPECT_EQ(menu->lang_buttons.at("pt_BR")->text(), "Português");
    EXPECT_EQ(menu->lang_buttons.at("en")->text(), "English");
    EXPECT_TRUE(menu->lang_buttons.at("en")->is_pressed());
    menu->choose_language("en");
    EXPECT_TRUE(menu->is_open());
    // Left unsaved on purpose of the check: the language switch has to write the other settings
    // too, or they would be lost in the reload.
    menu->set_setting("music_volume", 0.3);
    // Kept only to compare addresses; after the reload it points to a destroyed yard and must not
    // be followed.
    const Backyard* before = yard();
    click(*menu->lang_buttons.at("pt_BR"));
    tree->step();
    ASSERT_NE(yard(), nullptr);
    EXPECT_NE(yard(), before) << "the scene was rebuilt";
    EXPECT_FALSE(tree->paused());
    EXPECT_EQ(i18n().language(), "pt_BR");
    EXPECT_EQ(saved_settings()["language"], "pt_BR");
    EXPECT_EQ(saved_settings()["music_volume"], 0.3);
    // The old menu went with the old yard.
    find_menu();
    menu->open();
    EXPECT_EQ(menu->keep_playing->text(), "Continuar brincando!");
    EXPECT_TRUE(menu->lang_buttons.at("pt_BR")->is_pressed());
}

// The hold takes 3 s, so 1.5 s fills half the ring. Let go, it drains three times as fast: 1.5 s
// of hold is gone after 0.5 s, inside the 0.6 s waited.
TEST_F(PauseMenuTest, StartOverHeldThreeSecondsClearsProgressKeepsSettingsAndReloads) {
    start_menu();
    game().add_bones(30);
    game().smells.add("stick");
    // A second entry in the extra data, there to be wiped: afterwards only "settings" may be left.
    game().extra()["hud"] = Json{{"help_seen", true}};
    menu->open();
    menu->set_setting("music_volume", 0.4);
    // The accept action works on the focused control, so focus has to come before the press.
    menu->restart_button->grab_focus();
    input().action_press("ui_accept");
    run_for(1.5);
    EXPECT_NEAR(menu->restart_ring->progress(), 0.5f, 0.02f);
    input().action_release("ui_accept");
    run_for(0.6);
    EXPECT_EQ(menu->restart_hold(), 0.0) << "let go, it drains three times as fast";
    EXPECT_EQ(game().bones, 30);

    const Backyard* before = yard();
    input().action_press("ui_accept");
    // Slightly over 3 s, so that rounding of the frame steps cannot leave the hold just short.
    run_for(3.05);
    input().action_release("ui_accept");
    ASSERT_NE(yard(), nullptr);
    EXPECT_NE(yard(), before);
    EXPECT_FALSE(tree->paused());
    EXPECT_EQ(game().bones, 0);
    EXPECT_TRUE(game().smells.empty());
    const Json save = save_json();
    EXPECT_EQ(save["extra"].size(), 1u);
    EXPECT_EQ(save["extra"]["settings"]["music_volume"], 0.4);
}

TEST_F(PauseMenuTest, ATapNeverSharesAHoldDoesAndATapStopsIt) {
    start_menu();
    // The stand-in takes the real system's place (and name), which would call the board.
    if (engine::Node* real = yard()->find_child("Online")) yard()->remove_child(real);
    auto* online = yard()->add_child(std::make_unique<FakeSharing>());
    ASSERT_EQ(online->name(), "Online");
    game().extra()["online"] = Json{{"nickname", "Bob"}};
    menu->open();
    // A click is far shorter than the hold, so neither the button, the setting nor the online
    // system may change.
    click(*menu->_share);
    EXPECT_FALSE(menu->_share->is_pressed());
    EXPECT_EQ(menu->settings()["share_progress"], false);
    EXPECT_TRUE(online->calls.empty());
    EXPECT_FALSE(menu->_share_sub->visible());

    // Held 1 s by the mouse that went down on it.
    const glm::vec2 at = centre_of(*menu->_share);
    // The button stays down across the steps below. The point is taken once and used for the
    // release too.
    mouse(at, true);
    tree->step();
    EXPECT_TRUE(menu->_share_down);
    EXPECT_FALSE(menu->_share->is_pressed());
    run_for(0.5);
    EXPECT_GT(menu->_share_ring->progress(), 0.3f);
    EXPECT_EQ(menu->settings()["share_progress"], false);
    // 0.5 s and 0.55 s make 1.05 s, just past the 1 s hold.
    run_for(0.55);
    mouse(at, false);
    tree->step();
    EXPECT_EQ(menu->settings()["share_progress"], true);
    EXPECT_TRUE(menu->_share->is_pressed());
    // Exactly one call, although the button stayed down a little beyond the full second.
    EXPECT_EQ(online->calls, std::vector<bool>{true});
    EXPECT_EQ(ej::object(game().extra(), "settings")["share_progress"], true);
    EXPECT_TRUE(menu->_share_sub->visible());
    EXPECT_EQ(menu->_share_sub->text(), "Playing as Bob");

    // Stopping is deliberately easier than starting: one tap is enough.
    click(*menu->_share);
    EXPECT_EQ(menu->settings()["share_progress"], false);
    EXPECT_EQ(online->calls, (std::vector<bool>{true, false}));
    EXPECT_FALSE(menu->_share_sub->visible());
}

TEST_F(PauseMenuTest, TheReportRowOpensTheReportBoxWhenThereIsOne) {
    start_menu();
    engine::Node* widgets = menu->parent();
    // The real box is removed first, so that the row is tried with nothing to open.
    if (engine::Node* real = widgets->find_child("ReportBox")) widgets->remove_child(real);
    menu->open();
    click(*menu->_report);
    EXPECT_FALSE(menu->is_open()) << "without a report box it only closes";
    auto* box = widgets->add_child(std::make_unique<FakeReportBox>());
    ASSERT_EQ(box->name(), "ReportBox");
    menu->open();
    menu->open_report();
    EXPECT_FALSE(menu->is_open());
    EXPECT_EQ(box->opened, 1);
}

TEST_F(PauseMenuTest, QuitSavesTheSettingsAndEndsTheGameWithZero) {
    start_menu();
    tap_key(engine::ui_keys::ESCAPE);
    menu->set_setting("big_text", true);
    // The menu is still open, so quitting must save by itself without relying on close().
    click(*menu->quit_button);
    EXPECT_TRUE(tree->quit_requested());
    EXPECT_EQ(tree->exit_code(), 0);
    EXPECT_EQ(saved_settings()["big_text"], true);
}

TEST_F(PauseMenuTest, TheWindowFitsTheScreenAtBothTextSizes) {
    start_menu();
    menu->open();
    for (float factor : {1.0f, 1.25f}) {
        SCOPED_TRACE(factor);
        engine::UiServer& ui = engine::UiServer::of(*tree);
        // A larger factor leaves fewer virtual units on the same screen. The step after it lets
        // the layout settle before sizes are read.
        ui.set_content_scale_factor(factor);
        tree->step();
        const glm::vec2 screen = ui.virtual_size();
        const engine::Rect2 window = menu->panel->global_rect();
        EXPECT_GE(window.position.y, 0.0f);
        EXPECT_LE(window.end().y, screen.y);
        EXPECT_LE(menu->quit_button->global_rect().end().y, screen.y);
        EXPECT_GE(window.position.x, 0.0f);
        EXPECT_LE(window.end().x, screen.x);
        // The panel may be scaled down to fit. The button's 54 units must shrink by that same
        // scale, for example to 48.6 at 0.9, which shows that the window was scaled as a whole and
        // its rows were not squeezed.
        const float s = menu->panel->scale().x;
        EXPECT_NEAR(menu->quit_button->global_rect().size.y, 54.0f * s, 0.5f);
    }
}

TEST_F(PauseMenuTest, SettingsChangedInTheMenuComeBackAtTheNextStart) {
    start_menu({});  // as a player starts it: the title first
    ASSERT_NE(title(), nullptr);
    tap_key(engine::ui_keys::RETURN);
    tree->step(3);
    ASSERT_NE(yard(), nullptr);
    find_menu();
    tap_key(engine::ui_keys::ESCAPE);
    menu->sliders.at("music_volume")->set_value(0.3);
    menu->sliders.at("sound_volume")->set_value(0.5);
    // Rebuilds the yard, so the menu is looked up again before the rest of the run.
    click(*menu->lang_buttons.at("pt_BR"));
    tree->step();
    find_menu();
    tap_key(engine::ui_keys::ESCAPE);
    click(*menu->quit_button);
    ASSERT_TRUE(tree->quit_requested());
    // Ends the first run completely; what the second start knows can then only come from the save.
    tree.reset();

    // The next start: the title is in Portuguese and the levels hold from its first frame.
    start_menu({});
    ASSERT_NE(title(), nullptr);
    EXPECT_EQ(i18n().language(), "pt_BR");
    EXPECT_EQ(title()->play_button->text(), "Jogar!");
    // Checked while the title is showing, before any pause menu exists: 0.5 is -6.02 dB.
    EXPECT_NEAR(tree->server<engine::AudioMixer>().bus_volume_db("Master"), -6.02f, 0.01f);
    tap_key(engine::ui_keys::RETURN);
    tree->step(3);
    find_menu();
    EXPECT_NEAR(ej::num(menu->settings(), "music_volume", 0.0), 0.3, 1e-9);
    EXPECT_NEAR(menu->music_db(), settings::music_db(0.3), 1e-4);
}
