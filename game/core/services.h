#pragma once
#include <string_view>

namespace engine {
class SceneTree;
}

namespace grivvy {

/// The scene the game opens on: the title, which skips itself for development and self-check
/// arguments.
inline constexpr std::string_view START_SCENE = "scenes/title";

/// Adds the three global services to the tree, in the order each relies on the one before:
/// the registry, the game state, the translations. Call it once, before the first scene.
void start_services(engine::SceneTree& tree);

}  // namespace grivvy
