#pragma once
#include <memory>

#include "engine/core/signal.h"
#include "engine/core/wait.h"

namespace engine {

/// A one-shot countdown made by `SceneTree::create_timer`. It fires `timeout` once and resumes
/// the coroutines awaiting it (`co_await timer`).
class Timer {
  public:
    Timer(double seconds, bool process_always, bool process_in_physics)
        : time_left_(seconds), process_always_(process_always), physics_(process_in_physics) {}

    double time_left() const { return time_left_; }
    bool fired() const { return fired_; }
    /// Whether it keeps counting while the tree is paused.
    bool process_always() const { return process_always_; }
    /// Whether it counts physics frames (60 Hz) rather than drawn frames.
    bool process_in_physics() const { return physics_; }
    /// Stops it without firing.
    void cancel() { cancelled_ = true; }

    Signal<> timeout;

    WaitOn operator co_await() { return WaitOn(&waiters_, fired_); }

  private:
    friend class SceneTree;
    /// Counts down; returns true when it fired now.
    bool advance(double dt);

    double time_left_;
    bool process_always_;
    bool physics_;
    bool fired_ = false;
    bool cancelled_ = false;
    WaitList waiters_;
};

/// `co_await std::shared_ptr<Timer>` waits for the timer.
inline WaitOn operator co_await(const std::shared_ptr<Timer>& t) { return t->operator co_await(); }

}  // namespace engine
