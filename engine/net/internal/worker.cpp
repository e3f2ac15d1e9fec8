/*
 * Runs queued jobs one after another on a background thread and abandons that thread when its job
 * will not stop. Queue, flags and running job sit in a Shared that the thread co-owns, so a
 * detached thread still has valid state after the Worker is gone or has switched to a new Shared.
 */
#include "engine/net/internal/worker.h"

#include <chrono>
#include <csignal>

#include "engine/core/console.h"

namespace engine::net::detail {

namespace {

/// How long the tree's end waits for the running job to stop before leaving it behind.
constexpr auto SHUTDOWN_GRACE = std::chrono::milliseconds(100);

}  // namespace

void Job::cancel() {
    // Set before taking the lock: if no abort is installed yet, the later set_abort() sees the
    // flag and fires it.
    cancelled_ = true;
    std::lock_guard lock(abort_mutex_);
    if (abort_) abort_();
}

bool Job::is_done() {
    std::lock_guard lock(done_mutex_);
    return done_;
}

void Job::mark_done() {
    std::lock_guard lock(done_mutex_);
    done_ = true;
}

void Job::set_abort(std::function<void()> abort) {
    std::lock_guard lock(abort_mutex_);
    abort_ = std::move(abort);
    // A cancel that came before the connection existed cuts it at once.
    if (abort_ && cancelled_) abort_();
}

void ignore_broken_pipes() {
    static const bool once = [] {
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)once;
}

Worker::~Worker() {
    if (!thread_.joinable()) return;
    std::shared_ptr<Job> running;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        shared_->queue.clear();
        // Copied out so that cancel(), which may run the job's abort, is called without holding
        // the queue's mutex.
        running = shared_->running;
    }
    shared_->wake.notify_all();
    if (running) running->cancel();
    std::unique_lock lock(shared_->mutex);
    if (shared_->wake.wait_for(lock, SHUTDOWN_GRACE, [&] { return shared_->exited; })) {
        lock.unlock();
        thread_.join();
    } else {
        lock.unlock();
        thread_.detach();
    }
}

bool Worker::start_thread() {
    ignore_broken_pipes();
    try {
        thread_ = std::thread(loop, shared_);
        return true;
    } catch (const std::exception& e) {
        console::log(console::Level::Error, "Net",
                     std::string("could not start the network thread: ") + e.what());
        return false;
    }
}

void Worker::submit(std::shared_ptr<Job> job) {
    if (!job) return;
    // A thread stuck in a job nobody wants any more is left to it; the queue moves on.
    if (thread_.joinable()) {
        // Keeps the old Shared, and the mutex locked on the next line, alive after shared_ is
        // replaced.
        std::shared_ptr<Shared> old = shared_;
        std::lock_guard lock(old->mutex);
        if (old->running && old->running->is_cancelled()) {
            auto fresh = std::make_shared<Shared>();
            // With A stuck and cancelled and B and C waiting, the fresh queue takes B and C, and
            // the new job is appended behind them.
            fresh->queue = std::move(old->queue);
            old->queue.clear();
            old->stopping = true;
            old->wake.notify_all();
            thread_.detach();
            shared_ = std::move(fresh);
        }
    }
    if (!thread_.joinable() && !start_thread()) {
        // Marked done without having run, so the polling node finishes with its default result
        // instead of waiting.
        job->mark_done();
        return;
    }
    {
        std::lock_guard lock(shared_->mutex);
        shared_->queue.push_back(std::move(job));
    }
    shared_->wake.notify_all();
}

void Worker::loop(std::shared_ptr<Shared> shared) {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(shared->mutex);
            shared->wake.wait(lock, [&] { return shared->stopping || !shared->queue.empty(); });
            // Tested before the queue is touched, so stopping wins over jobs still waiting.
            if (shared->stopping) break;
            job = std::move(shared->queue.front());
            shared->queue.pop_front();
            shared->running = job;
        }
        if (!job->is_cancelled() && job->work) {
            try {
                job->work(*job);
            } catch (...) {
                // A failed job reports itself through its result; nothing escapes the thread.
            }
        }
        job->set_abort(nullptr);
        // Must follow the work: once this is set, the main thread may take the result.
        job->mark_done();
        std::lock_guard lock(shared->mutex);
        shared->running.reset();
    }
    std::lock_guard lock(shared->mutex);
    shared->exited = true;
    shared->wake.notify_all();
}

}  // namespace engine::net::detail
