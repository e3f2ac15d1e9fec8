/*
 * Keeps one process-wide assert handler behind a mutex and sends failed checks to it. With none
 * installed, the failure is logged as an error and the process aborts.
 */
#include "engine/core/assert.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "engine/core/console.h"

namespace engine {
namespace {

std::mutex& handler_lock() {
    static std::mutex m;
    return m;
}

AssertHandler& handler() {
    static AssertHandler h;
    return h;
}

}  // namespace

AssertHandler set_assert_handler(AssertHandler h) {
    std::lock_guard guard(handler_lock());
    AssertHandler before = std::move(handler());
    handler() = std::move(h);
    return before;
}

void assert_failed(std::string_view condition, std::string_view message, std::string_view file,
                   int line) {
    // The handler is copied under the lock and called after its release, so it may itself install
    // another handler without deadlock.
    AssertHandler h;
    {
        std::lock_guard guard(handler_lock());
        h = handler();
    }
    if (h) {
        h(condition, message, file, line);
        return;
    }
    console::log(console::Level::Error, "Engine",
                 std::string(message) + " (" + std::string(condition) + ") at " +
                     std::string(file) + ":" + std::to_string(line));
    std::abort();
}

}  // namespace engine
