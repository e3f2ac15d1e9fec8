#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine::net {

/// A small HTTP server on 127.0.0.1, at a port the system picks, that answers every request
/// with one fixed reply from threads of its own and records what came: the stand-in for a
/// real server in tests and self-checks. It never listens beyond the loopback interface, and
/// a client that hangs up first never harms it. Stopped when it is destroyed.
class LoopbackServer {
  public:
    struct Request {
        std::string method;
        std::string path;
        std::string body;
    };
    struct Reply {
        int status = 200;
        std::string body = "{\"ok\":true}";
    };

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    /// Starts listening: first on a port the system picks, else on up to 20 random ports
    /// from 20000 to 40000. The port in use, or 0 when none could be had.
    int start(Reply reply);
    int start();
    int port() const;
    /// "http://127.0.0.1:<port>".
    std::string base_url() const;
    void set_reply(Reply reply);
    /// Answers each request by what it holds instead (empty: the fixed reply again).
    void set_responder(std::function<Reply(const Request&)> responder);
    /// Every request so far, in arrival order.
    std::vector<Request> requests() const;
    size_t request_count() const;
    /// Stops listening and waits for its threads; idempotent.
    void stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::net
