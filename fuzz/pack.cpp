// A data pack: the bytes as each of a pack's files in turn (the lists, the events and a
// species), merged through the registry's loader as a mod pack would be, then read the way the
// game reads records: items, blueprints and species looked up, wishes rolled, each dare's and
// wish's event raised.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/io/json.h"
#include "fuzz/support/fuzz_support.h"
#include "game/core/game.h"
#include "game/core/registry.h"

namespace ej = engine::json;
using grivvy::Game;
using grivvy::RecordMap;
using grivvy::Registry;

namespace {

constexpr std::string_view PACK_FILES[] = {
    "items.json",  "blueprints.json",  "dares.json",        "impulses.json",
    "events.json", "species/dog.json", "species/notes.txt", "species.json",
};
// Records read back at most, so a pack of very many records stays one quick run.
constexpr size_t RECORDS_READ = 64;
constexpr long long BONES_MAX = 1'000'000'000;

void require_records(const RecordMap& map) {
    for (auto [id, record] : map)
        fuzz::require(record.is_object() && !id.empty() && ej::text(record, "id") == id,
                      "every record is an object stored under its own text id");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::text_of(data, size);
    Registry registry;
    for (std::string_view file : PACK_FILES)
        registry.merge_pack_text(file, text, "mods/fuzz/" + std::string(file));
    for (const RecordMap* map : {&registry.species, &registry.items, &registry.blueprints,
                                 &registry.dares, &registry.impulses, &registry.events})
        require_records(*map);
    fuzz::require(registry.dare_order == registry.dares.ids(), "dares in first-loaded order");

    // The records as the game reads them.
    size_t n = 0;
    for (const std::string& id : registry.items.ids()) {
        if (++n > RECORDS_READ) break;
        fuzz::require(ej::text(registry.get_item(id), "id") == id, "an item found by its id");
        for (const grivvy::Json* bp : registry.blueprints_unlocked_by(id))
            fuzz::require(bp && ej::text(*bp, "unlocked_by_smell") == id, "blueprints by smell");
    }
    fuzz::require(registry.get_species("dog").is_object(), "a species, or the empty record");

    Game game;
    for (int i = 0; i < Game::IMPULSE_SLOTS; ++i) game._roll_impulse();
    n = 0;
    for (const RecordMap* map : {&registry.dares, &registry.impulses})
        for (auto [id, record] : *map) {
            if (++n > RECORDS_READ) break;
            game.emit_event(ej::text(record, "event"));
        }
    fuzz::require(game.bones >= 0 && game.bones <= BONES_MAX, "bones within 0..1e9");
    fuzz::require(game.impulses.size() <= static_cast<size_t>(Game::IMPULSE_SLOTS),
                  "at most three wishes");
    for (const grivvy::WishSlot& slot : game.impulses) {
        fuzz::require(registry.impulses.contains(slot.id), "a wish of the pack");
        fuzz::require(
            std::count_if(game.impulses.begin(), game.impulses.end(),
                          [&](const grivvy::WishSlot& s) { return s.id == slot.id; }) == 1,
            "no wish twice");
    }
    for (const auto& [id, count] : game.dare_counts)
        fuzz::require(count >= 0 && count <= BONES_MAX, "dare counts within 0..1e9");
    return 0;
}
