/*
 * Registers a layer with its tree's `UiServer` while it is in the tree, and tells the server when
 * its order changes or it gets hidden.
 */
#include "engine/ui/canvas_layer.h"

#include <utility>

#include "engine/core/scene_tree.h"
#include "engine/ui/ui_server.h"

namespace engine {

CanvasLayer::CanvasLayer(std::string name, int layer) : Node(std::move(name)), layer_(layer) {
    tree_entered.connect([this] {
        server_ = &UiServer::of(*tree());
        server_->add_node(this);
    });
    tree_exiting.connect([this] {
        if (server_) server_->remove_node(this);
        server_ = nullptr;
    });
}

CanvasLayer::~CanvasLayer() {
    // Still set if the layer is destroyed without `tree_exiting` having cleared it.
    if (server_) server_->remove_node(this);
}

void CanvasLayer::set_layer(int layer) {
    layer_ = layer;
    if (server_) server_->mark_order();
}

void CanvasLayer::set_visible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    if (server_ && !v) server_->validate_state();
}

}  // namespace engine
