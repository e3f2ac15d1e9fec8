#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/core/scene_tree.h"

namespace engine::net::detail {

/// One piece of network work: `work` runs on the worker thread; the node that handed it in
/// polls `done` from its frame callback and takes the result there, on the main thread.
struct Job {
    std::function<void(Job&)> work;

    /// Marks the job unwanted and cuts it short when it is running.
    void cancel();
    bool is_cancelled() const { return cancelled_; }
    bool is_done();
    void mark_done();
    /// While the work holds a connection: how to cut it short from another thread. Clear it
    /// (with null) before the connection goes; the call and the clearing never overlap.
    void set_abort(std::function<void()> abort);

  private:
    std::atomic<bool> cancelled_{false};
    std::mutex done_mutex_;
    bool done_ = false;
    std::mutex abort_mutex_;
    std::function<void()> abort_;
};

/// The tree's one network thread and its queue of jobs, run in order. Started on the first
/// job. A job that was cancelled but cannot be cut short (a name lookup that never answers)
/// is left to finish on a thread of its own: the next job starts a fresh thread with the rest
/// of the queue, so one stuck job never holds up the others. When the tree goes, queued jobs
/// are dropped and the running one is cut short or left behind, so quitting never waits.
class Worker : public TreeServer {
  public:
    explicit Worker(SceneTree&) {}
    ~Worker() override;
    static Worker& of(SceneTree& tree) { return tree.server<Worker>(); }

    void submit(std::shared_ptr<Job> job);

  private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::shared_ptr<Job>> queue;
        std::shared_ptr<Job> running;
        bool stopping = false;
        bool exited = false;
    };
    static void loop(std::shared_ptr<Shared> shared);
    bool start_thread();

    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::thread thread_;
};

/// Keeps a write to a connection the other side closed from killing the process.
void ignore_broken_pipes();

}  // namespace engine::net::detail
