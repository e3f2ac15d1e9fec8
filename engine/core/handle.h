#pragma once
#include <memory>

namespace engine {

class Node;

/// The shared slot a node points at itself through; it is cleared when the node dies, so weak
/// handles and signal connections can tell a live node from a freed one.
struct NodeHandle {
    Node* node = nullptr;
};

/// The handle of a node (never null for a live node).
std::shared_ptr<NodeHandle> handle_of(const Node* node);

}  // namespace engine
