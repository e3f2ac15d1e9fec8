/*
 * Counts a timer down, marking it fired before signal callbacks and then waiting coroutines run.
 */
#include "engine/core/timer.h"

namespace engine {

bool Timer::advance(double dt) {
    if (fired_ || cancelled_) return false;
    time_left_ -= dt;
    if (time_left_ > 1e-9) return false;
    time_left_ = 0;
    fired_ = true;
    timeout.emit();
    waiters_.resume_all();
    return true;
}

}  // namespace engine
