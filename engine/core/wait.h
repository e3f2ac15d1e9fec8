#pragma once
#include <coroutine>
#include <memory>
#include <vector>

namespace engine {

/// One suspended coroutine waiting on a WaitList. It lives in the coroutine's frame, so a
/// destroyed coroutine is never resumed: the list only keeps a weak reference.
struct Waiter {
    std::coroutine_handle<> handle;
};

/// Coroutines waiting for one moment (a timer's end, the next frame, ...).
class WaitList {
  public:
    void add(const std::shared_ptr<Waiter>& w) { waiters_.push_back(w); }
    bool empty() const { return waiters_.empty(); }
    /// Resumes every waiter still alive; waits added meanwhile stay for the next call.
    void resume_all() {
        auto now = std::move(waiters_);
        waiters_.clear();
        for (auto& weak : now) {
            std::coroutine_handle<> h;
            if (auto w = weak.lock()) h = w->handle;
            if (h) h.resume();
        }
    }

  private:
    std::vector<std::weak_ptr<Waiter>> waiters_;
};

/// `co_await WaitOn{list}` suspends until the list resumes its waiters.
struct WaitOn {
    explicit WaitOn(WaitList* list, bool ready = false) : list(list), ready(ready) {}

    WaitList* list = nullptr;
    bool ready = false;
    std::shared_ptr<Waiter> waiter;

    bool await_ready() const noexcept { return ready || !list; }
    void await_suspend(std::coroutine_handle<> h) {
        waiter = std::make_shared<Waiter>(Waiter{h});
        list->add(waiter);
    }
    void await_resume() noexcept {}
};

}  // namespace engine
