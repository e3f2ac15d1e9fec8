#pragma once

namespace engine {
class SceneTree;
}

namespace grivvy {

/// Adds the three global services to the tree, in the order each relies on the one before:
/// the registry, the game state, the translations. Call it once, before the first scene.
void start_services(engine::SceneTree& tree);

}  // namespace grivvy
