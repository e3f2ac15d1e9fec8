#pragma once
#include <glm/vec2.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/records.h"

namespace grivvy {

/// A deep dig spot that a dig tier adds to the yard.
struct DeepSpot {
    glm::vec2 pos{0.0f};               ///< (x, z) on the ground (m)
    std::string loot = "golden_bone";  ///< item id it yields
};

/// One thing the shop sells: a chew tier, a dig tier or a recipe pack.
struct ShopEntry {
    std::string id;
    std::string name;   ///< display name, a translation key (the id when the record has none)
    int price = 0;      ///< whole bones, never below 0
    std::string blurb;  ///< one line under the selected row, a translation key
    // Chew tiers.
    float carry_mult = 1.0f;  ///< on the pet's base `carry_mass_max`
    float drag_mult = 1.0f;   ///< on the pet's base `drag_mass_max`
    std::string unlock_item;  ///< item dropped beside the board when bought ("" for none)
    // Dig tiers.
    std::vector<DeepSpot> deep_spots;
    // Recipe packs.
    std::vector<std::string> smells;  ///< discovered when the pack is bought
};

/// The shop file, read with defaults: the board's place and the three lists. Entries without
/// a text id are left out; numbers a mod pack could make harmful are kept in a sane range.
struct Shop {
    static constexpr glm::vec2 BOARD_POS{14.0f, 2.0f};
    /// Most entries of one list, and deep spots of one tier, that are read.
    static constexpr size_t MAX_ENTRIES = 100, MAX_SPOTS = 50;

    glm::vec2 board_pos = BOARD_POS;  ///< (x, z) where the board stands (m)
    std::vector<ShopEntry> chew;      ///< in buying order; tier 0 is owned from the start
    std::vector<ShopEntry> dig;       ///< in buying order; tier 0 is owned from the start
    std::vector<ShopEntry> recipes;   ///< any order

    /// The shop of a parsed file; anything but an object is an empty shop.
    static Shop from(const Json& file);
    /// The entry of an id, looked up in chew tiers, dig tiers, then recipe packs; null for none.
    const ShopEntry* find(std::string_view id) const;
    /// A recipe pack by id; null for none.
    const ShopEntry* recipe(std::string_view id) const;
};

}  // namespace grivvy
