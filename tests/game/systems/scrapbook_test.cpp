// The scrapbook system on the shipped yard, headless: photos by the buttons of each player, the
// stickers and captions, the automatic moments and their throttle, the manual limit, and saves
// whose scrapbook section is damaged. (Photos with pictures are in the rendered tests.)
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"
#include "engine/physics/bodies.h"
#include "game/components/mouth_carry.h"
#include "game/components/needs.h"
#include "game/components/play_dead.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/scrapbook.h"
#include "game/systems/scrapbook_album.h"
#include "game/ui/widgets/scrapbook.h"
#include "game/world/prop.h"
#include "systems_fixture.h"

using namespace grivvy;
namespace ej = engine::json;

namespace {

/// "YYYY-MM-DDTHH:MM:SS" (std::regex draws false warnings from GCC's sanitizer build).
bool local_time_shape(const std::string& time) {
    // A '0' in the pattern stands for any digit and every other character for itself. This checks
    // the layout and not the ranges, so "9999-99-99T99:99:99" passes too.
    const std::string_view shape = "0000-00-00T00:00:00";
    // Equal lengths come first, because the loop indexes `time` by the positions of `shape`.
    if (time.size() != shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == '0' ? !std::isdigit(static_cast<unsigned char>(time[i]))
                            : time[i] != shape[i])
            return false;
    return true;
}

/// Records compare by content: the save file is written with its keys sorted.
bool same(const Json& a, const Json& b) { return nlohmann::json(a) == nlohmann::json(b); }

// The world fixture with the scrapbook at hand. `book` is a plain pointer into the tree, valid
// from `start_book` until that tree is reset. The helpers below read the live game data, so they
// show an entry before the save file is looked at.
struct ScrapbookTest : SystemsFixture {
    Scrapbook* book = nullptr;

    // Starts the yard, with `save` as the save file unless it is empty. The file has to be written
    // before `start_yard`, as the world reads its save when it starts. A failed assertion in here
    // leaves this helper but does not end the calling test.
    void start_book(const std::string& save = "") {
        if (!save.empty()) user_file("grivvy_save.json", save);
        start_yard();
        // The yard's actors raise curated events of their own; the tests raise theirs.
        for (const char* name : {"Gardener", "Squirrel", "Magpie", "Event_mail_carrier",
                                 "Event_picnic", "Event_sprinkler"})
            if (engine::Node* actor = world->find_child(name)) actor->queue_free();
        // `queue_free` only marks the actors, so a step has to pass before they are gone and the
        // test can raise its own events.
        tree->step();
        book = dynamic_cast<Scrapbook*>(tree->first_node_in_group(Scrapbook::GROUP));
        ASSERT_NE(book, nullptr);
    }
    engine::InputMap& input() { return engine::InputMap::of(*tree); }
    PetPawn* pet(int i = 0) const { return world->pawns.at(size_t(i)).get(); }
    ScrapbookViewer* viewer() const {
        return dynamic_cast<ScrapbookViewer*>(tree->first_node_in_group(ScrapbookViewer::GROUP));
    }
    // The raw list, including elements that are no records. `photos` counts what the album accepts
    // from it, so the two sizes differ when a save holds junk.
    const Json& list() { return game().extra()["scrapbook"]["entries"]; }
    size_t photos() { return scrapbook_album::photos(game().extra()).size(); }
    // A copy of the last photo, which later photos cannot change. It needs at least one photo,
    // since `back` of an empty vector is undefined; tests assert the count first.
    Json newest() { return *scrapbook_album::photos(game().extra()).back(); }

    /// `take_photo` run to its end.
    Json photo(PetPawn* of = nullptr, std::string caption = "", bool automatic = false) {
        // Stays empty until the coroutine finishes, which tells "not done yet" from any record it
        // could return.
        std::optional<Json> out;
        // Everything comes in as a parameter and nothing is captured: a coroutine keeps its
        // parameters in its own frame, while captures belong to the lambda object and end with it.
        auto job = [](Scrapbook& s, PetPawn* p, std::string c, bool a,
                      std::optional<Json>& into) -> engine::Task<> {
            into = co_await s.take_photo(p, c, a);
        };
        world->run(job(*book, of, std::move(caption), automatic, out));
        // Steps the tree until the result is in, ten frames at most, so a photo that hangs fails
        // the test and does not block it.
        for (int i = 0; i < 10 && !out; ++i) tree->step();
        EXPECT_TRUE(out.has_value());
        // Without a result the caller gets a null record, and its own comparisons fail in turn.
        return out.value_or(Json());
    }
    /// Holds an action for `frames` frames, then lets go for one.
    void hold(const std::string& action, int frames) {
        // The extra step after the release gives the game a frame in which to see it. That matters
        // for "photo", where a short press takes the picture and a long one opens the album.
        input().action_press(action);
        tree->step(frames);
        input().action_release(action);
        tree->step();
    }
    /// An entry as a save holds it.
    static Json entry(bool automatic, const std::string& file = "") {
        // A fixed time and caption, with neither a note nor arguments. With the default empty
        // `file` the entry names no picture.
        return Json{{"file", file},
                    {"sticker", "Napping"},
                    {"caption", "Sweet dreams."},
                    {"time", "2024-01-01T10:00:00"},
                    {"auto", automatic}};
    }
    // The section goes in unchanged and may be any JSON value, which lets tests write damaged
    // ones.
    static std::string save_with(const Json& section) {
        return ej::dump_compact(Json{{"version", 1}, {"extra", {{"scrapbook", section}}}});
    }
};

TEST_F(ScrapbookTest, AManualPhotoWithoutADisplayIsSavedWithItsNoteAndNoFile) {
    start_book();
    const Json e = photo();
    EXPECT_EQ(photos(), 1u);
    EXPECT_EQ(newest(), e);
    // The fallback "?" tells a missing key from one that is there and empty.
    EXPECT_EQ(ej::text(e, "file", "?"), "");
    EXPECT_EQ(ej::text(e, "note"), Scrapbook::NOTE_NO_IMAGE);
    // The sticker is kept as a pattern and its argument apart, so that it can be put into the
    // current language when shown. `sticker_text` joins the two into "Best Dog Ever".
    EXPECT_EQ(ej::text(e, "sticker"), "Best %s Ever");
    EXPECT_EQ(ej::text(e, "sticker_arg"), "Dog");
    EXPECT_EQ(ej::text(e, "caption"), "Just being awesome.");
    EXPECT_FALSE(e.contains("caption_arg"));
    // The fallback is true, so an entry without the key would fail here as well.
    EXPECT_FALSE(ej::flag(e, "auto", true));
    EXPECT_TRUE(local_time_shape(ej::text(e, "time"))) << ej::text(e, "time");
    // The event, and the entry in the save file.
    ASSERT_EQ(count("photo"), 1);
    EXPECT_EQ(events.back().second, (Json{{"sticker", "Best %s Ever"}}));
    EXPECT_TRUE(same(save_json()["extra"]["scrapbook"]["entries"], Json::array({e})));
    EXPECT_TRUE(book->session_files.empty());
    EXPECT_EQ(Scrapbook::sticker_text(e), "Best Dog Ever");
}

// Runs the cases in order on one pet, and the order matters: "Playing" undoes nothing, because
// "LEGENDARY FLOP" goes on with the same ragdoll and only makes it faster.
TEST_F(ScrapbookTest, TheStickerFollowsWhatThePetIsDoing) {
    start_book();
    PetPawn* p = pet();
    auto* bite = p->get_component_as<Bite>("bite");
    auto* needs = p->get_component_as<Needs>("needs");
    auto* play_dead = p->get_component_as<PlayDead>("play_dead");
    ASSERT_TRUE(bite && needs && play_dead);
    struct Case {
        const char* sticker;
        std::function<void()> set, undo;
    };
    // Declared outside the table because the lambda captures it by reference.
    Prop* stick = nullptr;
    const std::vector<Case> cases = {
        {"Best %s Ever", [] {}, [] {}},
        {"Fetch!",
         [&] {
             stick = Prop::spawn(*world, "stick", p->global_position() + glm::vec3(0, 0.5f, -0.5f));
             ASSERT_NE(stick, nullptr);
             ASSERT_TRUE(bite->grab(*stick));
         },
         [&] { bite->drop(); }},
        {"Splash!", [&] { p->in_water = 1; }, [&] { p->in_water = 0; }},
        {"Zoomies!", [&] { p->zoomies = true; }, [&] { p->zoomies = false; }},
        {"Napping", [&] { needs->napping = true; }, [&] { needs->napping = false; }},
        {"Playing",
         [&] {
             play_dead->flop(0.0f);
             ASSERT_NE(play_dead->ragdoll(), nullptr);
             // At rest the flop counts as "Playing"; the next case gives the same ragdoll a speed
             // of 4 and gets the legendary sticker.
             play_dead->ragdoll()->set_linear_velocity(glm::vec3(0.0f));
         },
         [] {}},
        {"LEGENDARY FLOP",
         [&] {
             play_dead->ragdoll()->set_linear_velocity({0, 0, 4.0f});
         },
         [&] { play_dead->recover(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sticker);
        c.set();
        // Asks for the sticker directly, without a photo, so no frame passes between `set` and
        // `undo` to change the state.
        EXPECT_EQ(book->sticker_for(*p), c.sticker);
        c.undo();
    }
    // The first match wins: a nap over zoomies.
    needs->napping = true;
    // Both states hold at once here. Ending the nap then uncovers "Zoomies!", which shows that it
    // was outranked and not lost.
    p->zoomies = true;
    EXPECT_EQ(book->sticker_for(*p), "Napping");
    needs->napping = false;
    EXPECT_EQ(book->sticker_for(*p), "Zoomies!");
}

TEST_F(ScrapbookTest, EachPlayersPhotoButtonPhotographsThatPlayersPet) {
    start_book();
    // Players count from 0, so player 1 here is the one whose actions start with "p2_".
    world->add_player(1);
    ASSERT_EQ(world->pawns.size(), 2u);
    // The actions, added only when missing: player 1's keys and a pad copy per player.
    for (const char* action : {"photo", "scrapbook", "p2_photo", "p3_photo", "p4_photo"})
        EXPECT_TRUE(input().has_action(action)) << action;
    EXPECT_FALSE(input().has_action("p2_scrapbook"));

    pet(1)->in_water = 1;  // what player 2's pet does names its sticker
    hold("p2_photo", 2);
    // More frames for the photo to finish, as it is taken by a coroutine and may not be in the
    // list right after the release.
    tree->step(2);
    ASSERT_EQ(photos(), 1u);
    EXPECT_EQ(ej::text(newest(), "sticker"), "Splash!");
    hold("photo", 2);
    tree->step(2);
    ASSERT_EQ(photos(), 2u);
    // The first pet is dry, so the default sticker shows that the plain "photo" action did not
    // pick the wet one.
    EXPECT_EQ(ej::text(newest(), "sticker"), "Best %s Ever");
}

TEST_F(ScrapbookTest, ATapInBuildModeOrAHoldTakesNoPhotoAndAHoldOpensTheAlbum) {
    start_book();
    ASSERT_NE(viewer(), nullptr);
    pet()->build_mode = true;
    hold("photo", 3);
    // The wait gives a wrongly taken photo time to arrive; a count of 0 right after the tap would
    // prove little.
    tree->step(2);
    EXPECT_EQ(photos(), 0u);
    pet()->build_mode = false;

    // 0.6 s opens the album at once, while still held; letting go then takes no photo.
    input().action_press("photo");
    // At 60 frames a second 0.6 s is 36 frames: 34 fall just short of it, and the 3 after them
    // make 37, just past.
    tree->step(34);
    EXPECT_FALSE(viewer()->visible());
    tree->step(3);
    EXPECT_TRUE(viewer()->visible());
    input().action_release("photo");
    tree->step(3);
    EXPECT_EQ(photos(), 0u);
    // While the album shows, a tap takes no photo either.
    hold("photo", 2);
    tree->step(2);
    EXPECT_EQ(photos(), 0u);
}

TEST_F(ScrapbookTest, TheScrapbookButtonOpensTheAlbumAndItsNextPressClosesIt) {
    start_book();
    ScrapbookViewer* v = viewer();
    ASSERT_NE(v, nullptr);
    // The lock keeps its holders by name. Closing the album must drop the viewer's own hold and
    // leave this one, which is checked after the close.
    pet()->control_locked.hold("play_dead");  // someone else's hold stays theirs
    input().action_press("scrapbook");
    tree->step();
    EXPECT_TRUE(v->visible());
    EXPECT_TRUE(pet()->control_locked.held_by(ScrapbookViewer::LOCK));
    tree->step(3);  // still held: no new press
    EXPECT_TRUE(v->visible());
    // The action has to be let go first, since the viewer reacts to a new press and not to a
    // button that is down.
    input().action_release("scrapbook");
    tree->step();
    hold("scrapbook", 1);
    EXPECT_FALSE(v->visible());
    EXPECT_FALSE(pet()->control_locked.held_by(ScrapbookViewer::LOCK));
    EXPECT_TRUE(pet()->control_locked.held_by("play_dead"));
    // Bark closes it too.
    hold("scrapbook", 1);
    ASSERT_TRUE(v->visible());
    hold("bark", 1);
    EXPECT_FALSE(v->visible());
}

TEST_F(ScrapbookTest, NothingAnswersTheButtonsWhileTheGameIsPaused) {
    start_book();
    ScrapbookViewer* v = viewer();
    // From here the presses still reach the input map, but neither the photo nor the album may
    // follow from them.
    tree->set_paused(true);
    hold("photo", 2);
    hold("scrapbook", 1);
    tree->step(3);
    EXPECT_EQ(photos(), 0u);
    EXPECT_FALSE(v->visible());
    tree->set_paused(false);
    // Opened by a direct call while unpaused, to have an album on show before the pause. Bark
    // would close it in a running game, so its staying open is due to the pause.
    v->open_book();
    tree->step();
    tree->set_paused(true);
    hold("bark", 1);
    EXPECT_TRUE(v->visible());
    tree->set_paused(false);
}

TEST_F(ScrapbookTest, ACuratedEventTakesOneAutomaticPhotoAndTheThrottleHoldsTheNext) {
    start_book();
    game().emit_event("built:crate_fort");
    // The photo comes a little after its event: none at 0.3 s, one by 0.5 s. Tests that expect an
    // automatic photo have to run past that delay.
    run_for(0.3);
    EXPECT_EQ(photos(), 0u);
    run_for(0.2);
    ASSERT_EQ(photos(), 1u);
    const Json e = newest();
    EXPECT_TRUE(ej::flag(e, "auto", false));
    EXPECT_EQ(ej::text(e, "caption"), "We built the %s!");
    EXPECT_EQ(ej::text(e, "caption_arg"), "Crate Fort");
    EXPECT_TRUE(toasted("Scrapbook moment: We built the Crate Fort!"));
    EXPECT_EQ(count("photo"), 0);  // only manual photos are the "photo" event

    run_for(0.1);
    game().emit_event("magpie_foiled");
    // A full second is well beyond the delay seen above, so a missing second photo means it was
    // held back and is not merely late.
    run_for(1.0);
    EXPECT_EQ(photos(), 1u);
    EXPECT_EQ(book->auto_count(), 1);
}

TEST_F(ScrapbookTest, EachCuratedMomentHasItsCaption) {
    start_book();
    // An empty `arg` means either that the caption takes no argument or that the name is looked up
    // in the registry below.
    struct Case {
        std::string event;
        Json data;
        std::string caption, arg;  // caption "" when the event is not curated
    };
    const std::vector<Case> cases = {
        {"built:mystery_bp_xyz", Json::object(), "We built the %s!", "mystery bp xyz"},
        {"dug_treasure", Json{{"item", "golden_bone"}}, "Buried treasure: %s!", ""},
        {"dug_treasure", Json{{"item", "does_not_exist"}}, "Buried treasure: %s!", "Mystery Thing"},
        {"event_done:mail_carrier", Json::object(), "Big day: %s!", ""},
        {"event_done:no_such_visit", Json::object(), "Big day: %s!", "no such visit"},
        {"chickens_herded", Json::object(), "Chickens all home!", ""},
        {"stage_scrapbook_test", Json::object(), "Growing up!", ""},
        // The "stage" prefix matches none of the life-stage events.
        {"life_stage:teen", Json::object(), "", ""},
        {"life_stage_mastered", Json::object(), "", ""},
        {"bark", Json::object(), "", ""},
    };
    // The expected name is read from the shipped data, so renaming the item does not break the
    // test.
    const Json& items = reg().get_item("golden_bone");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        // Puts the last automatic photo a whole gap before time zero. At any clock time t the
        // distance is t plus the gap, so the throttle lets every case through.
        book->_last_auto_ms = -Scrapbook::AUTO_GAP_MS;
        // Photos pile up over the cases, so each one is measured against the count before it.
        const size_t before = photos();
        game().emit_event(c.event, c.data);
        run_for(0.5);
        if (c.caption.empty()) {
            EXPECT_EQ(photos(), before);
            continue;
        }
        ASSERT_EQ(photos(), before + 1);
        EXPECT_EQ(ej::text(newest(), "caption"), c.caption);
        std::string arg = c.arg;
        // Only the golden bone has an empty argument here; the unknown item brings its own,
        // "Mystery Thing".
        if (c.event == "dug_treasure" && arg.empty()) arg = ej::text(items, "name");
        if (c.event == "event_done:mail_carrier")
            arg = ej::text(*reg().events.find("mail_carrier"), "name");
        EXPECT_EQ(ej::text(newest(), "caption_arg"), arg);
    }
}

TEST_F(ScrapbookTest, ThirtyAutomaticEntriesStopTheAutomaticPhotos) {
    Json section{{"entries", Json::array()}};
    // Fills the list exactly to the limit, so the next automatic photo would be the first one over
    // it.
    for (int i = 0; i < Scrapbook::MAX_AUTO; ++i) section["entries"].push_back(entry(true));
    start_book(save_with(section));
    EXPECT_EQ(book->auto_count(), 30);
    game().emit_event("built:crate_fort");
    run_for(0.6);
    // In a fresh world the throttle lets a first automatic photo through, so it is the full list
    // that stops this one.
    EXPECT_EQ(photos(), 30u);
    photo();  // manual photos go on
    EXPECT_EQ(photos(), 31u);
}

TEST_F(ScrapbookTest, PastTheManualLimitTheOldestManualEntryGoesWithItsFileButNeverOutside) {
    // Automatic entries and a few that are no record lead; the oldest manual entry names a
    // file outside the photo folder, the others their own files.
    Json section{{"entries", Json::array({entry(true), "junk", 7})}};
    // Taken literally, this path leads out of the photo folder to the `victim.png` written below.
    section["entries"].push_back(entry(false, "scrapbook/../victim.png"));
    // Starts at 1 because the entry above is already the first manual one, which brings the manual
    // entries to exactly `MAX_MANUAL`.
    for (int i = 1; i < Scrapbook::MAX_MANUAL; ++i) {
        const std::string file = "scrapbook/m" + std::to_string(i) + ".png";
        user_file(file, "png");
        section["entries"].push_back(entry(false, file));
    }
    section["entries"].push_back(entry(true));
    user_file("victim.png", "mine");
    start_book(save_with(section));

    photo();
    // Three leading elements, 120 manual entries and one automatic at the end make 124. The new
    // photo is the 121st manual one, so the entry at index 3 goes and the size stays the same.
    ASSERT_EQ(list().size(), 124u);  // one in, one out
    EXPECT_TRUE(engine::io::exists(engine::io::user_path("victim.png")));
    EXPECT_EQ(ej::text(list()[3], "file"), "scrapbook/m1.png");
    // Now `m1.png` is the oldest manual entry. It lies inside the folder, so its file is deleted
    // along with it, while `m2.png` moves up to index 3.
    photo();
    EXPECT_EQ(ej::text(list()[3], "file"), "scrapbook/m2.png");
    EXPECT_FALSE(engine::io::exists(engine::io::user_path("scrapbook/m1.png")));
    EXPECT_TRUE(engine::io::exists(engine::io::user_path("scrapbook/m2.png")));
    // The automatic entries and the non-records stay, in place.
    EXPECT_TRUE(ej::flag(list()[0], "auto", false));
    EXPECT_EQ(list()[1], "junk");
    EXPECT_EQ(list()[2], 7);
    EXPECT_EQ(book->auto_count(), 2);
    EXPECT_EQ(save_json()["extra"]["scrapbook"]["entries"].size(), 124u);
}

TEST_F(ScrapbookTest, ADamagedSectionIsRepairedOnReadAndTheNextPhotoWorks) {
    // A damaged section and what should be left of it. Content that cannot be used is kept where
    // possible: an `entries` that is no list moves to `entries_unread`, and elements that are no
    // records stay in the list.
    struct Case {
        const char* what;
        Json section;
        Json after;  // the section after one photo, without the photo
    };
    const std::vector<Case> cases = {
        {"not an object", Json(5), Json{{"entries", Json::array()}}},
        {"no list", Json{{"other", true}}, Json{{"other", true}, {"entries", Json::array()}}},
        {"entries not a list", Json{{"entries", {{"file", "x"}}}},
         Json{{"entries", Json::array()}, {"entries_unread", {{"file", "x"}}}}},
        {"entries not records", Json{{"entries", {1, "two", nullptr, Json::array()}}},
         Json{{"entries", {1, "two", nullptr, Json::array()}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a world that loads its own save, so the old tree goes first. Pointers
        // into it, `book` among them, are stale until `start_book` sets them anew.
        tree.reset();
        start_book(save_with(c.section));
        EXPECT_EQ(photos(), 0u);
        EXPECT_EQ(book->auto_count(), 0);
        viewer()->open_book();
        // An album without photos still has one page.
        EXPECT_EQ(viewer()->page_count(), 1);
        viewer()->close_book();
        const Json e = photo();
        Json section = save_json()["extra"]["scrapbook"];
        ASSERT_TRUE(section["entries"].is_array());
        EXPECT_TRUE(same(section["entries"].back(), e));
        // The new photo is the last element. With it removed, the rest can be compared with the
        // expected section as a whole.
        section["entries"].erase(section["entries"].size() - 1);
        EXPECT_TRUE(same(section, c.after)) << section.dump();
    }
}

TEST_F(ScrapbookTest, SavedEntriesFollowALanguageChangeWithTheirArguments) {
    start_book();
    // The keys and arguments are stored in English and both are translated on display: "Dog"
    // becomes "Cachorro" inside the translated sticker.
    const Json e{{"sticker", "Best %s Ever"},
                 {"sticker_arg", "Dog"},
                 {"caption", "We built the %s!"},
                 {"caption_arg", "Crate Fort"}};
    EXPECT_EQ(Scrapbook::caption_text(e), "We built the Crate Fort!");
    i18n().set_language("pt_BR");
    EXPECT_EQ(Scrapbook::sticker_text(e), "Melhor Cachorro do Mundo");
    EXPECT_EQ(Scrapbook::caption_text(e), "A gente construiu: Forte de Caixote!");
    // A text without "%s" has no place for an argument and drops it.
    EXPECT_EQ(Scrapbook::label_text("Growing up!", "ignored"), "Crescendo!");
    // An entry whose keys are missing or of another type falls back.
    EXPECT_EQ(Scrapbook::sticker_text(Json{{"sticker", 3}}), "Melhor  do Mundo");
    EXPECT_EQ(Scrapbook::caption_text(Json(7)), "");
    i18n().set_language("en");
}

TEST(ScrapbookAlbum, OnlyPlainNamesInThePhotoFolderAreFiles) {
    TempUserDir user;
    const std::filesystem::path dir = engine::io::user_path("scrapbook");
    // A good name comes back as a full path in the user's photo folder; a refused one gives an
    // empty optional.
    EXPECT_EQ(scrapbook_album::photo_path("scrapbook/2024-01-01_10-00-00_5.png"),
              dir / "2024-01-01_10-00-00_5.png");
    for (const char* bad :
         {"", "scrapbook/", "scrapbook/../grivvy_save.json", "scrapbook/a/b.png", "scrapbook/..",
          "scrapbook/a\\..\\b.png", "other/x.png", "/etc/passwd", "x.png", "scrapbook//x.png"})
        EXPECT_FALSE(scrapbook_album::photo_path(bad).has_value()) << bad;
    // The length is given because a plain C string would end at the zero byte and test just
    // "scrapbook/a": ten characters for the folder and slash, then 'a', the zero and 'b' make 13.
    EXPECT_FALSE(scrapbook_album::photo_path(std::string("scrapbook/a\0b", 13)).has_value());
}

}  // namespace
