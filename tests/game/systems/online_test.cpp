/*
 * Runs the online system against small servers on this machine and checks what it sends, what it
 * keeps and how long it holds up the game. Requests run beside the frames, so the tests step the
 * tree in real time until the server's request list or the system's state shows the result. The
 * session tests follow one path: sharing is switched on, a start request goes out, its reply
 * brings a session id, and an end request returns that id. The timing tests use a server or a name
 * lookup that never answers and measure frames and quitting.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include "engine/net/http_request.h"
#include "engine/net/loopback_server.h"
#include "game/core/core_fixture.h"
#include "game/systems/online.h"
#include "game/world/backyard.h"
#include "support/net_ports.h"

using namespace grivvy;
using engine::net::LoopbackServer;

namespace {

// The reply that opens a session; "s1" is the id the tests then expect in the end request.
constexpr const char* OPENED = R"({"ok":true,"session_id":"s1"})";

// The steady clock is not moved by changes to the system time, so the limits below hold.
double since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

/// The online system on the shipped data, attached to a world that never enters the tree (so
/// no yard is built), stepped in real time.
struct OnlineTest : CoreFixture {
    Backyard world;
    // Owned by the scene, so it dangles once the tree is reset or the node is removed and
    // destroyed.
    OnlineSystem* online = nullptr;
    // The longest single step in milliseconds; the 2 ms sleep between steps is not counted.
    double worst_frame_ms = 0.0;

    // The system hangs under a bare root node that stands in for the yard, and attach() runs only
    // after it is in the tree.
    void make(std::vector<std::string> args = {}) {
        engine::io::set_game_dir({});
        start(std::move(args));
        tree->change_scene_to(std::make_unique<engine::Node>("Root"));
        tree->step();
        online = tree->current_scene()->make_child<OnlineSystem>();
        online->attach(world);
    }
    // True as soon as `done` holds, which is tested before each step, so a condition already met
    // costs no frame. False means the time ran out.
    template <class F>
    bool pump_until(F done, double seconds) {
        auto t0 = std::chrono::steady_clock::now();
        while (!done()) {
            if (since(t0) > seconds) return false;
            auto f0 = std::chrono::steady_clock::now();
            tree->step();
            worst_frame_ms = std::max(worst_frame_ms, since(f0) * 1000.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    void pump(double seconds) {
        // The condition never holds, so this steps for the full time and its false result means
        // nothing.
        pump_until([] { return false; }, seconds);
    }
    /// The paths the server got, in order.
    static std::vector<std::string> paths(const LoopbackServer& s) {
        std::vector<std::string> out;
        for (const auto& r : s.requests()) out.push_back(r.path);
        return out;
    }
    static Json body(const LoopbackServer& s, size_t i) {
        // A body that is not JSON becomes null, so the caller's comparison fails instead of the
        // parse.
        return engine::json::parse(s.requests().at(i).body).value_or(Json());
    }
};

}  // namespace

TEST_F(OnlineTest, TheBaseUrlComesFromTheCommandLineThenTheUserFileThenTheData) {
    make();
    const Json data = {{"url", " https://data.example/board// "}};
    struct Case {
        std::vector<std::string> args;
        const char* file;  // null: no file
        const char* url;
    };
    // Blanks and closing slashes go, from every source. Only the first line of the file counts:
    // with that line empty the address on the second is passed over and the data's is used. The
    // last case has all three sources and the argument wins.
    const Case cases[] = {
        {{}, nullptr, "https://data.example/board"},
        {{}, "  http://home.lan:8080/ \nsecond line", "http://home.lan:8080"},
        {{}, "\nhttp://second.line", "https://data.example/board"},
        {{"--server=http://arg.example/"}, "http://home.lan", "http://arg.example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        engine::os::set_args(c.args);
        // Each case starts without the file of the one before; otherwise a case with a null file
        // would still read it.
        engine::io::remove_file(engine::io::user_path(OnlineSystem::SERVER_FILE));
        if (c.file) user_file(std::string(OnlineSystem::SERVER_FILE), c.file);
        EXPECT_EQ(OnlineSystem::choose_base_url(data), c.url);
    }
}

TEST_F(OnlineTest, AnIdentityIsMadeOnceSavedAndRepairedWhenBroken) {
    make();
    // Attaching alone makes no identity; the first ensure_identity() does.
    EXPECT_TRUE(online->identity().empty());
    const Json made = online->ensure_identity();
    const std::string id = engine::json::text(made, "player_id");
    ASSERT_EQ(id.size(), 16u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    const std::string nick = engine::json::text(made, "nickname");
    // A nickname is a word from the pool, a blank and a number from 10 to 99, so it is split at
    // the first blank.
    const size_t blank = nick.find(' ');
    ASSERT_NE(blank, std::string::npos);
    const std::vector<std::string>& pool = online->nicknames;
    EXPECT_NE(std::find(pool.begin(), pool.end(), nick.substr(0, blank)), pool.end()) << nick;
    const int number = std::stoi(nick.substr(blank + 1));
    EXPECT_TRUE(number >= 10 && number <= 99) << nick;
    const Json saved = save_json()["extra"]["online"];
    EXPECT_EQ(engine::json::text(saved, "player_id"), id) << "saved at once";
    EXPECT_EQ(engine::json::text(saved, "nickname"), nick);
    EXPECT_EQ(online->ensure_identity(), made) << "kept";

    // One bad field is enough to count as broken: an id of the wrong length, a nickname that is a
    // number, or a section that is no record at all.
    for (const Json& broken : {Json{{"player_id", "abc"}, {"nickname", "Pip 12"}},
                               Json{{"player_id", id}, {"nickname", 5}}, Json("not a record")}) {
        SCOPED_TRACE(broken.dump());
        game().extra()["online"] = broken;
        const Json fresh = online->ensure_identity();
        EXPECT_EQ(engine::json::text(fresh, "player_id").size(), 16u);
        EXPECT_FALSE(engine::json::text(fresh, "nickname").empty());
    }
}

TEST_F(OnlineTest, SwitchingOffWhileTheSessionOpensEndsItWhenTheStartComesBack) {
    LoopbackServer server;
    ASSERT_GT(server.start({200, OPENED}), 0);
    make({"--server=" + server.base_url()});
    online->set_sharing(true);
    // No step runs between on and off, so the session id is not known yet and no end can be sent.
    // It has to follow when the reply brings "s1".
    online->set_sharing(false);  // the start is still on its way
    // Two requests at the server do not mean the second reply is back, so the wait also asks for
    // `_busy` to clear.
    ASSERT_TRUE(pump_until([&] { return server.request_count() >= 2 && !online->_busy; }, 5.0));
    EXPECT_EQ(paths(server),
              (std::vector<std::string>{"/api/v1/session/start", "/api/v1/session/end"}));
    EXPECT_EQ(body(server, 1)["session_id"], "s1");
    EXPECT_TRUE(online->session_id.empty());
    EXPECT_FALSE(online->sharing);
}

TEST_F(OnlineTest, OnlyExactly200WithOkTrueOpensASessionAndOnlyOneWarningIsPrinted) {
    LoopbackServer server;
    // The body is a good one; the status 201 alone must keep the session shut.
    ASSERT_GT(server.start({201, R"({"ok":true,"session_id":"s1"})"}), 0);
    make({"--server=" + server.base_url()});
    online->set_sharing(true);
    ASSERT_TRUE(pump_until([&] { return server.request_count() >= 1 && !online->_busy; }, 5.0));
    EXPECT_TRUE(online->session_id.empty());
    EXPECT_EQ(online->last_response_code, 201);
    EXPECT_TRUE(online->sharing) << "sharing stays on";

    // Now the status is right and "ok" is missing. Switching off and on asks again, and as no
    // session was open, the off sends no end: the second request is the new start.
    server.set_reply({200, R"({"session_id":"s1"})"});
    online->set_sharing(false);
    online->set_sharing(true);
    ASSERT_TRUE(pump_until([&] { return server.request_count() >= 2 && !online->_busy; }, 5.0));
    EXPECT_TRUE(online->session_id.empty());
    int warnings = 0;
    for (const std::string& line : console) warnings += line.starts_with("[Online]") ? 1 : 0;
    // Two starts failed, for different reasons, and still only the first is reported.
    EXPECT_EQ(warnings, 1);
}

TEST_F(OnlineTest, SharingAtAServerThatNeverAnswersHoldsUpNoFrameAndQuitsInTime) {
    SilentPort silent;
    make({"--share", "--server=" + silent.url()});
    EXPECT_TRUE(online->sharing);
    // Long enough for many frames while the request hangs, so a wait inside a step would show in
    // `worst_frame_ms`.
    pump(1.5);
    EXPECT_TRUE(online->_busy) << "the start hangs at the server";
    EXPECT_LT(worst_frame_ms, 50.0);
    auto t0 = std::chrono::steady_clock::now();
    // Destroys the scene and the online system with it while the request is still open; `online`
    // must not be used after this.
    tree.reset();  // quitting
    EXPECT_LT(since(t0), 0.4);
}

TEST_F(OnlineTest, TheQuitEndKeepsItsBudgetWhenTheServerStopsAnswering) {
    LoopbackServer server;
    ASSERT_GT(server.start({200, OPENED}), 0);
    make({"--server=" + server.base_url()});
    online->set_sharing(true);
    ASSERT_TRUE(pump_until([&] { return online->session_id == "s1"; }, 5.0));
    SilentPort silent;
    online->server_url = silent.url();  // the same host, looked up already
    auto t0 = std::chrono::steady_clock::now();
    // Called directly, so the time measured is that of the end request alone and the system is
    // still there to be looked at.
    online->_end_at_quit();
    EXPECT_LT(since(t0), 0.45);
    // The id is cleared although no answer came, so the same session is not ended twice.
    EXPECT_TRUE(online->session_id.empty());
    EXPECT_TRUE(online->_ended);
}

TEST_F(OnlineTest, LeavingTheTreeEndsTheOpenSession) {
    LoopbackServer server;
    ASSERT_GT(server.start({200, OPENED}), 0);
    make({"--server=" + server.base_url() + "/family"});
    online->set_sharing(true);
    ASSERT_TRUE(pump_until([&] { return online->session_id == "s1"; }, 5.0));
    // remove_child hands back the ownership and reset() destroys the node at once.
    tree->current_scene()->remove_child(online).reset();  // a scene reload
    // The tree is not stepped here: the end must already be on its way when the node is gone. The
    // loop only gives the server up to about half a second to note it.
    for (int i = 0; i < 100 && server.request_count() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(server.request_count(), 2u);
    EXPECT_EQ(server.requests()[1].path, "/family/api/v1/session/end");
    EXPECT_EQ(body(server, 1)["session_id"], "s1");
}

TEST_F(OnlineTest, WhileTheNameIsStillBeingLookedUpQuittingSkipsTheEndAndDoesNotWait) {
    // Holds the lookup back until the test lets it go, so quitting surely happens while the name
    // is unresolved.
    std::atomic<bool> release{false};
    engine::net::HostLookup::set_resolver([&](const std::string&) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return std::string("127.0.0.1");
    });
    make({"--server=https://board.example.org"});
    online->set_sharing(true);
    pump(0.1);
    online->session_id = "s1";  // as if a start had come back
    auto t0 = std::chrono::steady_clock::now();
    tree.reset();
    EXPECT_LT(since(t0), 0.4);
    // The resolver refers to the local `release`, so the waiting lookup is let go and given 20 ms
    // to return, and the resolver is cleared, before the variable goes out of scope.
    release = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    engine::net::HostLookup::set_resolver({});
}
