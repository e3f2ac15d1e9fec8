/*
 * Serves canned or computed HTTP replies on the loopback interface and keeps a record of what was
 * asked. start() binds a port, then listens on a thread of its own; the handlers go through
 * Impl::answer, which shares the reply, the responder and the request list with the public methods
 * under one mutex. A positive port doubles as the sign that the server is started.
 */
#include "engine/net/loopback_server.h"

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "engine/net/internal/worker.h"
#include "engine/os/random.h"

namespace engine::net {

namespace {

constexpr const char* LOOPBACK = "127.0.0.1";
constexpr int RANDOM_TRIES = 20;
constexpr int RANDOM_LO = 20000, RANDOM_HI = 40000;
constexpr int START_WAIT_MS = 2000;

}  // namespace

struct LoopbackServer::Impl {
    httplib::Server server;
    std::thread thread;
    mutable std::mutex mutex;
    std::vector<Request> requests;
    Reply reply;
    std::function<Reply(const Request&)> responder;
    int port = 0;

    void answer(const httplib::Request& req, httplib::Response& res) {
        Reply now;
        {
            std::lock_guard lock(mutex);
            // Recorded before the reply goes out, so a client that has its answer will find its
            // request in requests().
            requests.push_back({req.method, req.path, req.body});
            // The responder runs with the mutex held: calls to it never overlap, and it must not
            // call set_reply(), requests() or the other locking methods, which would deadlock.
            now = responder ? responder(requests.back()) : reply;
        }
        res.status = now.status;
        res.set_header("Connection", "close");
        res.set_content(now.body, "application/json");
    }
};

LoopbackServer::LoopbackServer() : impl_(std::make_unique<Impl>()) {}

LoopbackServer::~LoopbackServer() { stop(); }

int LoopbackServer::start(Reply reply) {
    // A second start returns the current port and ignores the new reply; use set_reply() to change
    // it.
    if (impl_->port > 0) return impl_->port;
    detail::ignore_broken_pipes();
    impl_->reply = std::move(reply);
    auto handler = [impl = impl_.get()](const httplib::Request& req, httplib::Response& res) {
        impl->answer(req, res);
    };
    impl_->server.Post(".*", handler);
    impl_->server.Get(".*", handler);
    impl_->server.Put(".*", handler);
    // One request per connection, so an idle client does not occupy a server thread.
    impl_->server.set_keep_alive_max_count(1);

    int port = impl_->server.bind_to_any_port(LOOPBACK);
    if (port <= 0) {
        os::Random random;
        random.randomize();
        port = 0;
        for (int i = 0; i < RANDOM_TRIES && port <= 0; ++i) {
            // Reached only when the system gave no port; a taken port just costs one of the tries.
            int wanted = random.randi_range(RANDOM_LO, RANDOM_HI);
            if (impl_->server.bind_to_port(LOOPBACK, wanted)) port = wanted;
        }
    }
    if (port <= 0) return 0;
    impl_->port = port;
    impl_->thread = std::thread([impl = impl_.get()] { impl->server.listen_after_bind(); });
    // A stop before the server runs would be lost and leave the thread listening.
    for (int i = 0; i < START_WAIT_MS && !impl_->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port;
}

int LoopbackServer::start() { return start(Reply{}); }

int LoopbackServer::port() const { return impl_->port; }

std::string LoopbackServer::base_url() const {
    return std::string("http://") + LOOPBACK + ":" + std::to_string(impl_->port);
}

void LoopbackServer::set_reply(Reply reply) {
    std::lock_guard lock(impl_->mutex);
    // Applies from the next request on, but stays hidden while a responder is set.
    impl_->reply = std::move(reply);
}

void LoopbackServer::set_responder(std::function<Reply(const Request&)> responder) {
    std::lock_guard lock(impl_->mutex);
    impl_->responder = std::move(responder);
}

std::vector<LoopbackServer::Request> LoopbackServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    // Returns a copy made under the lock, so the caller can walk it while more requests arrive.
    return impl_->requests;
}

size_t LoopbackServer::request_count() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests.size();
}

void LoopbackServer::stop() {
    if (impl_->port <= 0) return;
    impl_->server.stop();
    // Joined before the port is cleared, since the thread uses Impl through a raw pointer.
    if (impl_->thread.joinable()) impl_->thread.join();
    impl_->port = 0;
}

}  // namespace engine::net
