#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/net/loopback_server.h"
#include "engine/net/net_fixture.h"
#include "engine/net/quick_post.h"
#include "engine/net/tls_fixture.h"
#include "engine/net/url.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

using engine::net::LoopbackServer;
using engine::net::parse_url;
using engine::net::post_within;
using engine::net::QuickPost;

namespace {

/// Room for handshakes under the sanitizers; these cases test the certificate, not the time.
constexpr int TLS_BUDGET = 3000;

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

TEST(QuickPostTest, SendsTheRequestToTheLookedUpAddressUnderTheUrlsHostAndPath) {
    LoopbackServer server;
    ASSERT_GT(server.start(), 0);
    // The name is never looked up: the address given is where it connects.
    auto url = parse_url("http://board.invalid:" + std::to_string(server.port()) +
                         "/family/api/v1/session/end");
    ASSERT_TRUE(url);
    EXPECT_EQ(post_within(*url, "127.0.0.1", "{\"session_id\":\"s1\"}", 400), QuickPost::Sent);
    for (int i = 0; i < 100 && server.request_count() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(server.request_count(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/family/api/v1/session/end");
    EXPECT_EQ(server.requests()[0].body, "{\"session_id\":\"s1\"}");
}

TEST(QuickPostTest, KeepsItsBudgetWhateverTheServerDoes) {
    SilentPort silent;
    auto url = parse_url(silent.url("/api/v1/session/end"));
    auto t0 = std::chrono::steady_clock::now();
    post_within(*url, "127.0.0.1", "{}", 300);
    EXPECT_LT(seconds_since(t0), 0.35);

    EXPECT_EQ(post_within(*url, "", "{}", 300), QuickPost::NoAddress);
    auto refused = parse_url("http://127.0.0.1:" + std::to_string(closed_port()) + "/x");
    EXPECT_EQ(post_within(*refused, "127.0.0.1", "{}", 300), QuickPost::NoConnection);
}

TEST(QuickPostTest, HttpsSendsOnlyToATrustedCertificate) {
    TempDir dir;
    SelfSignedCert cert;
    ASSERT_TRUE(cert.write(dir.path()));
    httplib::SSLServer server(cert.cert.c_str(), cert.key.c_str());
    std::atomic<int> hits{0};
    server.Post(".*", [&](const httplib::Request&, httplib::Response& res) {
        ++hits;
        res.set_content("{\"ok\":true}", "application/json");
    });
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto url = parse_url("https://127.0.0.1:" + std::to_string(port) + "/end");
    {
        ScopedEnv file("SSL_CERT_FILE", std::nullopt), folder("SSL_CERT_DIR", std::nullopt);
        EXPECT_EQ(post_within(*url, "127.0.0.1", "{}", TLS_BUDGET), QuickPost::TlsFailed);
    }
    {
        ScopedEnv file("SSL_CERT_FILE", cert.cert.string());
        ScopedEnv folder("SSL_CERT_DIR", dir.path().string());
        EXPECT_EQ(post_within(*url, "127.0.0.1", "{}", TLS_BUDGET), QuickPost::Sent);
        // The certificate is for 127.0.0.1 and localhost, not for another name.
        auto other = parse_url("https://board.example:" + std::to_string(port) + "/end");
        EXPECT_EQ(post_within(*other, "127.0.0.1", "{}", TLS_BUDGET), QuickPost::TlsFailed);
    }
    for (int i = 0; i < 100 && hits == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server.stop();
    thread.join();
    EXPECT_EQ(hits, 1);
}
