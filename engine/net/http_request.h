#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/node.h"

namespace engine::net {

namespace detail {
struct Job;
}

/// How a request went on the wire; 0 is success. The numbers are the ones warnings print.
enum class Transport : int {
    Ok = 0,
    Unknown = 1,
    Connection = 2,  ///< no connection (refused, unreachable, the name not found)
    Read = 4,
    Write = 5,
    Cancelled = 7,  ///< cut short (also a reply larger than `HttpRequest::MAX_REPLY_BYTES`)
    TlsConnection = 8,
    TlsCertificates = 9,   ///< the system's certificate store could not be loaded
    TlsVerification = 10,  ///< the server's certificate is not trusted or not for that host
    ConnectionTimeout = 13,
    Timeout = 20,  ///< the whole request took longer than its time-out
};

/// What came back: the transport's outcome and, when it worked, the status and the body.
struct HttpReply {
    Transport result = Transport::Unknown;
    int status = 0;
    std::string body;
    bool transport_ok() const { return result == Transport::Ok; }
};

/// Why a request was not started.
enum class SendError : int { None = 0, Busy = 1, BadUrl = 2, NotInTree = 3 };

/// One asynchronous HTTP client, one request at a time: the request runs on the tree's
/// network thread and its reply is handed to `done` on the main thread, in this node's frame
/// callback, so no frame ever waits for the network. HTTPS verifies the server's certificate
/// and name against the system's certificate store; a failed check is an error, never a plain
/// connection. It keeps running while the tree is paused. Freeing the node, taking it out of
/// the tree or `cancel` drops the request and its follow-up.
class HttpRequest : public Node {
  public:
    using Done = std::function<void(const HttpReply&)>;
    /// A larger reply body is cut short and counts as a failed transport (bytes).
    static constexpr size_t MAX_REPLY_BYTES = 1u << 20;

    explicit HttpRequest(std::string name = "HttpRequest", double timeout_seconds = 5.0);
    ~HttpRequest() override;

    /// Seconds the whole request may take: connecting, sending and the reply.
    double timeout_seconds;

    /// POSTs `body` with the header "Content-Type: application/json" to `url` (http or https).
    SendError post_json(std::string_view url, std::string body, Done done);
    /// A request is in flight.
    bool busy() const { return static_cast<bool>(job_); }
    /// Drops the request in flight: its connection is closed and `done` never runs.
    void cancel();

  protected:
    void process(double dt) override;
    void exit_tree() override;

  private:
    struct Slot;
    std::shared_ptr<detail::Job> job_;
    std::shared_ptr<Slot> slot_;
    Done done_;
    uint64_t started_usec_ = 0;
};

/// Looks up a host's address on the tree's network thread, so the blocking lookup never holds
/// up a frame; the answer comes back on the main thread in this node's frame callback.
class HostLookup : public Node {
  public:
    /// The numeric address ("93.184.216.34", "::1"); empty when the name was not found.
    using Done = std::function<void(const std::string& address)>;
    /// How names are turned into addresses; empty is the system's resolver.
    using Resolver = std::function<std::string(const std::string& host)>;

    explicit HostLookup(std::string name = "HostLookup");
    ~HostLookup() override;

    /// Starts a lookup; false when one is running or the node is not in the tree.
    bool lookup(std::string host, Done done);
    bool busy() const { return static_cast<bool>(job_); }
    void cancel();

    /// Replaces the resolver for the whole program (tests: a name server that never answers);
    /// an empty function restores the system's.
    static void set_resolver(Resolver resolver);
    /// The system's lookup: the first address of `host`, or "" (blocks; for the worker).
    static std::string system_resolve(const std::string& host);

  protected:
    void process(double dt) override;
    void exit_tree() override;

  private:
    struct Slot;
    std::shared_ptr<detail::Job> job_;
    std::shared_ptr<Slot> slot_;
    Done done_;
};

}  // namespace engine::net
