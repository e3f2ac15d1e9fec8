/*
 * Drives the Game service through its events and checks what comes back: signals, bones, toasts,
 * wish slots and the moments at which a save file is written. The tests write their records into
 * the fixture's temporary folders before start(), because the registry and the game read them
 * while the services start. Listeners are connected after that, so they see only what the test
 * itself triggers. Signals are collected into vectors and compared whole, which checks order and
 * the absence of extra calls as well as the values.
 */
#include "core_fixture.h"

using namespace grivvy;
namespace ej = engine::json;

namespace {

// One dare_progress signal as received. The defaulted comparison lets a test compare the whole log
// at once, so a missing, extra or reordered signal fails it.
struct DareLog {
    std::string id;
    int progress, goal;
    bool done;
    bool operator==(const DareLog&) const = default;
};

// Ids of the wish slots in slot order. They are copied, so a list taken before an event can still
// be compared after the slots have changed.
std::vector<std::string> slot_ids(const Game& g) {
    std::vector<std::string> out;
    for (const WishSlot& s : g.impulses) out.push_back(s.id);
    return out;
}

}  // namespace

// A fractional count is cut down, not rounded: 1.9 gives a goal of 1. The zoom dare is there to
// show that a bark leaves other events' dares alone, so it must not appear in the log.
TEST_F(CoreFixture, DaresCountTheirEventAndPayOnce) {
    base("dares.json", R"({"dares": [
        {"id": "three_barks", "name": "Bark Thrice", "event": "bark", "count": 3, "bones": 5},
        {"id": "one_bark", "name": "Bark Once", "event": "bark", "count": 1.9},
        {"id": "no_event", "name": "Broken", "count": 1},
        {"id": "zoom", "name": "Zoom", "event": "zoomies", "count": 1}]})");
    start();
    std::vector<DareLog> log;
    std::vector<std::string> toasts;
    std::vector<int> totals;
    game().dare_progress.connect([&](const std::string& id, int p, int g, bool d) {
        log.push_back({id, p, g, d});
    });
    game().toast.connect([&](const std::string& t, engine::Color c) {
        toasts.push_back(t);
        EXPECT_EQ(c, engine::colors::GOLD);
    });
    game().bones_changed.connect([&](int total) { totals.push_back(total); });

    // Bark 1 advances both dares and finishes one_bark, barks 2 and 3 advance only three_barks,
    // and bark 4 finds both done and sends nothing. That makes four log entries from four barks.
    for (int i = 0; i < 4; ++i) game().emit_event("bark", Json{{"strength", 0.5}});
    game().emit_event("");  // an event without a name never matches a dare without one

    // Both dares on "bark" advance on one event, in dare order; a dare without "bones" pays 1.
    EXPECT_EQ(log, (std::vector<DareLog>{{"three_barks", 1, 3, false},
                                         {"one_bark", 1, 1, true},
                                         {"three_barks", 2, 3, false},
                                         {"three_barks", 3, 3, true}}));
    EXPECT_EQ(toasts, (std::vector<std::string>{"DARE DONE: Bark Once  +1 bones",
                                                "DARE DONE: Bark Thrice  +5 bones"}));
    // The signal carries the new total, not the amount paid: 1 after the first dare, then 1 + 5 =
    // 6.
    EXPECT_EQ(totals, (std::vector<int>{1, 6}));
    EXPECT_EQ(game().bones, 6);
    EXPECT_EQ(game().dare_counts["three_barks"], 3);
    EXPECT_EQ(game().dares_done.ids(), (std::vector<std::string>{"one_bark", "three_barks"}));
    // Dares pay without saving; the next save point carries the bones.
    EXPECT_FALSE(engine::io::exists(Game::save_path()));
}

TEST_F(CoreFixture, DareCountsStayWithinTheBonesBound) {
    // A hand-edited save near the integer limit, and goals no count can reach.
    base("dares.json", R"({"dares": [
        {"id": "near_limit", "event": "bark", "count": 1e12},
        {"id": "past_limit", "event": "bark", "count": 3000000000}]})");
    user_file("grivvy_save.json",
              R"({"dare_counts": {"near_limit": 2147483647, "past_limit": 1e15, "low": -1e15}})");
    start();
    // Loaded counts are brought into the range 0 to 1,000,000,000, so 2147483647 and 1e15 both
    // become the upper bound and -1e15 becomes 0. The entry named low has no dare record and is
    // still kept.
    EXPECT_EQ(game().dare_counts["near_limit"], 1'000'000'000);
    EXPECT_EQ(game().dare_counts["past_limit"], 1'000'000'000);
    EXPECT_EQ(game().dare_counts["low"], 0);
    std::vector<std::pair<int, bool>> seen;  // progress, done
    game().dare_progress.connect(
        [&](const std::string&, int p, int, bool d) { seen.emplace_back(p, d); });
    // Both goals, 1e12 and 3000000000, are cut to the same bound the counts already sit at, so the
    // first bark completes both dares. The second must add nothing to the two entries in seen.
    game().emit_event("bark");
    game().emit_event("bark");
    // The count stays at the bound, and a goal above it is the bound: reached, paid once.
    EXPECT_EQ(game().dare_counts["near_limit"], 1'000'000'000);
    EXPECT_EQ(seen,
              (std::vector<std::pair<int, bool>>{{1'000'000'000, true}, {1'000'000'000, true}}));
    // Neither dare names a reward, so each pays the default of 1.
    EXPECT_EQ(game().bones, 2);
}

// The game_event signal goes out before the dares count the event. The nested event therefore runs
// to its end inside the listener, and picnic is logged before snack; counting first would give the
// opposite order.
TEST_F(CoreFixture, AnEventRaisedByAListenerReachesTheDaresFirst) {
    base("dares.json", R"({"dares": [
        {"id": "snack", "name": "Snack", "event": "picked:sandwich", "count": 1},
        {"id": "picnic", "name": "Picnic", "event": "event_done:picnic", "count": 1}]})");
    start();
    std::vector<std::string> order;
    game().game_event.connect([&](const std::string& name, const Json&) {
        // The name check also ends the recursion, because the nested event calls this same
        // listener again under another name.
        if (name == "picked:sandwich") game().emit_event("event_done:picnic");
    });
    game().dare_progress.connect(
        [&](const std::string& id, int, int, bool) { order.push_back(id); });
    game().emit_event("picked:sandwich");
    EXPECT_EQ(order, (std::vector<std::string>{"picnic", "snack"}));
}

TEST_F(CoreFixture, GrantedWishesRollAnotherNeverThemselves) {
    base("impulses.json", R"({"impulses": [
        {"id": "w1", "text": "One", "event": "e1", "bones": 2},
        {"id": "w2", "text": "Two", "event": "e2", "count": 2, "bones": 3},
        {"id": "w3", "text": "Three", "event": "e3"},
        {"id": "w4", "text": "Four", "event": "e4"}]})");
    start();
    ASSERT_EQ(game().impulses.size(), 3u);
    int changes = 0;
    game().impulses_changed.connect([&] { ++changes; });
    std::vector<std::string> toasts;
    game().toast.connect([&](const std::string& t, engine::Color) { toasts.push_back(t); });

    for (int round = 0; round < 20; ++round) {
        // Copied because granting the wish changes the slots this id is read from.
        std::string first = game().impulses.front().id;
        std::vector<std::string> before = slot_ids(game());
        std::string out;  // the one record not in a slot
        for (const std::string& id : reg().impulses.ids())
            if (std::find(before.begin(), before.end(), id) == before.end()) out = id;
        // The events of the four wishes differ, so these calls advance only the chosen one. It
        // takes two events for w2 and one for the others.
        const Json& wish = reg().impulses.get(first);
        int need = ej::count(wish, "count", 1, 1, 99);
        int bones = game().bones;
        changes = 0;
        for (int i = 0; i < need; ++i) game().emit_event(ej::text(wish, "event"));
        std::vector<std::string> after = slot_ids(game());
        ASSERT_EQ(after.size(), 3u);
        // With four records the granted wish is replaced by the only other one.
        EXPECT_EQ(std::count(after.begin(), after.end(), first), 0);
        // The newly rolled wish goes to the end of the list, not into the place of the granted
        // one.
        EXPECT_EQ(after.back(), out);
        EXPECT_EQ(game().bones, bones + ej::count(wish, "bones", 1, 0, 99));
        // Every advance tells, and the roll tells once more.
        EXPECT_EQ(changes, need + 1);
    }
    // Only the start of the text is compared, since the wish granted first depends on the roll.
    EXPECT_EQ(toasts.front().rfind("Wish granted: ", 0), 0u);
}

TEST_F(CoreFixture, FewerWishRecordsThanSlotsGiveFewerSlots) {
    base("impulses.json", R"({"impulses": [{"id": "a", "text": "A", "event": "ea"},
                                           {"id": "b", "text": "B", "event": "eb"}]})");
    start();
    EXPECT_EQ(slot_ids(game()).size(), 2u);
    game().emit_event("ea");
    // The granted one cannot come straight back, and the other is taken: one slot left.
    EXPECT_EQ(slot_ids(game()), (std::vector<std::string>{"b"}));
    // Only the wish just granted is barred from the roll, so a may return here, one grant later.
    game().emit_event("eb");
    EXPECT_EQ(slot_ids(game()), (std::vector<std::string>{"a"}));
}

TEST_F(CoreFixture, WishRollNeverLosesASlotToRounding) {
    // Weights that overflow the total leave the draw above 0 after the last record: the last
    // record takes it then. Negative weights count as 0 and are never drawn while others are.
    base("impulses.json", R"({"impulses": [
        {"id": "neg", "text": "N", "event": "x", "weight": -5},
        {"id": "h1", "text": "1", "event": "x", "weight": 1e308},
        {"id": "h2", "text": "2", "event": "x", "weight": 1e308},
        {"id": "h3", "text": "3", "event": "x", "weight": 1e308}]})");
    // The slots are filled while the services start, so the seed has to be set before start(). Two
    // weights of 1e308 already add up to more than a double can hold, about 1.8e308.
    for (uint64_t seed : {1u, 2u, 3u}) {
        engine::os::global_random().set_seed(seed);
        start();
        std::vector<std::string> slots = slot_ids(game());
        // The order of the slots depends on the seed; which records fill them must not.
        std::sort(slots.begin(), slots.end());
        EXPECT_EQ(slots, (std::vector<std::string>{"h1", "h2", "h3"})) << seed;
    }
}

TEST_F(CoreFixture, SmellsAndBonesAndWhichEventsSave) {
    base("items.json", R"({"items": [{"id": "fort_plans", "name": "Fort Plans"}]})");
    base("blueprints.json", R"({"blueprints": [
        {"id": "fort", "name": "Fort", "unlocked_by_smell": "fort_plans"},
        {"id": "tunnel", "unlocked_by_smell": "fort_plans"}]})");
    start();
    std::vector<std::string> toasts, smelled, events;
    game().toast.connect([&](const std::string& t, engine::Color) { toasts.push_back(t); });
    game().smell_discovered.connect([&](const std::string& id) { smelled.push_back(id); });
    game().game_event.connect([&](const std::string& n, const Json& d) {
        // The event is named smelled and carries the id in its item field. An id inside the name
        // would leave a second colon in this text.
        events.push_back(n + ":" + ej::text(d, "item"));
    });

    EXPECT_TRUE(game().discover_smell("fort_plans"));
    // The toast lists every blueprint tied to the smell, and tunnel, which has no name, appears
    // under its id.
    EXPECT_EQ(toasts, (std::vector<std::string>{"New smell: Fort Plans!  Unlocked: Fort, tunnel"}));
    EXPECT_EQ(smelled, (std::vector<std::string>{"fort_plans"}));
    EXPECT_EQ(events, (std::vector<std::string>{"smelled:fort_plans"}));
    EXPECT_EQ(save_json()["smells"], Json::array({"fort_plans"}));
    // The save is deleted so that a file found later can only come from a new write. A smell
    // already known returns false, shows no toast and does not save.
    engine::io::remove_file(Game::save_path());
    EXPECT_FALSE(game().discover_smell("fort_plans"));
    EXPECT_EQ(toasts.size(), 1u);
    EXPECT_FALSE(engine::io::exists(Game::save_path()));
    // An id with no item record still counts as a discovery, under the registry's placeholder
    // name.
    EXPECT_TRUE(game().discover_smell("mystery_smell"));
    EXPECT_EQ(toasts.back(), "New smell: Mystery Thing!");

    engine::io::remove_file(Game::save_path());
    game().emit_event("placed:fort");
    EXPECT_FALSE(engine::io::exists(Game::save_path()));
    // The list is filled before the event, because the save made by a built: event writes it as it
    // stands. A placed: event does not save.
    game().built.add("fort");
    game().emit_event("built:fort");
    EXPECT_EQ(save_json()["built"], Json::array({"fort"}));

    game().bones = 30;
    // 30 - 100 stops at 0 and leaves no debt, so adding 12 afterwards gives 12.
    game().add_bones(-100);
    EXPECT_EQ(game().bones, 0);
    game().add_bones(12);
    EXPECT_EQ(game().bones, 12);
}

TEST_F(CoreFixture, ArgumentsReadAtConstruction) {
    base("maps/pimbora/manifest.json", "{}");  // a map id is kept only for a map that is there
    // When an argument is repeated the first one counts, so pimbora wins over other.
    start({"--map=pimbora", "--no-borrowers", "--map=other", "--lang="});
    EXPECT_EQ(game().map_id, "pimbora");
    EXPECT_FALSE(game().borrowers_enabled);
    EXPECT_EQ(Game::_arg_value("--map="), "pimbora");
    EXPECT_EQ(Game::_arg_value("--players="), "");
    EXPECT_FALSE(Game::low_spec());
    EXPECT_FALSE(Game::is_phone());
    // The arguments are read when the game is built, so a new tree is needed to see the defaults
    // again.
    tree.reset();
    start();
    EXPECT_EQ(game().map_id, "");
    EXPECT_TRUE(game().borrowers_enabled);
}

TEST_F(CoreFixture, MusicToggleToastsEvenWithoutADisplay) {
    start();
    std::vector<std::string> toasts;
    game().toast.connect([&](const std::string& text, engine::Color) { toasts.push_back(text); });
    game().set_music(false);
    EXPECT_FALSE(game().music_on);
    EXPECT_EQ(game().sound().music_player(), nullptr);  // headless: nothing was built
    game().set_music(true);
    EXPECT_TRUE(game().music_on);
    EXPECT_EQ(toasts, (std::vector<std::string>{"Music: off", "Music: on"}));
}
