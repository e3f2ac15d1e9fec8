// The shop's, the toy box's and the wardrobe's files: the bytes as each of them (the shop file,
// the toy box's configuration, the cosmetics catalog) and as the wardrobe's save section, read
// the way the game reads them. Whatever a file holds, prices and counts stay in the bones bound,
// numbers in their ranges, every entry has its id, and a repaired section repairs to itself.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/io/json.h"
#include "fuzz/support/fuzz_support.h"
#include "game/bulletin_board/shop.h"
#include "game/systems/wardrobe.h"
#include "game/toy_box/toy_box_chest.h"
#include "game/wardrobe/cosmetics.h"

namespace ej = engine::json;
using grivvy::Json;

namespace {

// The bound is inclusive: a price of 1000000000 passes and 1000000001 fails. Shop prices and
// cosmetic prices are both held to it.
constexpr int BONES_MAX = 1'000'000'000;

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The file may be any JSON value, a bare number or list included, so the reader has to come up
// with a shop that keeps these rules even when nothing in the input looks like one.
void require_shop(const Json& file) {
    const grivvy::Shop shop = grivvy::Shop::from(file);
    fuzz::require(std::isfinite(shop.board_pos.x) && std::isfinite(shop.board_pos.y),
                  "the board stands somewhere");
    for (const auto* list : {&shop.chew, &shop.dig, &shop.recipes}) {
        fuzz::require(list->size() <= grivvy::Shop::MAX_ENTRIES, "lists within their cap");
        for (const grivvy::ShopEntry& e : *list) {
            // The lookup has to succeed for entries of all three lists, not just the first.
            fuzz::require(!e.id.empty() && shop.find(e.id), "entries have ids and are found");
            fuzz::require(e.price >= 0 && e.price <= BONES_MAX, "prices within 0..1e9");
            // Comparisons with NaN are false, so these ranges also refuse NaN without a separate
            // finite check.
            fuzz::require(e.carry_mult >= 0.0f && e.carry_mult <= 100.0f && e.drag_mult >= 0.0f &&
                              e.drag_mult <= 100.0f,
                          "multipliers within 0..100");
            fuzz::require(e.deep_spots.size() <= grivvy::Shop::MAX_SPOTS, "spots within cap");
            for (const grivvy::DeepSpot& s : e.deep_spots)
                fuzz::require(!s.loot.empty(), "every deep spot yields something");
        }
    }
}

void require_toy_box(const Json& file) {
    const grivvy::ToyBoxConfig c = grivvy::ToyBoxConfig::from(file);
    fuzz::require(finite(c.pos) && std::isfinite(c.face.x) && std::isfinite(c.face.y),
                  "the chest stands somewhere");
    fuzz::require(c.radius >= 0.1f && c.radius <= 50.0f, "reach within its range");
    fuzz::require(c.quick_fill_range >= 0.0f && c.quick_fill_range <= 500.0f,
                  "site reach within its range");
}

void require_catalog(const Json& file) {
    const grivvy::CosmeticCatalog cat = grivvy::CosmeticCatalog::from(file);
    // An id listed twice in the order but stored once would give 2 against 1 and fail here.
    fuzz::require(cat.order.size() == cat.items.size(), "each item listed once");
    for (const std::string& id : cat.order) {
        const grivvy::Cosmetic* item = cat.find(id);
        // The null test comes first so that the id and slot are read only from a found item. The
        // lines below use the pointer unguarded and rely on this check not returning when it
        // fails.
        fuzz::require(item && item->id == id && !item->slot.empty(), "items by id, with a slot");
        fuzz::require(item->price >= 0 && item->price <= BONES_MAX, "prices within 0..1e9");
        fuzz::require(item->parts.size() <= grivvy::Cosmetic::MAX_PARTS, "parts within cap");
        for (const grivvy::CosmeticPart& p : item->parts)
            fuzz::require(finite(p.pos) && finite(p.rot) && finite(p.scale) && p.size.x > 0.0f &&
                              p.size.y > 0.0f && p.size.z > 0.0f && p.size.x <= 5.0f,
                          "parts sized and placed within their ranges");
    }
}

void require_wardrobe_section(const Json& section) {
    const Json repaired = grivvy::Wardrobe::repaired(section);
    // The fallback 0 differs from the expected 1, so a missing version fails instead of passing by
    // default.
    fuzz::require(ej::whole(repaired, "version", 0) == 1, "version 1");
    const Json& players = ej::object(repaired, "players");
    fuzz::require(players.is_object(), "players a record");
    for (auto it = players.begin(); it != players.end(); ++it) {
        // The key is looked up before it is indexed, because indexing a const JSON object with an
        // absent key is undefined in nlohmann::json.
        fuzz::require(ej::find(*it, "owned") && (*it)["owned"].is_array(), "owned a list");
        for (const Json& id : (*it)["owned"]) fuzz::require(id.is_string(), "owned ids are texts");
        fuzz::require(ej::find(*it, "equipped") && (*it)["equipped"].is_object(),
                      "equipped a record");
        // Iterating a JSON object yields its values, so this checks what is worn and not the keys
        // it is stored under.
        for (const Json& id : (*it)["equipped"])
            fuzz::require(id.is_string(), "worn ids are texts");
    }
    // A second repair must change nothing, or a section would drift a little further each time it
    // is read and written back.
    fuzz::require(grivvy::Wardrobe::repaired(repaired) == repaired, "repaired stays repaired");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<Json> parsed = ej::parse(fuzz::text_of(data, size));
    // Text that is not JSON is an ordinary outcome, not a failure.
    if (!parsed) return 0;
    // One parsed value serves all four checks; each takes it by const reference, so their order
    // does not matter.
    require_shop(*parsed);
    require_toy_box(*parsed);
    require_catalog(*parsed);
    require_wardrobe_section(*parsed);
    return 0;
}
