/*
 * Keeps this node listed with its tree's RenderWorld from entering until leaving or destruction;
 * clearing world_ on leaving prevents a second removal.
 */
#include "engine/scene/world_environment.h"

#include "engine/scene/render_world.h"

namespace engine {

WorldEnvironment::~WorldEnvironment() {
    if (world_) world_->remove_environment(this);
}

void WorldEnvironment::register_in_tree() {
    world_ = &tree()->server<RenderWorld>();
    world_->add_environment(this);
}

void WorldEnvironment::unregister_from_tree() {
    if (world_) world_->remove_environment(this);
    world_ = nullptr;
}

}  // namespace engine
