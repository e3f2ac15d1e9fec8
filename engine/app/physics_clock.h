#pragma once

namespace engine {

/// Turns the real time between drawn frames into a number of fixed physics steps. Frame times
/// that wobble around one step still give one step each (the surplus or shortfall carries
/// over), and a frame slower than `max_steps` steps drops the backlog instead of trying to
/// catch up, so a slow frame never makes the next one slower.
class PhysicsClock {
  public:
    /// `step`: seconds of one physics step; `max_steps`: most steps run for one frame.
    explicit PhysicsClock(double step = 1.0 / 60.0, int max_steps = 4);

    /// Adds `elapsed` seconds of real time; returns how many physics steps to run now.
    int advance(double elapsed);

    double step() const { return step_; }
    int max_steps() const { return max_steps_; }

  private:
    double step_;
    int max_steps_;
    double pending_ = 0.0;  ///< real time not yet stepped (s); slightly negative when ahead
};

}  // namespace engine
