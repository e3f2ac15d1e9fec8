#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include "engine/core/task.h"
#include "engine/io/json.h"
#include "engine/net/loopback_server.h"

namespace grivvy {

class Autotest;

/// A stand-in for the family board server in a check plug-in: the loopback server answering
/// every request with one fixed JSON reply, and the waits a check needs around it. It lives
/// as long as the plug-in (closed at the latest when the plug-in is freed).
class FakeBoardServer {
  public:
    using Json = engine::json::Json;

    explicit FakeBoardServer(std::string reply_body);
    /// Opens the listener; the port, or 0 when none could be had.
    int start();
    int port() const { return server_.port(); }
    /// "http://127.0.0.1:<port>".
    std::string base_url() const { return server_.base_url(); }
    size_t count() const { return server_.request_count(); }
    /// Request `index` as a record: "method", "path" and "body" (the parsed body when it is a
    /// record, else an empty record).
    Json request(size_t index) const;
    /// The first POST to `path` among the requests from number `from` on (note `count()` before
    /// the step that sends, as the server answers from threads of its own), waiting at most
    /// `limit` seconds; an empty record at the limit.
    engine::Task<Json> expect(Autotest& t, std::string path, double limit, size_t from);
    /// Waits (0.05 s steps, also while paused) until `done` or `limit` seconds passed.
    static engine::Task<> until(Autotest& t, std::function<bool()> done, double limit);
    void close() { server_.stop(); }

  private:
    engine::net::LoopbackServer server_;
    std::string reply_;
};

}  // namespace grivvy
