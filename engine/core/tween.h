#pragma once
#include <functional>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/color.h"
#include "engine/core/node.h"
#include "engine/core/signal.h"

namespace engine {

/// The curve of a tweened value (Penner's equations).
enum class Trans { Linear, Sine, Quad, Cubic, Quart, Quint, Expo, Circ, Back, Elastic, Bounce };
/// Which end of the curve is eased.
enum class Ease { In, Out, InOut, OutIn };

/// Eases `t` in [0, 1]; 0 maps to 0 and 1 to 1 (Back and Elastic overshoot in between).
double ease(Trans trans, Ease ease, double t);

inline float lerp_value(float a, float b, double t) { return a + (b - a) * static_cast<float>(t); }
inline double lerp_value(double a, double b, double t) { return a + (b - a) * t; }
inline glm::vec2 lerp_value(glm::vec2 a, glm::vec2 b, double t) { return a + (b - a) * float(t); }
inline glm::vec3 lerp_value(glm::vec3 a, glm::vec3 b, double t) { return a + (b - a) * float(t); }
inline glm::vec4 lerp_value(glm::vec4 a, glm::vec4 b, double t) { return a + (b - a) * float(t); }
inline Color lerp_value(Color a, Color b, double t) { return a.lerp(b, static_cast<float>(t)); }

/// One piece of a tween's step.
class Tweener {
  public:
    virtual ~Tweener() = default;
    /// Called when its step begins.
    virtual void start() {
        elapsed_ = 0;
        finished_ = false;
    }
    /// Advances by `dt`; returns the part of `dt` it used (less than `dt` when it finished).
    virtual double step(double dt) = 0;
    bool finished() const { return finished_; }

  protected:
    double elapsed_ = 0;
    bool finished_ = false;
};

/// Moves a value from its start (read when the step begins, or given by `from`) to `to`.
template <class T>
class PropertyTweener : public Tweener {
  public:
    PropertyTweener(std::function<T()> get, std::function<void(T)> set, T to, double duration,
                    Trans trans, Ease ease)
        : get_(std::move(get)),
          set_(std::move(set)),
          to_(to),
          duration_(duration),
          trans_(trans),
          ease_(ease) {}

    PropertyTweener& set_trans(Trans t) {
        trans_ = t;
        return *this;
    }
    PropertyTweener& set_ease(Ease e) {
        ease_ = e;
        return *this;
    }
    PropertyTweener& set_delay(double d) {
        delay_ = d;
        return *this;
    }
    PropertyTweener& from(T v) {
        from_ = v;
        has_from_ = true;
        return *this;
    }

    void start() override {
        Tweener::start();
        if (!has_from_ && get_) from_ = get_();
    }
    double step(double dt) override {
        elapsed_ += dt;
        if (elapsed_ < delay_) return dt;
        double t = duration_ > 0 ? (elapsed_ - delay_) / duration_ : 1.0;
        if (t >= 1.0) {
            set_(to_);
            finished_ = true;
            return dt - (elapsed_ - delay_ - (duration_ > 0 ? duration_ : 0));
        }
        set_(lerp_value(from_, to_, ease(trans_, ease_, t)));
        return dt;
    }

  private:
    std::function<T()> get_;
    std::function<void(T)> set_;
    T from_{};
    T to_;
    double duration_;
    double delay_ = 0;
    bool has_from_ = false;
    Trans trans_;
    Ease ease_;
};

/// Waits for a time.
class IntervalTweener : public Tweener {
  public:
    explicit IntervalTweener(double duration) : duration_(duration) {}
    double step(double dt) override;

  private:
    double duration_;
};

/// Calls a function once (after an optional delay).
class CallbackTweener : public Tweener {
  public:
    explicit CallbackTweener(std::function<void()> fn) : fn_(std::move(fn)) {}
    CallbackTweener& set_delay(double d) {
        delay_ = d;
        return *this;
    }
    double step(double dt) override;

  private:
    std::function<void()> fn_;
    double delay_ = 0;
};

/// A sequence of steps, each a group of tweeners run together. Made by `Node::create_tween`
/// (bound to that node: it stops while the node cannot process and dies with it) or
/// `SceneTree::create_tween`. It starts on the next frame and is dropped when finished.
class Tween {
  public:
    enum class PauseMode { Bound, Stop, Process };

    Tween(SceneTree* tree, Node* bound);

    template <class T>
    PropertyTweener<T>& tween_property(std::function<T()> get, std::function<void(T)> set, T to,
                                       double duration) {
        return add(std::make_unique<PropertyTweener<T>>(std::move(get), std::move(set), to,
                                                        duration, trans_, ease_));
    }
    /// Tweens `*field` (which must live as long as the bound node).
    template <class T>
    PropertyTweener<T>& tween_field(T* field, T to, double duration) {
        return tween_property<T>([field] { return *field; }, [field](T v) { *field = v; }, to,
                                 duration);
    }
    template <class T>
    PropertyTweener<T>& tween_method(std::function<void(T)> set, T from, T to, double duration) {
        return tween_property<T>(nullptr, std::move(set), to, duration).from(from);
    }
    IntervalTweener& tween_interval(double seconds) {
        return add(std::make_unique<IntervalTweener>(seconds));
    }
    CallbackTweener& tween_callback(std::function<void()> fn) {
        return add(std::make_unique<CallbackTweener>(std::move(fn)));
    }

    /// Every following tweener runs together with the one before it.
    Tween& set_parallel(bool parallel = true) {
        parallel_all_ = parallel;
        return *this;
    }
    /// The next tweener runs together with the one before it.
    Tween& parallel() {
        parallel_next_ = true;
        return *this;
    }
    /// The next tweener starts a new step (after `set_parallel`).
    Tween& chain() {
        chain_next_ = true;
        return *this;
    }
    /// Plays the steps `loops` times; 0 loops forever.
    Tween& set_loops(int loops = 0) {
        loops_ = loops;
        return *this;
    }
    Tween& set_trans(Trans t) {
        trans_ = t;
        return *this;
    }
    Tween& set_ease(Ease e) {
        ease_ = e;
        return *this;
    }
    Tween& set_pause_mode(PauseMode m) {
        pause_mode_ = m;
        return *this;
    }
    Tween& set_process_physics(bool physics) {
        physics_ = physics;
        return *this;
    }
    Tween& set_speed_scale(double s) {
        speed_ = s;
        return *this;
    }

    void kill() { killed_ = true; }
    void pause() { paused_ = true; }
    void play() { paused_ = false; }
    /// Still has steps to play and was not killed.
    bool is_running() const { return !killed_ && !finished_ && !paused_; }
    bool is_valid() const { return !killed_ && !finished_; }
    bool processes_in_physics() const { return physics_; }
    /// Advances by `dt` whatever the pause; returns true while it has more to play.
    bool custom_step(double dt);

    Signal<> finished;

  private:
    friend class SceneTree;
    template <class W>
    W& add(std::unique_ptr<W> w) {
        W& ref = *w;
        bool join = !steps_.empty() && !chain_next_ && (parallel_all_ || parallel_next_);
        if (!join) steps_.emplace_back();
        steps_.back().push_back(std::move(w));
        parallel_next_ = chain_next_ = false;
        return ref;
    }
    /// The tree's step: honours the pause; returns false when the tween is over.
    bool tree_step(double dt);

    SceneTree* tree_;
    Ref<Node> bound_;
    bool has_bound_;
    std::vector<std::vector<std::unique_ptr<Tweener>>> steps_;
    size_t current_ = 0;
    bool step_started_ = false;
    int loops_ = 1;
    int loops_done_ = 0;
    Trans trans_ = Trans::Linear;
    Ease ease_ = Ease::InOut;
    PauseMode pause_mode_ = PauseMode::Bound;
    bool parallel_all_ = false, parallel_next_ = false, chain_next_ = false;
    bool physics_ = false;
    bool killed_ = false, finished_ = false, paused_ = false;
    double speed_ = 1.0;
};

}  // namespace engine
