#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/net/http_request.h"
#include "engine/net/loopback_server.h"
#include "engine/net/net_fixture.h"
#include "engine/net/tls_fixture.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

using engine::net::HostLookup;
using engine::net::HttpReply;
using engine::net::HttpRequest;
using engine::net::LoopbackServer;
using engine::net::SendError;
using engine::net::Transport;

namespace {

struct HttpRequestTest : NetFixture {
    HttpRequest* request = nullptr;
    std::optional<HttpReply> reply;
    std::thread::id reply_thread;

    void SetUp() override { request = tree->root()->make_child<HttpRequest>("Request", 5.0); }

    SendError post(const std::string& url, std::string body = "{\"a\":1}") {
        return request->post_json(url, std::move(body), [this](const HttpReply& r) {
            reply = r;
            reply_thread = std::this_thread::get_id();
        });
    }
    bool wait_reply(double seconds = 5.0) {
        return pump_until([&] { return reply.has_value(); }, seconds);
    }
};

/// An HTTPS server with the test's self-signed certificate, on 127.0.0.1.
struct TlsServer {
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
    explicit TlsServer(const SelfSignedCert& cert) {
        server = std::make_unique<httplib::SSLServer>(cert.cert.c_str(), cert.key.c_str());
        server->Post(".*", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{\"ok\":true}", "application/json");
        });
        port = server->bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server->listen_after_bind(); });
        while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TlsServer() {
        server->stop();
        thread.join();
    }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(port) + "/api"; }
};

}  // namespace

TEST_F(HttpRequestTest, PostsAndHandsTheReplyBackOnTheMainThread) {
    LoopbackServer server;
    ASSERT_GT(server.start({200, "{\"ok\":true,\"session_id\":\"s1\"}"}), 0);
    ASSERT_EQ(post(server.base_url() + "/api/v1/session/start", "{\"player_id\":\"ab\"}"),
              SendError::None);
    EXPECT_TRUE(request->busy());
    EXPECT_FALSE(reply) << "the reply never comes back inside the call";
    ASSERT_TRUE(wait_reply());
    EXPECT_EQ(reply_thread, std::this_thread::get_id());
    EXPECT_EQ(reply->result, Transport::Ok);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, "{\"ok\":true,\"session_id\":\"s1\"}");
    EXPECT_FALSE(request->busy());
    ASSERT_EQ(server.request_count(), 1u);
    EXPECT_EQ(server.requests()[0].method, "POST");
    EXPECT_EQ(server.requests()[0].path, "/api/v1/session/start");
    EXPECT_EQ(server.requests()[0].body, "{\"player_id\":\"ab\"}");
}

TEST_F(HttpRequestTest, RefusesASecondRequestABadAddressAndANodeOutsideTheTree) {
    SilentPort silent;
    ASSERT_EQ(post(silent.url("/a")), SendError::None);
    EXPECT_EQ(post(silent.url("/b")), SendError::Busy);
    request->cancel();
    EXPECT_EQ(post("ftp://127.0.0.1/x"), SendError::BadUrl);
    EXPECT_EQ(post("https://user:pw@example.org/x"), SendError::BadUrl);
    HttpRequest loose;
    EXPECT_EQ(loose.post_json(silent.url(), "{}", {}), SendError::NotInTree);
}

TEST_F(HttpRequestTest, ANonSuccessStatusAndARefusedConnectionComeBackAsSuch) {
    LoopbackServer server;
    ASSERT_GT(server.start({404, "{\"ok\":false}"}), 0);
    post(server.base_url() + "/x");
    ASSERT_TRUE(wait_reply());
    EXPECT_EQ(reply->result, Transport::Ok);
    EXPECT_EQ(reply->status, 404);

    reply.reset();
    post("http://127.0.0.1:" + std::to_string(closed_port()) + "/x");
    ASSERT_TRUE(wait_reply());
    EXPECT_FALSE(reply->transport_ok());
    EXPECT_EQ(reply->status, 0);
}

TEST_F(HttpRequestTest, AServerThatNeverAnswersHoldsUpNoFrameAndTimesOut) {
    SilentPort silent;
    request->timeout_seconds = 0.4;
    post(silent.url("/x"));
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(wait_reply(5.0));
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_FALSE(reply->transport_ok());
    EXPECT_LT(took, 2.0);
    EXPECT_LT(worst_frame_ms, 50.0);
}

TEST_F(HttpRequestTest, CancellingOrLeavingTheTreeDropsTheFollowUpAndQuitsAtOnce) {
    SilentPort silent;
    post(silent.url("/x"));
    pump_until([] { return false; }, 0.1);
    request->cancel();
    EXPECT_FALSE(request->busy());
    post(silent.url("/y"));
    pump_until([] { return false; }, 0.1);
    tree->root()->remove_child(request).reset();  // leaves the tree while the request hangs
    request = nullptr;
    pump_until([] { return false; }, 0.1);
    EXPECT_FALSE(reply);
    auto t0 = std::chrono::steady_clock::now();
    tree.reset();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 0.4);
}

TEST_F(HttpRequestTest, AHugeReplyIsCutShort) {
    LoopbackServer server;
    ASSERT_GT(server.start({200, std::string(HttpRequest::MAX_REPLY_BYTES + 10, 'x')}), 0);
    post(server.base_url() + "/x");
    ASSERT_TRUE(wait_reply());
    EXPECT_EQ(reply->result, Transport::Cancelled);
}

TEST_F(HttpRequestTest, HttpsChecksTheCertificateAgainstTheSystemStore) {
    TempDir dir;
    SelfSignedCert cert;
    ASSERT_TRUE(cert.write(dir.path()));
    TlsServer server(cert);
    ASSERT_GT(server.port, 0);
    {
        // The system's store does not trust a self-signed server: an error, no plain fallback.
        ScopedEnv file("SSL_CERT_FILE", std::nullopt), folder("SSL_CERT_DIR", std::nullopt);
        post(server.url());
        ASSERT_TRUE(wait_reply());
        EXPECT_EQ(reply->result, Transport::TlsVerification);
    }
    {
        ScopedEnv file("SSL_CERT_FILE", cert.cert.string());
        ScopedEnv folder("SSL_CERT_DIR", dir.path().string());
        reply.reset();
        post(server.url());
        ASSERT_TRUE(wait_reply());
        EXPECT_EQ(reply->result, Transport::Ok);
        EXPECT_EQ(reply->status, 200);
    }
}

TEST_F(HttpRequestTest, TheServerSurvivesClientsThatHangUpFirst) {
    LoopbackServer server;
    ASSERT_GT(server.start(), 0);
    for (int i = 0; i < 5; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(server.port()));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        const std::string req = "POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}";
        ASSERT_EQ(send(fd, req.data(), req.size(), 0), static_cast<ssize_t>(req.size()));
        linger hard{1, 0};  // the close resets the connection under the server's reply
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        close(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    post(server.base_url() + "/after");
    ASSERT_TRUE(wait_reply());
    EXPECT_EQ(reply->status, 200);
}

TEST_F(NetFixture, HostLookupAnswersOnTheMainThreadThroughAReplaceableResolver) {
    auto* lookup = tree->root()->make_child<HostLookup>();
    std::optional<std::string> address;
    ASSERT_TRUE(lookup->lookup("localhost", [&](const std::string& a) { address = a; }));
    EXPECT_FALSE(lookup->lookup("localhost", {})) << "one at a time";
    ASSERT_TRUE(pump_until([&] { return address.has_value(); }, 5.0));
    EXPECT_FALSE(address->empty());

    HostLookup::set_resolver([](const std::string& host) {
        return host == "board.example" ? std::string("10.1.2.3") : std::string();
    });
    address.reset();
    lookup->lookup("board.example", [&](const std::string& a) { address = a; });
    ASSERT_TRUE(pump_until([&] { return address.has_value(); }, 5.0));
    EXPECT_EQ(*address, "10.1.2.3");
    HostLookup::set_resolver({});
}

TEST_F(NetFixture, ALookupThatNeverAnswersDoesNotHoldUpQuitting) {
    std::atomic<bool> release{false};
    HostLookup::set_resolver([&](const std::string&) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return std::string();
    });
    auto* lookup = tree->root()->make_child<HostLookup>();
    lookup->lookup("board.example", {});
    pump_until([] { return false; }, 0.05);
    auto t0 = std::chrono::steady_clock::now();
    tree.reset();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 0.4);
    release = true;  // the thread left behind finishes on its own
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    HostLookup::set_resolver({});
}

TEST_F(HttpRequestTest, AStuckJobThatWasCancelledHoldsUpNoLaterRequest) {
    std::atomic<bool> release{false};
    HostLookup::set_resolver([&](const std::string&) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return std::string();
    });
    auto* lookup = tree->root()->make_child<HostLookup>();
    lookup->lookup("board.example", {});
    pump_until([] { return false; }, 0.05);
    lookup->cancel();  // the lookup cannot be cut short: its thread is left to it
    LoopbackServer server;
    ASSERT_GT(server.start(), 0);
    post(server.base_url() + "/after");
    EXPECT_TRUE(wait_reply(2.0));
    EXPECT_EQ(reply->status, 200);
    release = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    HostLookup::set_resolver({});
}
