/*
 * Shapes progress along easing curves and plays a tween's steps in order. The tree's step checks
 * the bound node and the pauses, then hands over to custom_step, which scales the time and gives
 * it to the tweeners of the current step. Each tweener reports how much it used, and what the
 * slowest leaves goes on to the next step in the same call, so a long frame loses no time between
 * steps.
 */
#include "engine/core/tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/scene_tree.h"

namespace engine {
namespace {

constexpr double PI = std::numbers::pi;

// The "in" half of each curve; the other eases are made from it.
double ease_in(Trans trans, double t) {
    switch (trans) {
        case Trans::Linear:
            return t;
        case Trans::Sine:
            return 1 - std::cos(t * PI / 2);
        case Trans::Quad:
            return t * t;
        case Trans::Cubic:
            return t * t * t;
        case Trans::Quart:
            return t * t * t * t;
        case Trans::Quint:
            return t * t * t * t * t;
        case Trans::Expo:
            // The curve ends at 0.999, not 1; ease returns the exact end value itself.
            return t <= 0 ? 0 : std::pow(2, 10 * (t - 1)) - 0.001;
        case Trans::Circ:
            return 1 - std::sqrt(std::max(0.0, 1 - t * t));
        case Trans::Back: {
            constexpr double s = 1.70158;
            return t * t * ((s + 1) * t - s);
        }
        case Trans::Elastic: {
            if (t <= 0 || t >= 1) return t;
            double p = 0.3, s = p / 4, u = t - 1;
            return -(std::pow(2, 10 * u) * std::sin((u - s) * (2 * PI) / p));
        }
        case Trans::Bounce: {
            // Bounce is defined on its "out" half.
            double u = 1 - t;
            double out;
            // At t = 0.5, u is 0.5 and lands in the second arc: u becomes about -0.045, out 0.7656
            // and the result 0.2344.
            if (u < 1 / 2.75)
                out = 7.5625 * u * u;
            else if (u < 2 / 2.75) {
                u -= 1.5 / 2.75;
                out = 7.5625 * u * u + 0.75;
            } else if (u < 2.5 / 2.75) {
                u -= 2.25 / 2.75;
                out = 7.5625 * u * u + 0.9375;
            } else {
                u -= 2.625 / 2.75;
                out = 7.5625 * u * u + 0.984375;
            }
            return 1 - out;
        }
    }
    return t;
}

double ease_out(Trans trans, double t) { return 1 - ease_in(trans, 1 - t); }

}  // namespace

double ease(Trans trans, Ease e, double t) {
    t = std::clamp(t, 0.0, 1.0);
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (e) {
        case Ease::In:
            return ease_in(trans, t);
        case Ease::Out:
            return ease_out(trans, t);
        case Ease::InOut:
            // Each half runs a full curve at half height: Quad gives 0.125 at t = 0.25 and 0.875
            // at t = 0.75.
            return t < 0.5 ? ease_in(trans, 2 * t) / 2 : 0.5 + ease_out(trans, 2 * t - 1) / 2;
        case Ease::OutIn:
            return t < 0.5 ? ease_out(trans, 2 * t) / 2 : 0.5 + ease_in(trans, 2 * t - 1) / 2;
    }
    return t;
}

double IntervalTweener::step(double dt) {
    elapsed_ += dt;
    if (elapsed_ >= duration_) {
        finished_ = true;
        // Only the time up to the end counts as used: 0.95 s elapsed of 1 s plus a dt of 0.1
        // returns 0.05. A negative duration counts as zero.
        return dt - (elapsed_ - std::max(0.0, duration_));
    }
    return dt;
}

// With no delay it uses none of dt, so the following step begins with the full time.
double CallbackTweener::step(double dt) {
    elapsed_ += dt;
    if (elapsed_ < delay_) return dt;
    finished_ = true;
    if (fn_) fn_();
    return dt - (elapsed_ - delay_);
}

// has_bound_ remembers that a node was given, so an empty bound_ later means the node was freed,
// not that there was none.
Tween::Tween(SceneTree* tree, Node* bound) : tree_(tree), bound_(bound), has_bound_(bound) {}

bool Tween::custom_step(double dt) {
    if (killed_ || finished_) return false;
    if (has_bound_ && !bound_) {
        killed_ = true;
        return false;
    }
    double remaining = dt * speed_;
    int empty_loops = 0;
    while (true) {
        if (current_ >= steps_.size()) {
            ++loops_done_;
            bool again = (loops_ == 0 || loops_done_ < loops_) && !steps_.empty();
            // A loop that takes no time would spin forever.
            if (again && remaining == dt * speed_ && ++empty_loops > 1) again = false;
            if (!again) {
                finished_ = true;
                finished.emit();
                return false;
            }
            current_ = 0;
            step_started_ = false;
        }
        auto& step = steps_[current_];
        if (!step_started_) {
            for (auto& t : step) t->start();
            step_started_ = true;
        }
        double used_max = 0;
        bool all_done = true;
        for (auto& t : step) {
            if (t->finished()) continue;
            used_max = std::max(used_max, t->step(remaining));
            // A setter or callback may have killed the tween during its step.
            if (killed_) return false;
            if (!t->finished()) all_done = false;
        }
        if (!all_done) return true;
        // A step lasts as long as its slowest tweener: if two use 0.02 and 0.05 of 0.1, 0.05 is
        // left.
        remaining = std::max(0.0, remaining - used_max);
        // Next step; zero-time ones (callbacks) run at once, timed ones start with what is left.
        ++current_;
        step_started_ = false;
    }
}

bool Tween::tree_step(double dt) {
    if (killed_ || finished_) return false;
    // Must come before the pause check, which calls into the bound node.
    if (has_bound_ && !bound_) {
        killed_ = true;
        return false;
    }
    if (paused_) return true;
    bool can = true;
    switch (pause_mode_) {
        case PauseMode::Bound:
            can = has_bound_ ? bound_->can_process() : !tree_->paused();
            break;
        case PauseMode::Stop:
            can = !tree_->paused();
            break;
        case PauseMode::Process:
            can = true;
            break;
    }
    if (!can) return true;
    return custom_step(dt);
}

}  // namespace engine
