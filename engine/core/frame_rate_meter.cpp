/*
 * Measures the frame rate by keeping a time stamp per frame and counting those less than a second
 * old.
 */
#include "engine/core/frame_rate_meter.h"

#include <chrono>

namespace engine {

namespace {

uint64_t now_usec() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

void FrameRateMeter::pre_frame(double) {
    uint64_t now = now_usec();
    stamps_.push_back(now);
    // Trimming here too keeps the queue short when nobody asks for the count.
    drop_older_than(now);
}

int FrameRateMeter::frames_last_second() {
    drop_older_than(now_usec());
    return static_cast<int>(stamps_.size());
}

// Stamps are added in time order, so the oldest is in front and the loop can stop at the first
// recent one.
void FrameRateMeter::drop_older_than(uint64_t now) {
    while (!stamps_.empty() && now - stamps_.front() >= SECOND_USEC) stamps_.pop_front();
}

}  // namespace engine
