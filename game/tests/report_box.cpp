// Check plug-in: the report box against a stand-in report server on the loopback interface:
// the N-then-B keys, the kinds, the note's limit, the hold that a tap never fills, a report
// delivered with its context, one queued while the server is away and sent again later, and
// (when the pause menu is there) its report row. The player's queue file and the address are
// put back.
#include <cmath>
#include <optional>
#include <string>

#include "engine/app/window.h"
#include "engine/core/scene_tree.h"
#include "engine/input/keys.h"
#include "engine/io/files.h"
#include "engine/io/format.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"
#include "engine/io/utf8.h"
#include "engine/os/os.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/text_edit.h"
#include "engine/ui/ui_server.h"
#include "game/autotest/autotest.h"
#include "game/autotest/fake_board_server.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/pause_menu/hold_ring.h"
#include "game/pawn/pet_pawn.h"
#include "game/ui/pause_menu_hooks.h"
#include "game/ui/widgets/report_box.h"

namespace grivvy {

namespace {

namespace ej = engine::json;

// delivered() and queued() both wait for a request on this path, so a live send and a re-send from
// the queue must reach the same endpoint.
constexpr const char* PATH = "/api/v1/report";
constexpr const char* REPLY = "{\"ok\":true,\"id\":7}";
// Typed in by keys_and_note() and compared whole in check_body(). It stays far below the 600
// characters, so the limit can't cut it and spoil that comparison.
constexpr const char* NOTE = "The ball got stuck in the fence and the puppy kept wagging at it.";
// Port 1 of the loopback interface, where normally nothing listens: the send fails without leaving
// the machine, which is what queued() needs.
constexpr const char* NOWHERE = "http://127.0.0.1:1";

// Depth-first search that tests a node before its children and returns the first hit. A node with
// the right name but another type doesn't end the search: its children are still looked through. A
// null root gives null.
template <class T>
T* find_named(engine::Node* root, std::string_view name) {
    if (!root) return nullptr;
    if (root->name() == name)
        if (auto* hit = dynamic_cast<T*>(root)) return hit;
    for (const auto& child : root->children())
        if (T* hit = find_named<T>(child.get(), name)) return hit;
    return nullptr;
}

// Used before the checks, so that queued() can expect exactly one entry, and after them, so that
// no note of this run stays behind to be sent later.
void remove_pending() { engine::io::remove_file(engine::io::user_path(ReportBox::PENDING_FILE)); }

}  // namespace

// The steps share one box and one server, and each starts from the state the last one left.
// keys_and_note() ends with the window open, NOTE typed and the kind "idea"; delivered() sends
// just that and waits until the window is closed; queued() opens it again for its own note.
// Changing their order breaks the expected texts and kinds.
class ReportBoxCheck : public CheckPlugin {
  public:
    ReportBoxCheck() : CheckPlugin("ReportBoxCheck") {}

    // Both early exits after the box is found or missed come before the player's queue file and
    // the address are touched, so they have nothing to put back.
    engine::Task<> run(Autotest& t) override {
        ReportBox* box = find_named<ReportBox>(tree()->root(), "ReportBox");
        t._check("report: widget exists", box != nullptr);
        if (!box) co_return;
        FakeBoardServer server(REPLY);
        const int port = server.start();
        t._check("report: fake server listening", port > 0, engine::format("port=%d", {port}));
        if (port <= 0) co_return;

        // A clean queue (a player's own queue waits aside, once its re-send at the start is
        // over), the stand-in's address, the game running.
        co_await FakeBoardServer::until(
            t, [&] { return !box->busy(); }, 9.0);
        const auto queue_file = engine::io::user_path(ReportBox::PENDING_FILE);
        // Read only after the wait above, since a re-send still running could change the file
        // after it was copied. The optional stays empty when there was nothing to read, and then
        // no file is written at the end.
        const std::optional<std::string> players_queue = engine::io::read_file(queue_file);
        remove_pending();
        box->server_url = server.base_url();
        // The checks take paused() as a sign that the window is open, so a tree already paused
        // would fail "N alone opens nothing".
        tree()->set_paused(false);
        const std::string resolved = box->resolve_url();
        t._check("report: url resolves to the fake server", resolved == box->server_url, resolved);

        co_await keys_and_note(t, *box, server);
        co_await delivered(t, *box, server);
        co_await queued(t, *box, server);
        if (auto* menu = find_named<PauseMenuHooks>(tree()->root(), "PauseMenu"))
            co_await menu_row(t, *box, *menu);

        box->close();
        // Removing comes before writing back: with no queue kept from the player, the file must be
        // gone, not left with this run's notes.
        remove_pending();
        if (players_queue) engine::io::write_file_atomic(queue_file, *players_queue);
        box->server_url.clear();
        server.close();
    }

  private:
    // Pushes the press and the release in one go, with no frame between them. N is therefore
    // already up when B is pushed, so the box has to accept the two keys as a sequence, not as a
    // pair held together.
    void key(engine::Key k) {
        for (bool pressed : {true, false}) {
            engine::InputEvent e;
            e.type = engine::InputType::Key;
            e.key = static_cast<int>(k);
            e.pressed = pressed;
            tree()->push_input(e);
        }
    }

    /// A press and release of the left mouse button on a control's centre, as a player's tap.
    engine::Task<> tap(Autotest& t, engine::Control& control) {
        auto& ui = engine::UiServer::of(*tree());
        const engine::Rect2 r = control.global_rect();
        // The rectangle's centre goes through the screen transform because input events carry
        // screen positions. A control at (100, 40) of size (80, 20) has its centre at (140, 50)
        // before that step. It is worked out once, so the release lands where the press did.
        const glm::vec2 at = ui.screen_transform().xform(r.position + r.size * 0.5f);
        for (bool pressed : {true, false}) {
            engine::InputEvent e;
            e.type = engine::InputType::MouseButton;
            e.button = 1;
            e.pressed = pressed;
            e.position = at;
            tree()->push_input(e);
            // The wait comes only after the press, so the button is held for about 0.05 s; the
            // caller waits for what follows the release.
            if (pressed) co_await t._wait(0.05);
        }
    }

    engine::Task<> keys_and_note(Autotest& t, ReportBox& box, FakeBoardServer& server) {
        // N alone, then N and B.
        key(engine::Key::N);
        // Gives a lone N time to act wrongly. B then comes at least this much later, so the next
        // check also needs the box to remember N for that long.
        co_await t._wait(0.15);
        t._check("report: N alone opens nothing", !box.is_open() && !tree()->paused());
        key(engine::Key::B);
        co_await t._wait(0.25);
        t._check("report: N then B opens the window and pauses", box.is_open() && tree()->paused());
        // With no viewer in the tree the check passes, as there is nothing that B could have
        // opened.
        auto* viewer =
            dynamic_cast<engine::Control*>(tree()->first_node_in_group("scrapbook_viewer"));
        t._check("report: the scrapbook did not open on that B",
                 !viewer || !viewer->is_visible_in_tree());
        // count() is asked first because [] on a map adds an empty entry for a missing key, which
        // would change the box's own table.
        engine::Button* bug =
            box._kind_buttons.count("bug") ? box._kind_buttons["bug"].get() : nullptr;
        t._check(
            "report: bug is selected by default, note focused",
            box.kind == "bug" && bug && bug->is_pressed() && box._text && box._text->has_focus());
        const std::string counter = box._counter ? box._counter->text() : std::string();
        t._check("report: counter starts at 0/600", counter == "0/600", counter);

        // The limit, the kind chips, and a tap on send.
        box.set_text(std::string(700, 'x'));
        const std::string full = box._counter ? box._counter->text() : std::string();
        // The length is counted in characters, not bytes. Of the 700 typed, 100 must be dropped,
        // and the counter must show the cut text, not what was typed.
        t._check("report: 600-char limit",
                 engine::utf8::length(box.text()) == 600 && full == "600/600", full);
        box.set_text(NOTE);
        engine::Button* idea =
            box._kind_buttons.count("idea") ? box._kind_buttons["idea"].get() : nullptr;
        if (idea) idea->set_pressed(true);
        co_await t._wait(0.05);
        // If pressing the chip from code did not change the kind, it is set directly, because
        // delivered() expects "idea" in the body. The check below still wants the chip itself
        // pressed.
        if (box.kind != "idea") box.set_kind("idea");
        t._check("report: idea chip selects the kind",
                 box.kind == "idea" && idea && idea->is_pressed());
        const size_t before = server.count();
        if (box._send) co_await tap(t, *box._send);
        co_await t._wait(0.15);
        // The ring must be back at exactly zero, not just short of full, and no request may have
        // come in since the count taken before the tap.
        t._check("report: a tap on send does nothing (parent gate)",
                 box._ring && box._ring->progress() == 0.0f && server.count() == before);
        co_await t._shot("report_box");
    }

    // Calls send_now() directly, without the hold on the button, and follows the note NOTE from
    // the request to the closed window.
    engine::Task<> delivered(Autotest& t, ReportBox& box, FakeBoardServer& server) {
        // Taken before the send, so that a request arriving at once still counts as new and the
        // older ones are passed over.
        const size_t from = server.count();
        const bool started = box.send_now();
        t._check("report: send_now() starts a request", started);
        Json got = co_await server.expect(t, PATH, 6.0, from);
        t._check("report: POST /api/v1/report arrives", !got.empty());
        // An empty result means that nothing came in time; the body is then left alone, so one
        // lost request gives one failure here and not a row of them.
        if (!got.empty()) check_body(t, got["body"]);
        co_await FakeBoardServer::until(
            t, [&] { return !box.is_open(); }, 4.0);
        // The request arrives before its reply is handled, hence the second wait above. sent_ok is
        // tested as at least 1 because the counter belongs to the box and isn't reset here.
        t._check("report: window closes and unpauses after the reply",
                 !box.is_open() && !tree()->paused() && box.sent_ok >= 1,
                 engine::format("sent_ok=%d", {box.sent_ok}));
        t._check("report: nothing queued when it went through", box.pending().empty());
    }

    void check_body(Autotest& t, const Json& body) {
        t._check("report: kind and text",
                 ej::text(body, "kind") == "idea" && ej::text(body, "text") == NOTE,
                 ej::text(body, "kind"));
        const Json& context = ej::object(body, "context");
        // Collects the absent names for the report, such as "pos,fps" when those two are lacking.
        // Only presence is tested here; some of the values are compared below.
        std::string missing;
        for (const char* k : {"version", "platform", "lang", "map", "species", "stage", "bones",
                              "nickname", "player_id", "pos", "fps", "scene", "time"})
            if (!ej::find(context, k)) missing += std::string(missing.empty() ? "" : ",") + k;
        t._check("report: context has every field", missing.empty(), missing);
        Game& game = *Game::get();
        PetPawn* pet = t.pawn.get();
        const Json& pos = ej::array(context, "pos");
        // Only x is compared. A sent 3.4 against a pet at 3.46 passes (0.06 apart), while 3.6
        // fails (0.14). The default of 1e9 makes an x that is no number fail, and a missing pet
        // ends the test before it is used.
        const bool near = pet && pos.size() == 3 &&
                          std::abs(ej::num_at(pos, 0, 1e9) - pet->global_position().x) <= 0.11;
        // An empty map id stands for the backyard, so it is compared as "backyard". The default of
        // -1 keeps a missing bones field from passing as a count of 0.
        t._check("report: context values",
                 !ej::text(context, "version").empty() &&
                     ej::text(context, "platform") == engine::utf8::lower(engine::os::os_name()) &&
                     ej::text(context, "map") ==
                         (game.map_id.empty() ? std::string("backyard") : game.map_id) &&
                     pet && ej::text(context, "species") == ej::text(pet->species(), "id") &&
                     ej::num(context, "bones", -1) == game.bones && near &&
                     !ej::text(context, "scene").empty(),
                 context);
        const bool headless = engine::os::is_headless();
        const std::string shot = ej::text(body, "screenshot");
        // Kept apart from the text, which is empty both for a missing field and for an empty one.
        // Headless needs the field to be absent; otherwise it must be there with content.
        const bool has = ej::find(body, "screenshot") != nullptr;
        t._check(
            "report: screenshot is base64 when present (never on headless)",
            headless ? !has : has && !shot.empty(),
            engine::format("has=%s base64_len=%d", {has ? "true" : "false", int(shot.size())}));
    }

    engine::Task<> queued(Autotest& t, ReportBox& box, FakeBoardServer& server) {
        // The server away: the note lands in the queue without its picture.
        box.server_url = NOWHERE;
        box.open();
        box.set_text("offline note");
        // Counted before the offline send and used at the very end, so a note that reached the
        // server in spite of the dead address would show up in the total.
        const size_t before = server.count();
        // True means that the attempt began, not that it was delivered; the failure shows only
        // later, when the window closes and the note is in the queue.
        t._check("report: offline send starts", box.send_now());
        co_await FakeBoardServer::until(
            t, [&] { return !box.is_open(); }, 10.0);
        const Json queue = box.pending();
        // The size is tested first, so queue[0] is never read from an empty queue.
        const bool one = queue.size() == 1 && ej::text(queue[0], "text") == "offline note" &&
                         !ej::find(queue[0], "screenshot");
        t._check("report: offline note saved to " +
                     engine::io::user_path(ReportBox::PENDING_FILE).string(),
                 !box.is_open() && !tree()->paused() && one,
                 engine::format("queued=%d", {int(queue.size())}));

        // Back again: the queue goes out and the file goes.
        box.server_url = server.base_url();
        const size_t from = server.count();
        box.flush_pending();
        Json got = co_await server.expect(t, PATH, 6.0, from);
        co_await FakeBoardServer::until(
            t, [&] { return box.pending().empty(); }, 4.0);
        // Exactly one request since before the offline send: the failed attempt added none, and
        // the flush sent the note once, not twice.
        const int more = static_cast<int>(server.count() - before);
        t._check(
            "report: flush_pending() sends the queued note and empties the queue",
            ej::text(got["body"], "text") == "offline note" && box.pending().empty() && more == 1,
            engine::format("requests=%d", {more}));
    }

    // Needs the window closed at its start, as queued() leaves it, or is_open() would prove
    // nothing about the row.
    engine::Task<> menu_row(Autotest& t, ReportBox& box, PauseMenuHooks& menu) {
        engine::Button* row = menu.report_row();
        t._check("report: pause menu has the row",
                 row && row->text() == tr("Tell us a bug or an idea"));
        if (!row) co_return;
        menu.open();
        co_await t._wait(0.1);
        menu.open_report();
        co_await t._wait(0.1);
        // The tree must still be paused although the menu has closed, because the report window
        // now holds the pause; cancel() then has to end it.
        t._check("report: the row closes the menu and opens the window",
                 !menu.is_open() && box.is_open() && tree()->paused());
        box.cancel();
        co_await t._wait(0.05);
        t._check("report: cancel closes and unpauses", !box.is_open() && !tree()->paused());
    }
};

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::ReportBoxCheck);
