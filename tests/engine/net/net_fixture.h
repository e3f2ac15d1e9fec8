#pragma once
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "engine/core/scene_tree.h"

/// A tree of the test's own, stepped in real time while the network thread works.
struct NetFixture : ::testing::Test {
    std::unique_ptr<engine::SceneTree> tree = std::make_unique<engine::SceneTree>();
    /// The longest frame seen by `pump_until` (ms).
    double worst_frame_ms = 0.0;

    /// Steps frames (about 2 ms apart) until `done` or `seconds` of wall time passed.
    template <class F>
    bool pump_until(F done, double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            auto t0 = std::chrono::steady_clock::now();
            tree->step();
            double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count();
            worst_frame_ms = std::max(worst_frame_ms, ms);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
};

/// A port on 127.0.0.1 that takes connections (the system completes them) and never answers:
/// a server that hangs.
struct SilentPort {
    int fd = -1;
    int port = 0;
    SilentPort() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd, 16) != 0) return;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~SilentPort() {
        if (fd >= 0) close(fd);
    }
    std::string url(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
};

/// A port on 127.0.0.1 where nothing listens (taken from the system, then let go).
inline int closed_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), len);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}
