/*
 * Answers HTTP requests on a loopback server with status 200 and one fixed body, and reads back
 * what was received as JSON records. Checks start it, then await a particular POST or a condition
 * of their own; both waits poll through the harness against a wall-clock deadline.
 */
#include "game/autotest/fake_board_server.h"

#include "engine/os/os.h"
#include "game/autotest/autotest.h"

namespace grivvy {

namespace {

constexpr double STEP = 0.05;  ///< s between two looks

}  // namespace

FakeBoardServer::FakeBoardServer(std::string reply_body) : reply_(std::move(reply_body)) {}

int FakeBoardServer::start() { return server_.start({200, reply_}); }

FakeBoardServer::Json FakeBoardServer::request(size_t index) const {
    std::vector<engine::net::LoopbackServer::Request> all = server_.requests();
    Json out = Json::object();
    if (index >= all.size()) return out;
    out["method"] = all[index].method;
    out["path"] = all[index].path;
    std::optional<Json> body = engine::json::parse(all[index].body);
    // A body that is malformed or not an object becomes {}, so callers can look up keys without
    // testing its type.
    out["body"] = body && body->is_object() ? *body : Json::object();
    return out;
}

engine::Task<FakeBoardServer::Json> FakeBoardServer::expect(Autotest& t, std::string path,
                                                            double limit, size_t from) {
    size_t seen = from;
    const uint64_t end = engine::os::ticks_msec() + static_cast<uint64_t>(limit * 1000.0);
    for (;;) {
        const size_t now = count();
        for (size_t i = seen; i < now; ++i) {
            Json r = request(i);
            if (r["path"] == path && r["method"] == "POST") co_return r;
        }
        seen = now;
        // Tested after the scan, so even a limit of 0 looks once; {} means timeout.
        if (engine::os::ticks_msec() >= end) co_return Json::object();
        co_await t._wait(STEP);
    }
}

// Timeout isn't reported: callers must test their condition again.
engine::Task<> FakeBoardServer::until(Autotest& t, std::function<bool()> done, double limit) {
    const uint64_t end = engine::os::ticks_msec() + static_cast<uint64_t>(limit * 1000.0);
    while (!done() && engine::os::ticks_msec() < end) co_await t._wait(STEP);
}

}  // namespace grivvy
