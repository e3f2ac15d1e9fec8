/*
 * Runs HTTP POSTs and host-name lookups away from the main thread. Each node packs its work into a
 * Job, submits it to the tree's Worker and polls the job from process(). The result travels
 * through a shared Slot that the job's lambda fills and process() reads once is_done() is true, so
 * the Slot has no lock of its own. Cancelling drops the node's references while the lambda keeps
 * its own, so a late job writes into a Slot that nobody reads.
 */
#include "engine/net/http_request.h"

#include <httplib.h>
#include <netdb.h>
#include <sys/socket.h>

#include <chrono>
#include <mutex>

#include "engine/core/scene_tree.h"
#include "engine/net/internal/tls.h"
#include "engine/net/internal/worker.h"
#include "engine/net/url.h"
#include "engine/os/os.h"

namespace engine::net {

namespace {

Transport transport_of(httplib::Error error) {
    switch (error) {
        case httplib::Error::Success:
            return Transport::Ok;
        case httplib::Error::Connection:
            return Transport::Connection;
        case httplib::Error::Read:
            return Transport::Read;
        case httplib::Error::Write:
            return Transport::Write;
        case httplib::Error::Canceled:
            return Transport::Cancelled;
        case httplib::Error::SSLConnection:
            return Transport::TlsConnection;
        case httplib::Error::SSLLoadingCerts:
            return Transport::TlsCertificates;
        case httplib::Error::SSLServerVerification:
            return Transport::TlsVerification;
        case httplib::Error::ConnectionTimeout:
            return Transport::ConnectionTimeout;
        default:
            // Errors without a case above all end here, so a library error must get its own case
            // before callers can tell it apart.
            return Transport::Unknown;
    }
}

/// A client for the address's scheme; HTTPS checks the certificate and the host name against
/// the system's store.
std::unique_ptr<httplib::ClientImpl> make_client(const Url& url) {
    if (!url.tls()) return std::make_unique<httplib::ClientImpl>(url.host, url.port);
    auto client = std::make_unique<httplib::SSLClient>(url.host, url.port);
    detail::CaStore store = detail::system_ca_store();
    client->set_ca_cert_path(store.file, store.dir);
    client->enable_server_certificate_verification(true);
    return client;
}

// Splits the seconds into whole seconds and leftover microseconds: 2.5 becomes 2500000 µs, then 2
// and 500000. Connecting, reading and writing each get the full span, so their sum can exceed it;
// process() holds the limit for the whole request.
void set_timeouts(httplib::ClientImpl& client, double seconds) {
    auto usec = std::chrono::microseconds(static_cast<int64_t>(seconds * 1e6));
    const time_t sec = static_cast<time_t>(usec.count() / 1000000);
    const time_t rest = static_cast<time_t>(usec.count() % 1000000);
    client.set_connection_timeout(sec, rest);
    client.set_read_timeout(sec, rest);
    client.set_write_timeout(sec, rest);
}

// Guards resolver_slot(). Both are function-local statics, built on first use, so they are ready
// even for a call made during static initialisation.
std::mutex& resolver_mutex() {
    static std::mutex m;
    return m;
}
HostLookup::Resolver& resolver_slot() {
    static HostLookup::Resolver r;
    return r;
}

}  // namespace

// ---- HttpRequest ----

struct HttpRequest::Slot {
    HttpReply reply;
};

HttpRequest::HttpRequest(std::string name, double timeout_seconds)
    : Node(std::move(name)), timeout_seconds(timeout_seconds) {
    set_process_mode(ProcessMode::Always);
}

// The job's lambda captures no `this`, so a job still running may outlive the node.
HttpRequest::~HttpRequest() { cancel(); }

SendError HttpRequest::post_json(std::string_view address, std::string body, Done done) {
    // A refused request returns before any member changes, and `done` is not called for it.
    if (!is_inside_tree()) return SendError::NotInTree;
    if (busy()) return SendError::Busy;
    std::optional<Url> url = parse_url(address);
    if (!url) return SendError::BadUrl;

    auto slot = std::make_shared<Slot>();
    auto job = std::make_shared<detail::Job>();
    // Copied on the main thread, because the lambda must not read the node's fields from the
    // worker thread.
    const double timeout = timeout_seconds;
    job->work = [slot, url = *url, body = std::move(body), timeout](detail::Job& self) {
        std::unique_ptr<httplib::ClientImpl> client = make_client(url);
        set_timeouts(*client, timeout);
        httplib::ClientImpl* raw = client.get();
        // Registered before send(), so that cancel() on the main thread can break a blocking call
        // by stopping the client.
        self.set_abort([raw] { raw->stop(); });

        httplib::Request req;
        req.method = "POST";
        req.path = url.path.empty() ? "/" : url.path;
        req.headers = {{"Content-Type", "application/json"}};
        req.body = body;
        std::string received;
        // The body is read in pieces, so a huge or endless reply is cut short.
        req.content_receiver = [&](const char* data, size_t length, uint64_t, uint64_t) {
            // The limit is tested before appending: with 1048000 bytes held, a piece of 576 still
            // fits and one of 577 ends the transfer.
            if (self.is_cancelled() || received.size() + length > MAX_REPLY_BYTES) return false;
            received.append(data, length);
            return true;
        };
        httplib::Response res;
        httplib::Error error = httplib::Error::Success;
        const bool sent = !self.is_cancelled() && raw->send(req, res, error);
        // Takes the same mutex that Job::cancel holds while calling the abort, so after this line
        // no other thread can reach `raw` and the client may be destroyed.
        self.set_abort(nullptr);
        // Cancellation is tested first, since a stopped connection may surface as some other
        // error, and a cancel before send() leaves `error` at Success.
        if (self.is_cancelled()) {
            slot->reply.result = Transport::Cancelled;
        } else if (!sent) {
            slot->reply.result =
                error == httplib::Error::Success ? Transport::Unknown : transport_of(error);
        } else {
            slot->reply.result = Transport::Ok;
            // Transport success says nothing about the HTTP status: a 404 arrives here with result
            // Ok.
            slot->reply.status = res.status;
            slot->reply.body = std::move(received);
        }
    };
    job_ = job;
    slot_ = slot;
    done_ = std::move(done);
    // The clock starts at submission, so time spent queued behind other jobs counts towards the
    // time-out.
    started_usec_ = os::ticks_usec();
    detail::Worker::of(*tree()).submit(std::move(job));
    return SendError::None;
}

// Also serves as the clean-up after a finished request; calling it with nothing in flight is
// harmless.
void HttpRequest::cancel() {
    if (job_) job_->cancel();
    job_.reset();
    slot_.reset();
    done_ = nullptr;
}

void HttpRequest::process(double) {
    if (!job_) return;
    HttpReply reply;
    if (job_->is_done()) {
        // is_done() locks the mutex that mark_done() used, which makes the worker's writes to the
        // slot visible here. If the work never ran, the reply keeps its default, Unknown.
        reply = std::move(slot_->reply);
    } else if (os::ticks_usec() - started_usec_ > static_cast<uint64_t>(timeout_seconds * 1e6)) {
        // The whole request overran its time: cut it, whatever step it was at.
        reply.result = Transport::Timeout;
    } else {
        return;
    }
    // The callback is moved out before cancel() clears it. By the time it runs busy() is false, so
    // it can start the next request from inside itself.
    Done done = std::move(done_);
    cancel();
    if (done) done(reply);
}

void HttpRequest::exit_tree() { cancel(); }

// ---- HostLookup ----

struct HostLookup::Slot {
    std::string address;
};

HostLookup::HostLookup(std::string name) : Node(std::move(name)) {
    set_process_mode(ProcessMode::Always);
}

HostLookup::~HostLookup() { cancel(); }

void HostLookup::set_resolver(Resolver resolver) {
    std::lock_guard lock(resolver_mutex());
    resolver_slot() = std::move(resolver);
}

std::string HostLookup::system_resolve(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo may list the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return "";
    char text[NI_MAXHOST] = {};
    std::string address;
    // NI_NUMERICHOST formats the address as digits and avoids a reverse name lookup.
    if (getnameinfo(found->ai_addr, found->ai_addrlen, text, sizeof text, nullptr, 0,
                    NI_NUMERICHOST) == 0)
        address = text;
    freeaddrinfo(found);
    return address;
}

bool HostLookup::lookup(std::string host, Done done) {
    if (!is_inside_tree() || busy()) return false;
    Resolver resolver;
    {
        // The resolver is copied under the lock and called later without it, so a slow lookup does
        // not block set_resolver().
        std::lock_guard lock(resolver_mutex());
        resolver = resolver_slot();
    }
    auto slot = std::make_shared<Slot>();
    auto job = std::make_shared<detail::Job>();
    job->work = [slot, host = std::move(host), resolver](detail::Job&) {
        // No abort is registered, so cancel() can only mark a running lookup as unwanted;
        // Worker::submit then moves on to a fresh thread.
        slot->address = resolver ? resolver(host) : system_resolve(host);
    };
    job_ = job;
    slot_ = slot;
    done_ = std::move(done);
    detail::Worker::of(*tree()).submit(std::move(job));
    return true;
}

void HostLookup::cancel() {
    if (job_) job_->cancel();
    job_.reset();
    slot_.reset();
    done_ = nullptr;
}

void HostLookup::process(double) {
    // There is no time-out here: a lookup that does not answer keeps the node busy until it is
    // cancelled.
    if (!job_ || !job_->is_done()) return;
    std::string address = std::move(slot_->address);
    Done done = std::move(done_);
    cancel();
    if (done) done(address);
}

void HostLookup::exit_tree() { cancel(); }

}  // namespace engine::net
