#pragma once
#include <glm/vec3.hpp>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "game/core/records.h"

namespace engine {
class Node3D;
}

namespace grivvy {

/// One primitive of a cosmetic figure.
struct CosmeticPart {
    std::string shape = "box";  ///< "torus", "cone", "cylinder", "sphere", "prism" or a box
    glm::vec3 size{0.1f};       ///< a, b, c (m); a missing later value repeats the last
    engine::Color color = engine::colors::WHITE;
    glm::vec3 pos{0.0f};  ///< in the slot's holder (m)
    glm::vec3 rot{0.0f};  ///< degrees
    glm::vec3 scale{1.0f};
    std::optional<float> spin;  ///< turns about its own vertical axis (rad/s)
};

/// A wardrobe item: a cosmetic figure for a slot, or a dye for the coat (slot "coat").
struct Cosmetic {
    std::string id;
    std::string name;  ///< display name, a translation key (the id when the record has none)
    std::string slot;  ///< "head", "face", "neck", "back", "coat" or another (the body's origin)
    int price = 0;     ///< whole bones, paid once per player
    engine::Color color = engine::colors::WHITE;  ///< dyes: the coat colour
    std::vector<CosmeticPart> parts;

    /// Most parts of one figure that are built.
    static constexpr size_t MAX_PARTS = 64;

    /// The item of a catalog record; none without a text id and a slot.
    static std::optional<Cosmetic> from(const Json& record);
};

/// The wardrobe's catalog: item id to item, and the ids in menu order (the cosmetics, then the
/// dyes, each in file order). A later record of the same id replaces the earlier one.
struct CosmeticCatalog {
    std::map<std::string, Cosmetic, std::less<>> items;
    std::vector<std::string> order;

    static CosmeticCatalog from(const Json& file);
    const Cosmetic* find(std::string_view id) const;
};

/// Builds a figure's parts under `holder`: each a primitive mesh in a plain material of its
/// colour, placed, turned (degrees) and scaled. Returns the parts that spin, with their rates.
std::vector<std::pair<engine::Node3D*, float>> build_figure(engine::Node3D& holder,
                                                            const Cosmetic& item);

}  // namespace grivvy
