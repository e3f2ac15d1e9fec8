/*
 * Checks when coroutine tasks start, resume and die. A task runs at once up to its first wait,
 * then goes on only when the tree is stepped or the matching frame call is made. Logs and flags
 * outside the coroutine show how far it got, even after it has been destroyed.
 */
#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"

using namespace engine;

namespace {

// The tag is taken by value so that it lives in the coroutine's frame and is still valid after the
// wait.
Task<> wait_seconds(SceneTree& tree, double s, std::vector<std::string>* log, std::string tag) {
    log->push_back(tag + " start");
    co_await tree.create_timer(s, true, true);
    log->push_back(tag + " end");
}

Task<int> answer(SceneTree& tree) {
    co_await tree.next_physics_frame();
    co_return 42;
}

// Passes three waits in turn: a physics frame inside the awaited task, a process frame, then a
// drawn frame.
Task<> outer(SceneTree& tree, int* out, bool* done) {
    *out = co_await answer(tree);
    co_await tree.next_frame();
    co_await tree.frame_drawn();
    *done = true;
}

}  // namespace

TEST(Tasks, StartAtOnceAndResumeAfterTheirWait) {
    SceneTree tree;
    std::vector<std::string> log;
    Node* owner = tree.root()->make_child<Node>();
    owner->run(wait_seconds(tree, 0.1, &log, "a"));
    EXPECT_EQ(log, (std::vector<std::string>{"a start"}));
    // Five steps make 5/60 s, about 0.083, short of 0.1. The sixth reaches it.
    tree.step(5);
    EXPECT_EQ(log.size(), 1u);
    tree.step(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a start", "a end"}));
}

TEST(Tasks, AwaitAnotherTaskAndFrames) {
    SceneTree tree;
    int value = 0;
    bool done = false;
    Task<> t = outer(tree, &value, &done);
    EXPECT_FALSE(t.done());
    tree.physics_frame(1.0 / 60);
    EXPECT_EQ(value, 42);
    EXPECT_FALSE(done);
    tree.process_frame(1.0 / 60);
    EXPECT_FALSE(done);
    tree.frame_was_drawn();
    EXPECT_TRUE(done);
    EXPECT_TRUE(t.done());
}

TEST(Tasks, FreedOwnerDestroysTheWaitingCoroutine) {
    SceneTree tree;
    std::vector<std::string> log;
    Node* owner = tree.root()->make_child<Node>();
    owner->run(wait_seconds(tree, 0.2, &log, "b"));
    owner->queue_free();
    // Half a second of steps, well past the 0.2 s wait, so a surviving coroutine would have logged
    // its end.
    tree.step(30);
    EXPECT_EQ(log, (std::vector<std::string>{"b start"}));
}

TEST(Tasks, DestroyingAnOuterTaskDestroysTheInnerOne) {
    SceneTree tree;
    std::vector<std::string> log;
    auto chain = [](SceneTree& tree, std::vector<std::string>* log) -> Task<> {
        co_await wait_seconds(tree, 0.1, log, "inner");
        log->push_back("outer end");
    };
    {
        // The block destroys the task after 2/60 s, while the inner one is still waiting.
        Task<> t = chain(tree, &log);
        tree.step(2);
    }
    tree.step(20);
    EXPECT_EQ(log, (std::vector<std::string>{"inner start"}));
}

TEST(Tasks, ExceptionsReachTheAwaiter) {
    SceneTree tree;
    auto failing = [](SceneTree& tree) -> Task<> {
        co_await tree.next_frame();
        throw std::runtime_error("bad");
    };
    bool caught = false;
    // Captures live in the lambda object, not in the coroutine's frame, so the lambda must outlive
    // the task.
    auto catcher = [&](SceneTree& tree) -> Task<> {
        try {
            co_await failing(tree);
        } catch (const std::runtime_error&) {
            caught = true;
        }
    };
    Task<> t = catcher(tree);
    tree.step();
    EXPECT_TRUE(caught);
    EXPECT_TRUE(t.done());
}

TEST(Tasks, TaskThatNeverWaitsIsDoneAtOnce) {
    auto quick = []() -> Task<int> { co_return 7; };
    Task<int> t = quick();
    EXPECT_TRUE(t.done());
}
