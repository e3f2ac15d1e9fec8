/*
 * Keeps the sub-viewport listed with its tree's RenderWorld from entering the tree until it leaves
 * or is destroyed; a null world_ means it is not listed.
 */
#include "engine/scene/sub_viewport.h"

#include "engine/scene/render_world.h"

namespace engine {

SubViewport::SubViewport(std::string name) : Node(std::move(name)) {
    update_mode_ = UpdateMode::WhenVisible;
}

SubViewport::~SubViewport() {
    if (world_) world_->remove_sub_viewport(this);
}

void SubViewport::register_in_tree() {
    world_ = &tree()->server<RenderWorld>();
    world_->add_sub_viewport(this);
}

void SubViewport::unregister_from_tree() {
    if (world_) world_->remove_sub_viewport(this);
    world_ = nullptr;
}

}  // namespace engine
