// Check plug-in: progress sharing against a stand-in family board on the loopback interface.
// Off by default; turning it on opens a session with the player's identity; pings carry the
// progress; it ends on switching off and at quit within its time budget; the pause menu's
// share row (when the menu is there) needs a hold to turn sharing on. Everything it changed
// (the address, sharing, the identity and settings sections) is put back.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/io/files.h"
#include "engine/io/format.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"
#include "engine/io/utf8.h"
#include "engine/os/os.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/autotest/autotest.h"
#include "game/autotest/fake_board_server.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/registry.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/online.h"
#include "game/ui/pause_menu_hooks.h"
#include "game/world/backyard.h"

namespace grivvy {

namespace {

namespace ej = engine::json;

// The three paths are matched exactly against the "path" of the requests the fake server records,
// and REPLY is the answer it is built with. The checks compare session ids with the literal "s1",
// so the id in REPLY and those comparisons must change together.
constexpr const char* START = "/api/v1/session/start";
constexpr const char* PING = "/api/v1/session/ping";
constexpr const char* END = "/api/v1/session/end";
constexpr const char* REPLY = "{\"ok\":true,\"session_id\":\"s1\"}";

// Exactly 16 characters, each 0-9 or a-f: "00ff00ff00ff00ff" passes, while the same text in
// capitals or with 15 characters fails.
bool is_lower_hex(const std::string& s) {
    return s.size() == 16 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Cuts at the space character only and drops empty pieces, so "Pup  07" with two spaces still
// gives {"Pup", "07"}, and an empty or blank text gives an empty list.
std::vector<std::string> split_blanks(const std::string& s) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : s) {
        if (c == ' ') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // The last word has no blank after it to push it, so it is added here.
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// Curated names must hold no white space, because check_start() splits the nickname at blanks and
// expects exactly two parts. The cast matters: std::isspace is undefined for negative values,
// which the bytes of accented UTF-8 letters have where char is signed.
bool one_word(const std::string& s) {
    return !s.empty() && std::none_of(s.begin(), s.end(), [](char c) {
        return std::isspace(static_cast<unsigned char>(c));
    });
}

/// The first node named `name` under `root` (depth first) that has the hook T.
template <class T>
T* find_named(engine::Node* root, std::string_view name) {
    if (!root) return nullptr;
    // A node with the right name but without the hook T does not end the search; its children and
    // then its siblings are still visited.
    if (root->name() == name)
        if (auto* hit = dynamic_cast<T*>(root)) return hit;
    for (const auto& child : root->children())
        if (T* hit = find_named<T>(child.get(), name)) return hit;
    return nullptr;
}

}  // namespace

// The steps share one OnlineSystem and one fake server, and run in a fixed order. Each step
// switches sharing off again before it ends, so the next can start a session of its own.
class OnlineCheck : public CheckPlugin {
  public:
    OnlineCheck() : CheckPlugin("OnlineCheck") {}

    engine::Task<> run(Autotest& t) override {
        auto* online = dynamic_cast<OnlineSystem*>(tree()->first_node_in_group("online_system"));
        t._check("online: system attached", online != nullptr);
        // Both early exits, here and after the port check, come before anything is changed, so
        // they have nothing to put back.
        if (!online) co_return;
        FakeBoardServer server(REPLY);
        const int port = server.start();
        t._check("online: fake server listening", port > 0, engine::format("port=%d", {port}));
        if (port <= 0) co_return;

        // What is put back at the end.
        Game& game = *Game::get();
        // The sections are copied, not kept as pointers: the checks write into game.extra() and
        // may replace or erase what the pointers refer to. An empty optional records that there
        // was no section, so that the end erases it rather than leaving one behind.
        const Json* online_section = ej::find(game.extra(), "online");
        const std::optional<Json> kept_online =
            online_section ? std::optional<Json>(*online_section) : std::nullopt;
        const Json* settings_section = ej::find(game.extra(), "settings");
        const std::optional<Json> kept_settings = settings_section && settings_section->is_object()
                                                      ? std::optional<Json>(*settings_section)
                                                      : std::nullopt;
        const std::string kept_url = online->server_url;

        // data_and_defaults() has to come first, since it compares server_url with the shipped
        // data and session() then points it at the fake server. A co_return inside one of these
        // steps leaves only that step, so the code that puts things back still runs.
        co_await data_and_defaults(t, *online);
        co_await session(t, *online, server);
        co_await quit_end(t, *online, server);
        if (auto* menu = find_named<PauseMenuHooks>(tree()->root(), "PauseMenu"))
            co_await share_row(t, *online, *menu, server);

        // Sharing off, the address, the identity and the settings as they were.
        online->set_sharing(false);
        // The address is still the fake server's during this wait, so a request set off by
        // switching sharing off goes there and not to the player's real board.
        co_await t._wait(0.2);
        online->server_url = kept_url;
        online->_ended = false;
        if (kept_online)
            game.extra()["online"] = *kept_online;
        else
            game.extra().erase("online");
        if (kept_settings)
            game.extra()["settings"] = *kept_settings;
        else
            game.extra().erase("settings");
        // Saved only once both sections are back, so that the file on disk holds the player's
        // values and not those of the checks.
        game.save_game();
        server.close();
    }

  private:
    // Compares the running system with the data file read afresh, then makes sure sharing is off,
    // which session() relies on for its check that nothing is sent.
    engine::Task<> data_and_defaults(Autotest& t, OnlineSystem& online) {
        // The shipped data.
        const Json data = Registry::_read_json(OnlineSystem::DATA_PATH).value_or(Json::object());
        const std::vector<std::string> names = ej::texts(data, "nicknames");
        t._check("online: data has url, ping_seconds and a curated nickname list",
                 ej::text(data, "url").starts_with("http") &&
                     ej::num(data, "ping_seconds", 0.0) > 0.0 && names.size() >= 8 &&
                     std::all_of(names.begin(), names.end(), one_word));
        // The address: the data's, unless --server= or the per-user file override it.
        const bool overridden =
            !Game::_arg_value("--server=").empty() ||
            engine::io::exists(engine::io::user_path(OnlineSystem::SERVER_FILE));
        // Trailing slashes are cut from the data's address before the comparison, so the resolved
        // address is expected without them; an address ending in "//" loses both.
        std::string data_url = ej::text(data, "url");
        while (!data_url.empty() && data_url.back() == '/') data_url.pop_back();
        // With an override the expected address is not known here, so it only has to be non-empty;
        // without one it must equal the data's.
        t._check("online: url resolved (data/online.json unless overridden)",
                 overridden ? !online.server_url.empty() : online.server_url == data_url,
                 online.server_url);
        // A player who shares has it switched off for the checks (and back at the end).
        if (online.sharing || OnlineSystem::setting_on()) {
            // The stored setting and the running system are switched off separately, because the
            // check below looks at both. The wait gives a request already under way up to 3
            // seconds to finish.
            Json& settings = Game::get()->extra()["settings"];
            if (settings.is_object()) settings[std::string(OnlineSystem::SETTING_KEY)] = false;
            online.set_sharing(false);
            co_await FakeBoardServer::until(
                t, [&] { return !online._busy; }, 3.0);
        }
        t._check("online: sharing off by default",
                 !online.sharing && online.session_id.empty() && !OnlineSystem::setting_on());
    }

    // Goes through one whole session: silence while off, start, ping, end. Before each trigger the
    // server's request count is taken and handed to expect() as the place to search from, so an
    // earlier request is not taken for the new one.
    engine::Task<> session(Autotest& t, OnlineSystem& online, FakeBoardServer& server) {
        // Nothing goes out while sharing is off.
        const int sent_before = online.requests_sent;
        // The address changes before the wait, so that a stray request would show up in the fake
        // server's count. requests_sent is compared as a difference because it may already have
        // counted requests from before the check.
        online.server_url = server.base_url();
        co_await t._wait(0.5);
        const int sent = online.requests_sent - sent_before;
        t._check("online: nothing connects while off", server.count() == 0 && sent == 0,
                 engine::format("sent=%d", {sent}));

        // The start and its body.
        size_t from = server.count();
        online.set_sharing(true);
        Json start = co_await server.expect(t, START, 6.0, from);
        t._check("online: session/start arrives", !start.empty());
        if (!start.empty()) check_start(t, online, start["body"]);
        // The request reaches the server before the system has handled the reply, so the stored
        // session id needs a wait of its own after expect() returns.
        co_await FakeBoardServer::until(
            t, [&] { return online.session_id == "s1"; }, 3.0);
        t._check(
            "online: session id stored from the reply",
            online.session_id == "s1" && online.last_response_code == 200,
            engine::format("session=%s code=%d", {online.session_id, online.last_response_code}));

        // A ping with the progress.
        from = server.count();
        online.ping_now();
        Json ping = co_await server.expect(t, PING, 6.0, from);
        t._check("online: session/ping arrives", !ping.empty());
        if (!ping.empty()) check_ping(t, ping["body"]);

        // The end on switching off.
        from = server.count();
        online.set_sharing(false);
        Json end = co_await server.expect(t, END, 6.0, from);
        // If no end request came, the body has no "s1" to offer and the check fails. The system
        // must also have dropped its own id, not just told the server.
        t._check("online: session/end arrives on toggle off",
                 ej::text(end["body"], "session_id") == "s1" && online.session_id.empty() &&
                     !online.sharing);
    }

    void check_start(Autotest& t, OnlineSystem& online, const Json& body) {
        const std::string id = ej::text(body, "player_id");
        t._check("online: player_id is 16 hex chars", is_lower_hex(id), id);
        const std::string nick = ej::text(body, "nickname");
        const std::vector<std::string> parts = split_blanks(nick);
        const std::vector<std::string>& pool = online.nicknames;
        // The size test stands first, so parts[0] and parts[1] are read only when both exist. "Pup
        // 07" splits into "Pup" and "07": the name must be in the pool, or be "Pup" when the pool
        // is empty, and both characters of "07" must be digits.
        const bool named = parts.size() == 2 &&
                           (std::find(pool.begin(), pool.end(), parts[0]) != pool.end() ||
                            (pool.empty() && parts[0] == "Pup")) &&
                           parts[1].size() == 2 && std::isdigit((unsigned char)parts[1][0]) &&
                           std::isdigit((unsigned char)parts[1][1]);
        t._check("online: nickname is '<Name> <2 digits>' from the curated list", named, nick);
        std::string species;
        if (PetPawn* pet = online.world && !online.world->pawns.empty()
                               ? online.world->pawns[0].get()
                               : nullptr)
            species = ej::text(pet->species(), "id");
        t._check("online: start has species/platform/version/lang",
                 ej::text(body, "species") == species &&
                     ej::text(body, "platform") == engine::utf8::lower(engine::os::os_name()) &&
                     !ej::text(body, "version").empty() && !ej::text(body, "lang").empty(),
                 body);
        // The nickname has to agree in three places: the body that was sent, the saved section and
        // the system's own nickname().
        const Json& saved = ej::object(Game::get()->extra(), "online");
        t._check("online: identity saved in Game.extra.online",
                 ej::text(saved, "nickname") == nick && online.nickname() == nick);
    }

    void check_ping(Autotest& t, const Json& body) {
        const Json& progress = ej::object(body, "progress");
        // Only the presence of each key counts here, and one missing key turns the result false
        // for good. The values are judged in the second check.
        bool every = true;
        for (const char* key :
             {"bones", "dares_done", "dares_total", "stage", "smells", "builds", "map", "players"})
            every = every && ej::find(progress, key);
        const Json* minutes = ej::find(body, "minutes");
        t._check("online: ping has session id, minutes and every progress field",
                 ej::text(body, "session_id") == "s1" && minutes && minutes->is_number() &&
                     minutes->get<double>() >= 0.0 && every,
                 body);
        // The fallbacks are picked to fail: a missing "bones" reads as -1, "dares_done" as 1e9,
        // "players" as 0 and "dares_total" as 0, and each of them breaks its own condition.
        const double total = ej::num(progress, "dares_total", 0);
        const Json* stage = ej::find(progress, "stage");
        t._check("online: progress values are sane",
                 ej::num(progress, "bones", -1) >= 0 && total > 0 &&
                     ej::num(progress, "dares_done", 1e9) <= total &&
                     ej::num(progress, "players", 0) >= 1 && !ej::text(progress, "map").empty() &&
                     stage && stage->is_string(),
                 progress);
    }

    // Calls _end_at_quit() directly, so the way a closing game ends its session is tried while the
    // game keeps running.
    engine::Task<> quit_end(Autotest& t, OnlineSystem& online, FakeBoardServer& server) {
        // A fresh session, then the blocking end a closing game sends.
        co_await FakeBoardServer::until(
            t, [&] { return !online._busy; }, 3.0);
        // session() has already left a start request on the server, so the search begins after it.
        const size_t from = server.count();
        online.set_sharing(true);
        co_await server.expect(t, START, 6.0, from);
        co_await FakeBoardServer::until(
            t, [&] { return online.session_id == "s1"; }, 3.0);
        const size_t before = server.count();
        // Only the blocking call is timed. The waiting for the server to record the request comes
        // afterwards and does not count towards the 1000 ms.
        const uint64_t t0 = engine::os::ticks_msec();
        online._end_at_quit();
        const int took = static_cast<int>(engine::os::ticks_msec() - t0);
        Json end;
        co_await FakeBoardServer::until(
            t, [&] { return server.count() > before; }, 3.0);
        // Goes through just the requests that arrived after the count was taken and keeps one with
        // the END path; other paths are passed over. If there is none, end stays empty and the
        // check fails.
        for (size_t i = before; i < server.count(); ++i)
            if (server.request(i)["path"] == END) end = server.request(i);
        t._check("online: quit sends session/end within its time budget",
                 ej::text(end["body"], "session_id") == "s1" && took <= 1000 &&
                     online.session_id.empty(),
                 engine::format("%d ms", {took}));
        online.set_sharing(false);
        // Cleared by hand, since the game is not really closing and share_row() goes on to use the
        // same system.
        online._ended = false;
    }

    engine::Task<> share_row(Autotest& t, OnlineSystem& online, PauseMenuHooks& menu,
                             FakeBoardServer& server) {
        engine::Button* toggle = menu.share_toggle();
        t._check("online: pause menu has the share row",
                 toggle && toggle->text() == tr("Share progress with the family board"));
        if (!toggle) co_return;
        const Json kept = menu.menu_settings();
        // Reads the menu's settings anew on each call, so the checks see the value of that moment
        // and not the copy in kept.
        auto setting = [&] {
            return ej::flag(menu.menu_settings(), OnlineSystem::SETTING_KEY, false);
        };

        // A tap does nothing.
        menu.open();
        co_await t._wait(0.1);
        const size_t before = server.count();
        // Pressing the toggle without a hold stands for the tap. It must have sprung back by the
        // end of the wait, with the setting still off and no new request on the server.
        toggle->set_pressed(true);
        co_await t._wait(0.3);
        t._check("online: a tap does not turn sharing on",
                 !toggle->is_pressed() && !setting() && server.count() == before);

        // A hold fills the ring, then turns sharing on.
        co_await FakeBoardServer::until(
            t, [&] { return !online._busy; }, 3.0);
        // The hold is set up from both sides, as focus with "ui_accept" pressed and as the share
        // row's own down state. It lasts until the start request arrives or expect() gives up, and
        // only then is the action released.
        toggle->grab_focus();
        engine::InputMap& map = engine::InputMap::of(*tree());
        const size_t from = server.count();
        map.action_press("ui_accept");
        menu.set_share_down(true);
        co_await t._wait(0.5);
        const float ring = menu.share_ring_progress();
        // After half a second the ring must be more than a fifth full while the setting is still
        // off, so a hold that completes within 0.5 seconds fails here.
        t._check("online: ring fills during the hold", ring > 0.2f && !setting(),
                 engine::format("ring=%.2f", {ring}));
        Json start = co_await server.expect(t, START, 6.0, from);
        map.action_release("ui_accept");
        t._check("online: the hold turns sharing on and starts a session",
                 setting() && toggle->is_pressed() && !start.empty() && online.sharing);
        // The sub label may be null, so each use tests it first. It has to be visible while
        // sharing is on and must not be once it is off.
        engine::Label* sub = menu.share_sub();
        const std::string wanted = trf("Playing as %s", {online.nickname()});
        t._check("online: row shows 'Playing as <nickname>'",
                 sub && sub->is_visible_in_tree() && sub->text() == wanted,
                 sub ? sub->text() : std::string());
        co_await t._shot("online_share_row");

        // A tap while on turns it off.
        co_await FakeBoardServer::until(
            t, [&] { return online.session_id == "s1"; }, 3.0);
        const size_t before_end = server.count();
        toggle->set_pressed(false);
        Json end = co_await server.expect(t, END, 6.0, before_end);
        t._check(
            "online: a tap turns sharing off (session/end)",
            !setting() && !end.empty() && !online.sharing && !(sub && sub->is_visible_in_tree()));
        // The settings go back before close(), so the menu closes with the player's values and not
        // those of the checks.
        menu.menu_settings() = kept;
        menu.close();
    }
};

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::OnlineCheck);
