/*
 * Reports play sessions to a server while sharing is on. Switching it on makes sure of an
 * identity, looks up the server's address and sends a start; a per-frame countdown then pings, or
 * tries the start again while there is no session id. These requests share one slot: a second is
 * refused, not queued, and the reply frees the slot before running its follow-up. Failures are
 * warned about once and leave sharing on. Quitting goes another way, posting the end directly to
 * the address looked up earlier, within a time budget.
 */
#include "game/systems/online.h"

#include <cmath>

#include "engine/core/console.h"
#include "engine/io/files.h"
#include "engine/io/format.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"
#include "engine/io/utf8.h"
#include "engine/net/http_request.h"
#include "engine/net/quick_post.h"
#include "engine/net/url.h"
#include "engine/os/os.h"
#include "engine/os/random.h"
#include "game/core/game.h"
#include "game/core/hooks.h"
#include "game/core/i18n.h"
#include "game/core/registry.h"
#include "game/online/board_protocol.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/backyard.h"

namespace grivvy {

namespace {

namespace ej = engine::json;
using board::trim;
using board::version_text;
using board::without_trailing_slashes;

constexpr std::string_view SERVER_ARG = "--server=";
constexpr std::string_view SHARE_ARG = "--share";
constexpr const char* DEFAULT_NICKNAME = "Pup";
// Gives 16 hex digits, the length ensure_identity expects of a stored player_id.
constexpr int ID_BYTES = 8;
/// Characters of an unexpected reply shown in its warning.
constexpr size_t REPLY_PREVIEW = 120;
/// The first line of the server file is all that is read (bytes).
constexpr size_t MAX_SERVER_FILE = 4096;

/// The first line of the per-user server file, trimmed; "" when missing or empty.
std::string server_file_url() {
    auto file = engine::io::read_file_checked(engine::io::user_path(OnlineSystem::SERVER_FILE),
                                              MAX_SERVER_FILE);
    if (!file.text) return "";
    const std::string& text = *file.text;
    // Without a newline find returns npos, and substr then takes the whole text.
    return trim(std::string_view(text).substr(0, text.find('\n')));
}

// Two digits per byte, high half first, so leading zeros stay and the length is always 2 * n: byte
// 15 gives "0f".
std::string hex_of(const uint8_t* bytes, size_t n) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += DIGITS[bytes[i] >> 4];
        out += DIGITS[bytes[i] & 15];
    }
    return out;
}

std::string platform_name() { return engine::utf8::lower(engine::os::os_name()); }

}  // namespace

OnlineSystem::OnlineSystem() : engine::Node("Online") {}

OnlineSystem::~OnlineSystem() = default;

// ---- start-up ----

void OnlineSystem::attach(Backyard& w) {
    // Keep the world; the name and group others find it by; running under the pause menu.
    world = &w;
    set_name("Online");
    add_to_group("online_system");
    set_process_mode(engine::ProcessMode::Always);

    // The data: ping period, nickname pool, the server's base URL.
    const Json data = Registry::_read_json(DATA_PATH).value_or(Json::object());
    // The lower bound keeps a zero or negative period in the data from making process send as soon
    // as each request finishes.
    ping_seconds = std::max(ej::num(data, "ping_seconds", 60.0), MIN_PING_SECONDS);
    nicknames = ej::texts(data, "nicknames");
    server_url = choose_base_url(data);

    // One asynchronous client, and the name lookup for the quit-time end.
    http_ = make_child<engine::net::HttpRequest>("Http", TIMEOUT_SECONDS);
    lookup_ = make_child<engine::net::HostLookup>("Lookup");

    // Comes last because switching sharing on looks up the host and sends at once, which needs
    // server_url, http_ and lookup_ in place.
    if (setting_on() || engine::os::has_arg(SHARE_ARG)) set_sharing(true);
}

// The first source that is not blank wins: command line, then the per-user file, then the game
// data. Trailing slashes go because send appends API straight to the result. If all are blank the
// URL stays empty and send refuses every request.
std::string OnlineSystem::choose_base_url(const Json& data) {
    std::string url = trim(Game::_arg_value(SERVER_ARG));
    if (url.empty()) url = server_file_url();
    if (url.empty()) url = trim(ej::text(data, "url"));
    return without_trailing_slashes(url);
}

// ---- identity ----

bool OnlineSystem::setting_on() {
    Game* game = Game::get();
    if (!game) return false;
    const Json& settings = ej::object(game->extra(), "settings");
    return ej::flag(settings, SETTING_KEY, false);
}

Json OnlineSystem::identity() const {
    Game* game = Game::get();
    return game ? ej::object(game->extra(), SAVE_KEY) : Json::object();
}

std::string OnlineSystem::nickname() const { return ej::text(identity(), "nickname"); }

Json OnlineSystem::ensure_identity() {
    Json id = identity();
    // An identity is kept only whole: if either part fails, both the id and the nickname are made
    // anew.
    if (ej::text(id, "player_id").size() == 2 * ID_BYTES && !ej::text(id, "nickname").empty())
        return id;
    uint8_t bytes[ID_BYTES] = {};
    // If the system's random source fails, a seeded generator fills the bytes, so a player_id is
    // made either way.
    if (!engine::os::crypto_random_bytes(bytes, ID_BYTES)) {
        engine::os::Random fallback;
        fallback.randomize();
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(fallback.randi());
    }
    engine::os::Random& random = engine::os::global_random();
    const std::vector<std::string> pool =
        nicknames.empty() ? std::vector<std::string>{DEFAULT_NICKNAME} : nicknames;
    // The range includes both ends, hence size - 1; the default name above keeps the pool from
    // being empty.
    const std::string& name =
        pool[static_cast<size_t>(random.randi_range(0, int(pool.size()) - 1))];
    id = Json::object();
    id["player_id"] = hex_of(bytes, ID_BYTES);
    id["nickname"] = name + " " + std::to_string(random.randi_range(10, 99));
    // Without a game the new identity is returned but not stored, so the next call makes a
    // different one.
    if (Game* game = Game::get()) {
        game->extra()[std::string(SAVE_KEY)] = id;
        game->save_game();
    }
    return id;
}

// ---- sharing on and off ----

void OnlineSystem::set_sharing(bool on) {
    if (on == sharing) return;
    // Set before the calls below: start_session returns at once while this is false, and a start
    // reply that comes in later reads it to decide whether to keep its session.
    sharing = on;
    if (on) {
        ensure_identity();
        // Lets _end_at_quit work for the new session even if it already ran for an earlier one.
        _ended = false;
        look_up_server();
        start_session();
    } else {
        end_session();
    }
}

void OnlineSystem::look_up_server() {
    auto url = engine::net::parse_url(server_url);
    if (!url || !lookup_ || lookup_->busy()) return;
    lookup_->lookup(url->host, [this, host = url->host](const std::string& address) {
        if (address.empty()) return;
        // The address is stored with its host so that _end_at_quit can tell whether it still
        // belongs to server_url. A failed lookup leaves the earlier pair alone.
        server_address = address;
        server_address_host = host;
    });
}

void OnlineSystem::start_session() {
    if (!sharing || !session_id.empty()) return;
    // The start body; the time for minutes(); the timer until a start is tried again.
    Json body = Json::object();
    const Json id = identity();
    body["player_id"] = ej::text(id, "player_id");
    body["nickname"] = ej::text(id, "nickname");
    std::string species;
    if (Backyard* w = world.get(); w && !w->pawns.empty())
        if (PetPawn* pet = w->pawns[0].get()) species = ej::text(pet->species(), "id");
    body["species"] = species;
    body["platform"] = platform_name();
    body["version"] = version_text();
    body["lang"] = I18n::get() ? I18n::get()->language() : std::string("en");
    // Taken before sending, so minutes() also counts the time the start request takes.
    start_msec_ = engine::os::ticks_msec();
    ping_timer_ = ping_seconds;

    // Read before the call, since a successful send sets _busy itself. Only a refusal caused by a
    // running request gets the short retry; other failures wait the full ping_seconds set above.
    const bool was_busy = _busy;
    const bool sent = send("start", body, [this](const Json& reply) {
        std::string id = ej::text(reply, "session_id");
        // Sharing went off while the start was on its way: end the session it opened.
        if (!sharing) {
            // The slot is already free here, because on_reply clears _busy before it runs the
            // follow-up. The id is passed along since it never became session_id.
            if (!id.empty()) send("end", end_body(id), {});
            return;
        }
        session_id = id;
        ping_timer_ = FIRST_PING_SECONDS;
    });
    if (!sent && was_busy) ping_timer_ = BUSY_RETRY_SECONDS;
}

void OnlineSystem::ping_now() {
    if (session_id.empty()) return;
    Json body = Json::object();
    body["player_id"] = ej::text(identity(), "player_id");
    body["session_id"] = session_id;
    body["minutes"] = minutes();
    body["progress"] = snapshot();
    send("ping", body, {});
}

void OnlineSystem::end_session() {
    // With a start still on its way there is no id yet. That request is left running, not dropped,
    // so its follow-up can end the session the server opens.
    if (session_id.empty()) return;
    // Cancels a running ping, which would otherwise make send refuse the end.
    drop_request();
    Json body = end_body(session_id);
    session_id.clear();
    send("end", body, {});
}

Json OnlineSystem::end_body(const std::string& id) const {
    Json body = Json::object();
    body["player_id"] = ej::text(identity(), "player_id");
    body["session_id"] = id;
    body["minutes"] = minutes();
    return body;
}

// Rounded to one decimal: 95000 ms is 1.583 minutes and gives 1.6.
double OnlineSystem::minutes() const {
    const double m = double(engine::os::ticks_msec() - start_msec_) / 60000.0;
    return std::round(m * 10.0) / 10.0;
}

// Each value falls back to zero or empty text when its source is absent, so the set of keys stays
// the same. The stage is the first pawn's alone, while players counts the pawns that still exist.
Json OnlineSystem::snapshot() const {
    Json p = Json::object();
    Game* game = Game::get();
    Registry* registry = Registry::get();
    PetPawn* pet = nullptr;
    int players = 0;
    if (Backyard* w = world.get()) {
        for (const auto& ref : w->pawns) players += ref ? 1 : 0;
        if (!w->pawns.empty()) pet = w->pawns[0].get();
    }
    std::string stage;
    if (pet)
        if (auto* stages = pet->get_component_as<StageName>("life_stage"))
            stage = stages->current_stage_id();
    p["bones"] = game ? game->bones : 0;
    p["dares_done"] = game ? game->dares_done.size() : 0;
    p["dares_total"] = registry ? registry->dares.size() : 0;
    p["stage"] = stage;
    p["smells"] = game ? game->smells.size() : 0;
    p["builds"] = game ? game->placed.size() : 0;
    p["map"] = game && !game->map_id.empty() ? game->map_id : std::string("backyard");
    p["players"] = players;
    return p;
}

// ---- sending ----

bool OnlineSystem::send(std::string_view request, const Json& body, FollowUp follow_up) {
    // A refusal is silent and drops the follow-up; callers that care look at the result.
    if (_busy || server_url.empty() || !is_inside_tree() || !http_) return false;
    // An owned copy, because the reply callback runs after the caller's view may have gone.
    const std::string name(request);
    engine::net::SendError error = http_->post_json(
        server_url + std::string(API) + name, ej::dump_compact(body),
        [this, name](const engine::net::HttpReply& reply) { on_reply(name, reply); });
    if (error != engine::net::SendError::None) {
        warn(engine::format("could not send %s to %s (error %d)",
                            {name, server_url, static_cast<int>(error)}));
        return false;
    }
    _busy = true;
    follow_up_ = std::move(follow_up);
    ++requests_sent;
    return true;
}

void OnlineSystem::on_reply(const std::string& request, const engine::net::HttpReply& reply) {
    _busy = false;
    // Moved out and cleared before it is called: the follow-up may itself call send, which stores
    // a new one in this member.
    FollowUp follow_up = std::move(follow_up_);
    follow_up_ = nullptr;
    last_response_code = reply.transport_ok() ? reply.status : -1;
    const int result = static_cast<int>(reply.result);
    // The session id is left as it was. After a failed ping the next countdown pings again, and
    // after a failed start it tries the start again.
    if (!reply.transport_ok() || reply.status != 200) {
        warn(
            engine::format("%s answered result=%d code=%d (sharing stays on, nothing else happens)",
                           {server_url, result, reply.status}));
        return;
    }
    std::optional<Json> good = board::session_reply(result, reply.status, reply.body);
    if (!good) {
        warn(engine::format("unexpected reply from %s: %s",
                            {server_url, engine::utf8::cut(reply.body, REPLY_PREVIEW)}));
        return;
    }
    if (follow_up) follow_up(*good);
}

void OnlineSystem::drop_request() {
    if (http_) http_->cancel();
    _busy = false;
    follow_up_ = nullptr;
}

void OnlineSystem::warn(const std::string& message) {
    // One warning per system, so a server that stays away does not fill the log at every ping.
    if (warned_) return;
    warned_ = true;
    engine::console::log(engine::console::Level::Warn, "Online", message);
}

// ---- every frame, also while paused ----

void OnlineSystem::process(double dt) {
    // The countdown stands still while a request runs, so a slow reply pushes the next ping back.
    if (!sharing || _busy) return;
    ping_timer_ -= dt;
    if (ping_timer_ > 0.0) return;
    ping_timer_ = ping_seconds;
    if (session_id.empty())
        start_session();
    else
        ping_now();
}

// ---- the end while the game closes ----

void OnlineSystem::_end_at_quit() {
    if (session_id.empty() || _ended) return;
    // Marked done; the body with the minutes now; the session closed here; the request gone.
    _ended = true;
    // Built before session_id is cleared, as the body needs it.
    const std::string body = ej::dump_compact(end_body(session_id));
    session_id.clear();
    drop_request();
    // Only an address that reads as a URL, at the address looked up while sharing was on.
    std::optional<engine::net::Url> url = engine::net::parse_url(server_url);
    // Without a finished lookup for this same host the end is not sent; no new lookup is started
    // while the game closes.
    if (!url || server_address.empty() || server_address_host != url->host) return;
    url->path += std::string(API) + "end";
    engine::net::post_within(*url, server_address, body, QUIT_BUDGET_MSEC);
}

// Leaving the tree for any reason ends the session; the checks in _end_at_quit make a second call
// do nothing.
void OnlineSystem::exit_tree() { _end_at_quit(); }

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::OnlineSystem);
