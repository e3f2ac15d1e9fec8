// The save loader: the bytes as the save file's text, parsed and applied to a fresh Game, then
// saved and loaded again into another. Whatever a save holds, the repaired progress stays in
// its bounds and survives the round trip unchanged.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/io/files.h"
#include "engine/io/json.h"
#include "fuzz/support/fuzz_support.h"
#include "game/core/game.h"

namespace ej = engine::json;
using grivvy::Game;
using grivvy::Json;

namespace {

constexpr long long BONES_MAX = 1'000'000'000;

void require_repaired(const Game& game) {
    fuzz::require(game.bones >= 0 && game.bones <= BONES_MAX, "bones within 0..1e9");
    for (const auto& [id, n] : game.dare_counts)
        fuzz::require(n >= 0 && n <= BONES_MAX, "dare counts within 0..1e9");
    for (const auto& entry : game.placed)
        fuzz::require(entry && entry->is_object() && !ej::text(*entry, "id").empty(),
                      "placed entries are objects with an id");
    fuzz::require(game.extra().is_object(), "the save sections are an object");
}

// The save is written with its keys sorted, so records compare by content, not key order.
bool same_record(const Json& a, const Json& b) { return nlohmann::json(a) == nlohmann::json(b); }

bool same_progress(const Game& a, const Game& b) {
    if (a.bones != b.bones || a.smells.ids() != b.smells.ids() || a.built.ids() != b.built.ids() ||
        a.dares_done.ids() != b.dares_done.ids() || a.dare_counts != b.dare_counts ||
        !same_record(a.extra(), b.extra()) || a.placed.size() != b.placed.size())
        return false;
    for (size_t i = 0; i < a.placed.size(); ++i)
        if (!same_record(*a.placed[i], *b.placed[i])) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<Json> save = Game::parse_save(fuzz::text_of(data, size));
    if (!save) return 0;
    Game loaded;
    loaded.apply_save(*save);
    require_repaired(loaded);

    // Saved and read back, the repaired progress is the same.
    loaded.save_game();
    std::optional<std::string> written = engine::io::read_file(Game::save_path());
    fuzz::require(written.has_value(), "the save is written");
    std::optional<Json> reread = Game::parse_save(*written);
    fuzz::require(reread.has_value(), "the written save reads back");
    Game again;
    again.apply_save(*reread);
    if (fuzz::all_finite(*save)) fuzz::require(same_progress(loaded, again), "the same progress");
    return 0;
}
