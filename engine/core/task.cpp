/*
 * Rethrows a stored exception inside its own try block, since an exception_ptr shows its type only
 * when caught, and logs the message when there is one.
 */
#include "engine/core/task.h"

#include <string>

#include "engine/core/console.h"

namespace engine::detail {

void report_lost_task_error(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        console::log(console::Level::Error, "Task", std::string("a coroutine failed: ") + e.what());
    } catch (...) {
        console::log(console::Level::Error, "Task", "a coroutine failed");
    }
}

}  // namespace engine::detail
