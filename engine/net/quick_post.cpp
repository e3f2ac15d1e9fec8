#include "engine/net/quick_post.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/net/internal/tls.h"
#include "engine/net/internal/worker.h"

namespace engine::net {

namespace {

using Clock = std::chrono::steady_clock;

/// The longest single wait, so the budget is looked at often (ms).
constexpr int POLL_MS = 5;

struct Deadline {
    Clock::time_point end;
    int left_ms() const {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        return static_cast<int>(std::max<int64_t>(left.count(), 0));
    }
    bool passed() const { return Clock::now() >= end; }
};

/// Waits until the socket is ready for `events` or the deadline; true when it is ready.
bool wait_for(int fd, short events, const Deadline& deadline) {
    while (!deadline.passed()) {
        pollfd p{fd, events, 0};
        int n = poll(&p, 1, std::min(POLL_MS, std::max(deadline.left_ms(), 1)));
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
    return false;
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

/// A non-blocking connection to the numeric address; -1 when it cannot be made in time.
int connect_within(const std::string& address, int port, const Deadline& deadline, Fd& out) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(port));
        length = sizeof(sockaddr_in);
    } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        length = sizeof(sockaddr_in6);
    } else {
        return -1;
    }
    out.fd = socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (out.fd < 0) return -1;
    if (connect(out.fd, reinterpret_cast<sockaddr*>(&storage), length) == 0) return out.fd;
    if (errno != EINPROGRESS) return -1;
    if (!wait_for(out.fd, POLLOUT, deadline)) return -1;
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(out.fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return -1;
    return out.fd;
}

/// Writes everything, waiting for room within the deadline.
bool send_plain(int fd, std::string_view bytes, const Deadline& deadline) {
    while (!bytes.empty()) {
        ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (!wait_for(fd, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

struct SslCtxFree {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
struct SslFree {
    void operator()(SSL* s) const { SSL_free(s); }
};

/// Waits for what a non-blocking TLS call asked for; false on any other error or at the
/// deadline.
bool tls_wait(SSL* ssl, int fd, int rc, const Deadline& deadline) {
    switch (SSL_get_error(ssl, rc)) {
        case SSL_ERROR_WANT_READ:
            return wait_for(fd, POLLIN, deadline);
        case SSL_ERROR_WANT_WRITE:
            return wait_for(fd, POLLOUT, deadline);
        default:
            return false;
    }
}

/// The TLS handshake with the certificate checked for `host`, then the bytes; the result
/// says which step failed.
QuickPost send_tls(int fd, const Url& url, std::string_view bytes, const Deadline& deadline) {
    std::unique_ptr<SSL_CTX, SslCtxFree> ctx(SSL_CTX_new(TLS_client_method()));
    if (!ctx) return QuickPost::TlsFailed;
    // The store's hashed folder is read lazily, one certificate per lookup; loading the whole
    // bundle would spend a good part of the budget. A bundle named by SSL_CERT_FILE is loaded.
    detail::CaStore store = detail::system_ca_store();
    const bool lazy = !std::getenv(X509_get_default_cert_file_env()) && !store.dir.empty() &&
                      std::filesystem::is_directory(store.dir);
    const char* file = lazy || store.file.empty() ? nullptr : store.file.c_str();
    const char* dir = store.dir.empty() ? nullptr : store.dir.c_str();
    if (SSL_CTX_load_verify_locations(ctx.get(), file, dir) != 1) return QuickPost::TlsFailed;
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    std::unique_ptr<SSL, SslFree> ssl(SSL_new(ctx.get()));
    if (!ssl) return QuickPost::TlsFailed;
    in6_addr probe6{};
    in_addr probe4{};
    const bool numeric = inet_pton(AF_INET, url.host.c_str(), &probe4) == 1 ||
                         inet_pton(AF_INET6, url.host.c_str(), &probe6) == 1;
    if (numeric) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl.get()), url.host.c_str());
    } else {
        SSL_set_tlsext_host_name(ssl.get(), url.host.c_str());
        SSL_set1_host(ssl.get(), url.host.c_str());
    }
    SSL_set_fd(ssl.get(), fd);
    for (;;) {
        int rc = SSL_connect(ssl.get());
        if (rc == 1) break;
        if (!tls_wait(ssl.get(), fd, rc, deadline))
            return deadline.passed() ? QuickPost::OutOfTime : QuickPost::TlsFailed;
    }
    if (SSL_get_verify_result(ssl.get()) != X509_V_OK) return QuickPost::TlsFailed;
    while (!bytes.empty()) {
        size_t written = 0;
        int rc = SSL_write_ex(ssl.get(), bytes.data(), bytes.size(), &written);
        if (rc == 1) {
            bytes.remove_prefix(written);
        } else if (!tls_wait(ssl.get(), fd, rc, deadline)) {
            return QuickPost::OutOfTime;
        }
    }
    ERR_clear_error();
    return QuickPost::Sent;
}

std::string request_text(const Url& url, std::string_view body) {
    std::string text =
        "POST " + (url.path.empty() ? std::string("/") : url.path) +
        " HTTP/1.1\r\nHost: " + url.host_header() +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n";
    text += body;
    return text;
}

}  // namespace

QuickPost post_within(const Url& url, const std::string& address, std::string_view body,
                      int budget_ms) {
    const Deadline deadline{Clock::now() + std::chrono::milliseconds(std::max(budget_ms, 0))};
    if (address.empty()) return QuickPost::NoAddress;
    detail::ignore_broken_pipes();
    Fd fd;
    if (connect_within(address, url.port, deadline, fd) < 0)
        return deadline.passed() ? QuickPost::OutOfTime : QuickPost::NoConnection;
    const std::string bytes = request_text(url, body);
    if (url.tls()) {
        QuickPost sent = send_tls(fd.fd, url, bytes, deadline);
        if (sent != QuickPost::Sent) return sent;
    } else if (!send_plain(fd.fd, bytes, deadline)) {
        return QuickPost::OutOfTime;
    }
    // The reply beginning to arrive tells the server has the request; it is never read.
    wait_for(fd.fd, POLLIN, deadline);
    return QuickPost::Sent;
}

}  // namespace engine::net
