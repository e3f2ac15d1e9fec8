#pragma once
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

/// A coroutine that starts at once and runs until its first wait. Await it from another
/// coroutine (`co_await child()`), or hand it to a node with `Node::run`, which destroys it
/// safely when the node is freed. Destroying a waiting Task destroys its frame and cancels its
/// wait. An exception escaping the coroutine is rethrown to whoever awaits it, and logged when
/// nobody does.
template <class T = void>
class [[nodiscard]] Task;

namespace detail {

struct PromiseBase {
    std::coroutine_handle<> continuation;
    std::exception_ptr error;
    bool error_seen = false;

    std::suspend_never initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            auto next = h.promise().continuation;
            return next ? next : std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }
    void rethrow_if_failed() {
        if (error) {
            error_seen = true;
            std::rethrow_exception(error);
        }
    }
};

/// Logs an exception that no awaiting coroutine observed.
void report_lost_task_error(const std::exception_ptr& error);

template <class Promise>
class TaskBase {
  public:
    TaskBase() = default;
    explicit TaskBase(std::coroutine_handle<Promise> h) : h_(h) {}
    TaskBase(TaskBase&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    TaskBase& operator=(TaskBase&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~TaskBase() { reset(); }

    /// True when the coroutine has returned (or there is none).
    bool done() const { return !h_ || h_.done(); }
    bool valid() const { return static_cast<bool>(h_); }
    /// Destroys the coroutine frame, cancelling whatever it waits for.
    void reset() {
        if (!h_) return;
        auto& p = h_.promise();
        if (p.error && !p.error_seen) report_lost_task_error(p.error);
        h_.destroy();
        h_ = {};
    }

    bool await_ready() const noexcept { return done(); }
    void await_suspend(std::coroutine_handle<> awaiting) noexcept {
        h_.promise().continuation = awaiting;
    }

  protected:
    std::coroutine_handle<Promise> h_;
};

}  // namespace detail

namespace detail {
template <class T>
struct Promise : PromiseBase {
    std::optional<T> value;
    Task<T> get_return_object();
    template <class U>
    void return_value(U&& v) {
        value.emplace(std::forward<U>(v));
    }
};
template <>
struct Promise<void> : PromiseBase {
    Task<void> get_return_object();
    void return_void() noexcept {}
};
}  // namespace detail

template <class T>
class [[nodiscard]] Task : public detail::TaskBase<detail::Promise<T>> {
  public:
    using promise_type = detail::Promise<T>;
    using detail::TaskBase<promise_type>::TaskBase;

    /// The returned value (after `done()`); rethrows what the coroutine threw.
    T await_resume() {
        if (!this->h_) {
            if constexpr (std::is_void_v<T>)
                return;
            else
                return T{};
        }
        auto& p = this->h_.promise();
        p.rethrow_if_failed();
        if constexpr (!std::is_void_v<T>) return p.value ? std::move(*p.value) : T{};
    }
};

namespace detail {
template <class T>
Task<T> Promise<T>::get_return_object() {
    return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}
inline Task<void> Promise<void>::get_return_object() {
    return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}
}  // namespace detail

}  // namespace engine
