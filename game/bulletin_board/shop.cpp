/*
 * Turns the parsed shop file into a Shop and looks entries up by id. Shop::from runs each list
 * through read_list, which builds entries with read_entry and keeps those with an id. Lookups
 * return pointers into the Shop's own vectors, so they last only while that Shop lives and its
 * lists stay unchanged.
 */
#include "game/bulletin_board/shop.h"

#include <algorithm>
#include <cmath>

#include "engine/io/json.h"

namespace grivvy {

namespace ej = engine::json;

namespace {

constexpr int PRICE_MAX = 1'000'000'000;  // the bones bound
constexpr double MULT_MAX = 100.0;
constexpr float PLACE_LIMIT = 1000.0f;  // m from the yard's centre

/// A place on the ground: a coordinate that is no finite number takes the fallback's.
glm::vec2 ground(glm::vec2 v, glm::vec2 fallback) {
    // The finite test comes first because std::clamp would let a NaN through. With BOARD_POS as
    // fallback, (NaN, 5000) becomes (14, 1000).
    for (int i = 0; i < 2; ++i)
        v[i] = std::isfinite(v[i]) ? std::clamp(v[i], -PLACE_LIMIT, PLACE_LIMIT) : fallback[i];
    return v;
}

ShopEntry read_entry(const Json& rec) {
    ShopEntry e;
    e.id = ej::text(rec, "id");
    e.name = ej::text(rec, "name", e.id);
    e.price = ej::count(rec, "price", 0, 0, PRICE_MAX);
    e.blurb = ej::text(rec, "blurb");
    e.carry_mult = float(ej::clamped(rec, "carry_mult", 1.0, 0.0, MULT_MAX));
    e.drag_mult = float(ej::clamped(rec, "drag_mult", 1.0, 0.0, MULT_MAX));
    e.unlock_item = ej::text(rec, "unlock_item");
    for (const Json& spot : ej::array(rec, "deep_spots")) {
        // A spot needs its place; one without is left out.
        const Json* pos = ej::find(spot, "pos");
        if (!pos || !pos->is_array() || e.deep_spots.size() >= Shop::MAX_SPOTS) continue;
        DeepSpot s;
        s.pos = ground({float(ej::num_at(*pos, 0, 0.0)), float(ej::num_at(*pos, 1, 0.0))}, {});
        s.loot = ej::text(spot, "loot", s.loot);
        // A record can give an empty loot text; it falls back to the default item too.
        if (s.loot.empty()) s.loot = DeepSpot().loot;
        e.deep_spots.push_back(s);
    }
    e.smells = ej::texts(rec, "smells");
    return e;
}

std::vector<ShopEntry> read_list(const Json& file, std::string_view key) {
    std::vector<ShopEntry> out;
    for (const Json& rec : ej::array(file, key)) {
        // The cap counts kept entries, so records without an id use up none of it.
        if (out.size() >= Shop::MAX_ENTRIES) break;
        ShopEntry e = read_entry(rec);
        if (!e.id.empty()) out.push_back(std::move(e));
    }
    return out;
}

const ShopEntry* find_in(const std::vector<ShopEntry>& list, std::string_view id) {
    // The first match wins, so a later entry with the same id in the list is never returned.
    for (const ShopEntry& e : list)
        if (e.id == id) return &e;
    return nullptr;
}

}  // namespace

Shop Shop::from(const Json& file) {
    Shop shop;
    if (!file.is_object()) return shop;
    // BOARD_POS serves twice: for a place that cannot be read, and in `ground` for a single
    // coordinate that is not finite.
    shop.board_pos = ground(ej::vec2(file, "board_pos", BOARD_POS), BOARD_POS);
    shop.chew = read_list(file, "chew");
    shop.dig = read_list(file, "dig");
    shop.recipes = read_list(file, "recipes");
    return shop;
}

const ShopEntry* Shop::find(std::string_view id) const {
    if (const ShopEntry* e = find_in(chew, id)) return e;
    if (const ShopEntry* e = find_in(dig, id)) return e;
    return find_in(recipes, id);
}

const ShopEntry* Shop::recipe(std::string_view id) const { return find_in(recipes, id); }

}  // namespace grivvy
