#include "engine/app/physics_clock.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// How far ahead of real time a step may run (fraction of a step), so that frames a little
// shorter than a step still get one.
constexpr double JITTER = 0.25;
}  // namespace

PhysicsClock::PhysicsClock(double step, int max_steps)
    : step_(step > 0.0 ? step : 1.0 / 60.0), max_steps_(std::max(1, max_steps)) {}

int PhysicsClock::advance(double elapsed) {
    if (!(elapsed > 0.0)) elapsed = 0.0;  // also catches NaN
    pending_ += elapsed;
    double due = std::floor((pending_ + step_ * JITTER) / step_);
    if (due > max_steps_) {
        pending_ = 0.0;
        return max_steps_;
    }
    int steps = static_cast<int>(due);
    pending_ -= steps * step_;
    return steps;
}

}  // namespace engine
