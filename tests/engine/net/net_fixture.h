#pragma once
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "engine/core/scene_tree.h"
#include "support/net_ports.h"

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
