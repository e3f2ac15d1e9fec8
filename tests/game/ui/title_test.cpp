// The title screen: its skip rules and map choice, what its buttons store, the held New game,
// the language chips' reload, and a column that fits the screen at both text sizes.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/input_map.h"
#include "engine/io/json.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "game/pause_menu/hold_ring.h"
#include "game/ui/title_fixture.h"

using namespace grivvy;
namespace ej = engine::json;
using Args = std::vector<std::string>;

namespace {

// Holding is done through the action map, so a test can keep New game pressed for a chosen time
// without sending one key event after another.
struct TitleTest : TitleFixture {
    /// Holds ui_accept on New game for `seconds`, then lets go.
    void hold_new_game(double seconds) {
        // The press below names an action and no control, so the focus decides what it reaches.
        // `new_button` is null when there is no save, so the callers check it first.
        title()->new_button->grab_focus();
        engine::InputMap::of(*tree).action_press("ui_accept");
        run_for(seconds);
        // The action is let go without a further frame, so a test reads the hold as the last
        // running frame left it. It goes through the tree and not the title, which may be gone if
        // the hold ran its full time.
        engine::InputMap::of(*tree).action_release("ui_accept");
    }
};

}  // namespace

TEST(TitleRules, SkipsForDevelopmentAndSelfCheckArguments) {
    struct Case {
        Args args;
        bool skips;
    };
    // Names count in full: `--autotestx` begins like `--autotest` but skips nothing.
    // `--title-shot` keeps the title even beside `--fresh`, which skips when it stands alone.
    const Case cases[] = {
        {{"--autotest", "--fresh"}, true},
        {{"--map=pimbora"}, true},
        {{"--players=2"}, true},
        {{"--skip-title"}, true},
        {{"--fresh"}, true},
        {{"--species=cat"}, true},
        {{"--time=19"}, true},
        {{}, false},
        {{"--lang=pt_BR"}, false},
        {{"--title-map=pimbora"}, false},
        {{"--title-shot", "--fresh"}, false},
        {{"--autotestx"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(Title::should_skip(c.args), c.skips);
    }
}

TEST(TitleRules, OffersOnlyMapsWhoseFolderExists) {
    engine::io::set_game_dir({});  // the shipped data, with data/maps/pimbora
    struct Case {
        Args args;
        Json saved;
        const char* map;
    };
    // The argument is asked first, then the saved map, then "backyard". An argument that is
    // present but unusable does not fall back to the save: "nowhere" and the empty value both give
    // "backyard" although pimbora is saved. Blanks around the name and capitals are forgiven, a
    // path is not, even one that would climb back to a real folder. A saved value that is no text,
    // such as 7, or a save that is an array counts as no choice.
    const Case cases[] = {
        {{"--title-map=pimbora"}, {{"map", "backyard"}}, "pimbora"},
        {{}, {{"map", "pimbora"}}, "pimbora"},
        {{}, Json::object(), "backyard"},
        {{}, Json::array(), "backyard"},
        {{"--title-map=nowhere"}, {{"map", "pimbora"}}, "backyard"},
        {{"--title-map=  PimBora "}, Json::object(), "pimbora"},
        {{"--title-map=../maps/pimbora"}, Json::object(), "backyard"},
        {{}, {{"map", 7}}, "backyard"},
        {{"--title-map="}, {{"map", "pimbora"}}, "backyard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args) + " " + c.saved.dump());
        EXPECT_EQ(Title::initial_map(c.args, c.saved), c.map);
    }
    // Underscores turn into spaces and each word gets a capital.
    EXPECT_EQ(Title::map_label("old_town_square"), "Old Town Square");
}

TEST_F(TitleTest, StartsOnTheTitleWithPlayFocusedAndNoNewGameWithoutASave) {
    start_title();
    ASSERT_NE(title(), nullptr);
    EXPECT_TRUE(title()->play_button->has_focus());
    // Without a save the button and its hint do not exist at all, they are not merely hidden, so
    // code that uses them has to test the pointers.
    EXPECT_FALSE(title()->new_button);
    EXPECT_FALSE(title()->hint);
    EXPECT_EQ(title()->play_button->text(), "Play!");
    ASSERT_TRUE(title()->map_buttons.contains("pimbora"));
    EXPECT_TRUE(title()->map_buttons.at("backyard")->is_pressed());
    EXPECT_TRUE(title()->lang_buttons.at("en")->is_pressed());
    EXPECT_FALSE(title()->lang_buttons.at("pt_BR")->is_pressed());
}

TEST_F(TitleTest, SkipArgumentsGoStraightToTheYard) {
    start_title({"--skip-title"});
    EXPECT_NE(yard(), nullptr);
    // A title that was passed over leaves no `title_seen` mark on the game.
    EXPECT_FALSE(game().has_meta("title_seen"));
}

TEST_F(TitleTest, AMapChipStoresTheMapAndPlayStartsTheTownWithAFanfareLater) {
    start_title();
    // The chip takes effect at once: the running game and the save file both hold the new map
    // before Play is pressed.
    click(*title()->map_buttons.at("pimbora"));
    EXPECT_EQ(game().map_id, "pimbora");
    EXPECT_EQ(ej::text(ej::object(save_json()["extra"], "settings"), "map"), "pimbora");
    EXPECT_TRUE(title()->map_buttons.at("pimbora")->is_pressed());
    EXPECT_FALSE(title()->map_buttons.at("backyard")->is_pressed());

    // click() already runs two frames, one for the press and one for the release. The title is
    // still current after them, with `busy` shown, and the yard follows within the next three.
    click(*title()->play_button);
    ASSERT_NE(title(), nullptr) << "two frames pass before the yard";
    EXPECT_TRUE(title()->busy->visible());
    tree->step(3);
    ASSERT_NE(yard(), nullptr);
    EXPECT_EQ(game().map_id, "pimbora");
}

TEST_F(TitleTest, ABackyardStartClearsTheMapIdButSavesTheChoice) {
    start_title({"--title-map=pimbora"});
    EXPECT_EQ(title()->map_choice, "pimbora");
    title()->choose_map("backyard");
    tap_key(engine::ui_keys::RETURN);  // Play has the focus
    tree->step(3);
    ASSERT_NE(yard(), nullptr);
    // The backyard is an empty `map_id` once the yard runs, while the settings keep the word
    // "backyard". Compare the two places with that in mind.
    EXPECT_EQ(game().map_id, "");
    EXPECT_EQ(ej::text(ej::object(save_json()["extra"], "settings"), "map"), "backyard");
}

TEST_F(TitleTest, ATapOnNewGameDoesNothingAndAShortHoldDrainsThreeTimesAsFast) {
    start_title({}, true);
    ASSERT_TRUE(title()->new_button);
    // Press and release are a frame apart here, far too short to start over.
    click(*title()->new_button);
    EXPECT_NE(title(), nullptr);
    EXPECT_EQ(game().bones, 12);

    // Half of the three seconds: 1.5 / 3 puts the ring at 0.5.
    hold_new_game(1.5);
    EXPECT_NEAR(title()->hold(), 1.5, 0.05);
    EXPECT_NEAR(title()->new_ring->progress(), 0.5f, 0.02f);
    EXPECT_EQ(title()->hint->modulate().a, 1.0f) << "the hint shows while New game has the focus";
    // Let go, the hold drains at three times the speed it filled: 0.25 s takes 0.75 off 1.5 and
    // leaves 0.75.
    run_for(0.25);
    EXPECT_NEAR(title()->hold(), 0.75, 0.06);
    // Another 0.3 s would take 0.9, more than is left, so the hold has to stop at exactly 0 and
    // not run below it.
    run_for(0.3);
    EXPECT_EQ(title()->hold(), 0.0);
    EXPECT_EQ(game().bones, 12);
}

TEST_F(TitleTest, NewGameHeldThreeSecondsWipesProgressKeepsSettingsAndPlays) {
    // Written before the start and without the `saved` flag, since that flag would put the
    // fixture's shorter save in place of this one.
    user_file("grivvy_save.json",
              R"({"bones": 12, "smells": ["stick"], "extra": {"hud": {"help_seen": true},
                  "settings": {"music_volume": 0.3, "map": "pimbora"}}})");
    start_title();
    ASSERT_TRUE(title()->new_button);
    EXPECT_EQ(title()->map_choice, "pimbora");
    // A little over three seconds, so that the count is surely full before the key is let go.
    hold_new_game(3.05);
    tree->step(3);
    ASSERT_NE(yard(), nullptr);
    EXPECT_EQ(game().bones, 0);
    EXPECT_TRUE(game().smells.empty());
    const Json save = save_json();
    EXPECT_EQ(save["bones"], 0);
    // Within "extra" the wipe goes section by section: "hud" is progress and goes, "settings"
    // stays, and with it the map that Play then opens.
    EXPECT_FALSE(save["extra"].contains("hud"));
    EXPECT_EQ(save["extra"]["settings"]["music_volume"], 0.3);
    EXPECT_EQ(game().map_id, "pimbora");
}

TEST_F(TitleTest, ALanguageChipReloadsTheTitleInThatLanguageWithItsChipFocused) {
    start_title({"--title-map=pimbora"});
    // Now the argument says pimbora and the stored choice says backyard, so the reload shows which
    // of them it follows.
    title()->choose_map("backyard");
    title()->choose_language("en");  // already current: nothing
    EXPECT_FALSE(game().has_meta("title_focus"));
    click(*title()->lang_buttons.at("pt_BR"));
    // The reload replaces the scene, so title() is asked again afterwards; a pointer kept from
    // before the click would be stale.
    tree->step(2);
    ASSERT_NE(title(), nullptr);
    EXPECT_EQ(i18n().language(), "pt_BR");
    EXPECT_EQ(title()->play_button->text(), "Jogar!");
    EXPECT_EQ(title()->map_buttons.at("backyard")->text(), "Quintal");
    EXPECT_TRUE(title()->lang_buttons.at("pt_BR")->has_focus());
    EXPECT_TRUE(title()->lang_buttons.at("pt_BR")->is_pressed());
    EXPECT_EQ(title()->map_choice, "backyard") << "--title-map= counts on the first show only";
    // The mark that carries the focus over the reload is gone once the new title has used it.
    EXPECT_FALSE(game().has_meta("title_focus"));
    EXPECT_EQ(ej::text(save_json()["extra"]["settings"], "language"), "pt_BR");
}

TEST_F(TitleTest, WithoutTheTownFolderOnlyTheBackyardIsOffered) {
    game_dir.write("data/species/dog.json", R"({"id": "dog"})");
    // Started by hand, because start_title() sets the game directory to the shipped data, where
    // the town's folder exists.
    start(std::vector<std::string>{"--title-map=pimbora"});
    tree->change_scene(Title::SCENE);
    tree->step(2);
    ASSERT_NE(title(), nullptr);
    EXPECT_EQ(title()->map_buttons.size(), 1u);
    EXPECT_EQ(title()->map_choice, "backyard");
}

TEST_F(TitleTest, TheColumnFitsTheScreenAtBothTextSizes) {
    // With a save the New game row is there too, which makes the column taller.
    start_title({}, true);
    for (float factor : {1.0f, 1.25f}) {
        SCOPED_TRACE(factor);
        engine::UiServer& ui = engine::UiServer::of(*tree);
        ui.set_content_scale_factor(factor);
        tree->step();
        const glm::vec2 screen = ui.virtual_size();
        const engine::Rect2 play = title()->play_button->global_rect();
        const engine::Rect2 quit = title()->quit_button->global_rect();
        EXPECT_GE(play.position.y, 0.0f);
        EXPECT_LE(quit.end().y, screen.y);
        // Scaled as a whole: every row keeps its place and its proportions.
        const float s = title()->stage->scale().x;
        // The column is shrunk even at the normal text size, so the checks below do work in both
        // rounds.
        EXPECT_LT(s, 1.0f);
        // size() is the button's own size before scaling and global_rect() the size on screen.
        // With s at 0.9, for example, the row of 104 would come out 93.6 high.
        EXPECT_NEAR(play.size.x, title()->play_button->size().x * s, 0.5f);
        EXPECT_NEAR(play.size.y, 104.0f * s, 0.5f);
        EXPECT_NEAR(title()->new_button->global_rect().size.y, 80.0f * s, 0.5f);
    }
}

TEST_F(TitleTest, TheTitlePictureWithoutADisplayReportsItsFailure) {
    start_title({"--title-shot"});
    ASSERT_NE(title(), nullptr);
    // The picture is tried only after the title has run a while. Headless there is nothing to
    // capture, so the run must end by itself with code 1 instead of waiting on.
    run_for(1.3);
    EXPECT_TRUE(tree->quit_requested());
    EXPECT_EQ(tree->exit_code(), 1);
    EXPECT_TRUE(console_has("[Title] cannot take the title picture without a display"));
}
