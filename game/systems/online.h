#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"
#include "game/core/hooks.h"
#include "game/core/records.h"
#include "game/world/world_hooks.h"

namespace engine::net {
class HttpRequest;
class HostLookup;
struct HttpReply;
}  // namespace engine::net

namespace grivvy {

/// Progress sharing with the family board server (node "Online", group "online_system"). Off
/// unless the player turns it on in the pause menu (`set_sharing`) or starts with "--share";
/// while on it opens a session, pings a progress snapshot every `ping_seconds` and ends the
/// session when sharing goes off, the game quits or the scene goes. It gives the player a
/// lasting anonymous identity (the save section "online"). Every failure is quiet: one warning
/// a scene, sharing stays on, play goes on. Requests run off the main thread; no frame waits.
class OnlineSystem : public engine::Node, public AttachesToWorld, public SharingSwitch {
  public:
    static constexpr std::string_view DATA_PATH = "data/online.json";
    /// In the per-user folder: its first line, when it has one, is the server's base URL.
    static constexpr std::string_view SERVER_FILE = "online_server.txt";
    static constexpr std::string_view SAVE_KEY = "online";
    /// The key of the settings record (the save section "settings") that the pause menu sets.
    static constexpr std::string_view SETTING_KEY = "share_progress";
    static constexpr std::string_view API = "/api/v1/session/";
    static constexpr double FIRST_PING_SECONDS = 10.0;
    static constexpr double TIMEOUT_SECONDS = 5.0;
    /// The quit-time end never blocks longer than this (ms).
    static constexpr int QUIT_BUDGET_MSEC = 400;
    /// Pings are at least this far apart (s).
    static constexpr double MIN_PING_SECONDS = 5.0;
    /// A start refused because a request was in flight is tried again after this (s).
    static constexpr double BUSY_RETRY_SECONDS = 1.0;

    OnlineSystem();
    ~OnlineSystem() override;

    /// Reads the data and the server address, makes the request node, and turns sharing on
    /// when the saved setting or "--share" asks for it.
    void attach(Backyard& world) override;

    /// The saved settings record holds `share_progress` true.
    static bool setting_on();
    /// The save section "online" (an empty record when missing or not a record).
    Json identity() const;
    /// The identity's nickname ("" when none).
    std::string nickname() const;
    /// The identity, made and saved at once when it has no 16-character id or no nickname:
    /// 8 cryptographically random bytes as hex, and "<pool name> <10..99>".
    Json ensure_identity();
    /// Turns sharing on (identity, a new session) or off (the session ends).
    void set_sharing(bool on) override;
    /// Pings at once when a session is open.
    void ping_now();
    /// Ends the open session (cancelling a request in flight first).
    void end_session();
    /// Minutes since the last start request was sent, rounded to 0.1.
    double minutes() const;
    /// The progress record of a ping.
    Json snapshot() const;
    /// The end sent while the game closes or the scene goes: blocking, at most
    /// `QUIT_BUDGET_MSEC`, to the address looked up when sharing started (nothing without
    /// one), once until sharing is turned on again.
    void _end_at_quit();

    /// The base URL chosen at attach: "--server=", the per-user file, the data's "url";
    /// trimmed, without trailing "/". Empty: nothing is ever sent.
    static std::string choose_base_url(const Json& data);

    engine::Ref<Backyard> world;
    /// The server's base URL; empty means nothing is ever sent.
    std::string server_url;
    double ping_seconds = 60.0;  ///< s between pings
    std::vector<std::string> nicknames;
    bool sharing = false;
    std::string session_id;  ///< "" while no session is open
    /// The HTTP status of the last reply; -1 when the transport failed (and at start).
    int last_response_code = -1;
    int requests_sent = 0;  ///< requests handed to the HTTP client
    bool _busy = false;     ///< a request is in flight
    bool _ended = false;    ///< the quit-time end was done
    /// The server's numeric address, looked up when sharing starts; "" until then.
    std::string server_address;
    /// The host `server_address` belongs to.
    std::string server_address_host;

  protected:
    void process(double dt) override;
    void exit_tree() override;

  private:
    using FollowUp = std::function<void(const Json& reply)>;

    void start_session();
    void look_up_server();
    Json end_body(const std::string& id) const;
    /// Hands one request to the client; false when refused.
    bool send(std::string_view request, const Json& body, FollowUp follow_up);
    void on_reply(const std::string& request, const engine::net::HttpReply& reply);
    void drop_request();
    void warn(const std::string& message);

    engine::Ref<engine::net::HttpRequest> http_;
    engine::Ref<engine::net::HostLookup> lookup_;
    FollowUp follow_up_;
    uint64_t start_msec_ = 0;  ///< when the last start request was sent
    double ping_timer_ = 0.0;  ///< s
    bool warned_ = false;
};

}  // namespace grivvy
