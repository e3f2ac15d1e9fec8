#pragma once
#include <cstdint>
#include <deque>

#include "engine/core/scene_tree.h"

namespace engine {

/// Counts drawn frames over the last second of real time, paused or not: the frames per
/// second the engine measures. It counts from its first use (`tree.server<FrameRateMeter>()`).
class FrameRateMeter : public TreeServer {
  public:
    explicit FrameRateMeter(SceneTree&) {}

    void pre_frame(double) override;
    int frames_last_second();

  private:
    static constexpr uint64_t SECOND_USEC = 1'000'000;
    void drop_older_than(uint64_t now);
    std::deque<uint64_t> stamps_;
};

}  // namespace engine
