#pragma once
#include <functional>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/color.h"

namespace engine {
class Mesh;
class MeshInstance3D;
class Node;
class SceneTree;
}  // namespace engine

namespace grivvy {
class PetPawn;
}

/// What the yard's actors (the gardener, squirrel, magpie and the yard events) share: how they
/// name a pet, how a yard event pays, their plain body parts and the delays they leave behind.
namespace grivvy::actor_kit {

/// The gold of the event toasts.
inline const engine::Color GOLD = engine::Color::hex("#ffd700");

/// The pet's word: the translated `display_name` of its species in lower case ("friend" when
/// the species has none), or the translated "friend" when `node` is no pet.
std::string pet_word(const engine::Node* node);

/// A yard event pays: `bones`, the toast "EVENT: %s  +%d bones" with the translated `name` in
/// gold, the fanfare, then the game event "event_done:<id>".
void pay_event(const std::string& name, int bones, const std::string& id);

/// Calls `fn` after `seconds` of physics time (stopping while the tree is paused), unless
/// `owner` is freed first; at once when `owner` is in no tree. `fn` must hold every other node
/// it touches as a Ref and check it.
void after(engine::Node& owner, double seconds, std::function<void()> fn);

/// The pets ("player_pet") in tree order; player 1's first.
std::vector<PetPawn*> pets(engine::SceneTree& tree);
/// The pet nearest to `at` (3D distance), or null when there is none.
PetPawn* nearest_pet(engine::SceneTree& tree, glm::vec3 at);

/// A body part: `mesh` in a plain lit material of `color` at `pos` under `parent`.
engine::MeshInstance3D* part(engine::Node& parent, std::shared_ptr<engine::Mesh> mesh,
                             glm::vec3 pos, const char* color);
/// Shorthands for the parts the actors are made of.
engine::MeshInstance3D* box(engine::Node& parent, glm::vec3 size, glm::vec3 pos, const char* color);
engine::MeshInstance3D* capsule(engine::Node& parent, float radius, float height, glm::vec3 pos,
                                const char* color);
engine::MeshInstance3D* sphere(engine::Node& parent, float radius, glm::vec3 pos,
                               const char* color);

}  // namespace grivvy::actor_kit
