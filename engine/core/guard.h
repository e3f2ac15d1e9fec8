#pragma once
#include <exception>
#include <string>

#include "engine/core/console.h"
#include "engine/core/node.h"

namespace engine {

/// Runs a node's hook; an exception is reported with the node's path and goes no further, so
/// one broken node never stops a frame.
template <class F>
void guarded(const Node* node, const char* hook, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        console::log(console::Level::Error, "Tree",
                     std::string(hook) + " of " + node->path() + " failed: " + e.what());
    } catch (...) {
        console::log(console::Level::Error, "Tree",
                     std::string(hook) + " of " + node->path() + " failed");
    }
}

}  // namespace engine
