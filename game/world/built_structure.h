#pragma once
#include <glm/vec3.hpp>
#include <string_view>
#include <vector>

#include "engine/core/color.h"
#include "game/core/records.h"

namespace engine {
class Node;
class Node3D;
}  // namespace engine

/// What a finished build site turns into: solid boxes on the static-world layer shaped by the
/// blueprint's `visual` and coloured by its `colors`, an optional sign on the front, and for a
/// ring its pour of loose fill props. Positions are in the site's frame: the origin is the
/// footprint's bottom centre and local -z is the front. Nothing of it is saved; it is made
/// again at every start.
namespace grivvy::built_structure {

/// Footprint of a blueprint without one (m): width x, height y, depth z.
inline constexpr glm::vec3 DEFAULT_FOOTPRINT{1.5f, 1.2f, 1.5f};
/// Fill props a ring pours when its blueprint does not say.
inline constexpr int DEFAULT_FILL_COUNT = 14;
/// At most this many fill props, whatever a pack asks.
inline constexpr int MAX_FILL_COUNT = 200;

/// One solid box: its size (m), the centre in the site's frame and its turn (YXZ Euler, rad).
struct Box {
    glm::vec3 size{1.0f};
    glm::vec3 pos{0.0f};
    glm::vec3 rot{0.0f};
    engine::Color color;
};

/// The blueprint's `footprint` (each side kept within 0.01..100 m); the default one unless it
/// holds three positive numbers.
glm::vec3 footprint(const Json& bp);
/// A colour of the blueprint's `colors` record: "#hex" or a colour name; `fallback` when the key
/// is missing or its text is not a colour.
engine::Color color(const Json& bp, std::string_view key, engine::Color fallback);
/// The boxes of the blueprint's visual, in the order they are built.
std::vector<Box> boxes(const Json& bp);

/// Adds the boxes (static bodies on layer 1) and the sign as children of `site`; a ring also
/// pours its fill props into `world` above the site.
void build(engine::Node3D& site, const Json& bp, engine::Node* world);

}  // namespace grivvy::built_structure
