/*
 * Creates each service on the heap and moves its ownership into the tree, so this code keeps no
 * pointer to them.
 */
#include "game/core/services.h"

#include <memory>

#include "engine/core/scene_tree.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/registry.h"

namespace grivvy {

void start_services(engine::SceneTree& tree) {
    tree.add_service(std::make_unique<Registry>());
    tree.add_service(std::make_unique<Game>());
    tree.add_service(std::make_unique<I18n>());
}

}  // namespace grivvy
