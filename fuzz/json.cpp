// The JSON reader every save, pack and catalog goes through: engine::json::parse with its
// depth limit, checked against the library's own parser (same values, refused only past the
// depth limit) and against its own dump (a dumped value reads back the same).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine/io/json.h"
#include "fuzz/support/fuzz_support.h"

namespace ej = engine::json;
using ej::Json;

namespace {

// Each input is read with the game's limit and with a small one, so both the refusal and
// the values just inside it are reached.
constexpr int DEPTHS[] = {ej::MAX_DEPTH, 3};

// How deep containers nest (a scalar 0, "[]" 1), without recursing: the library accepts
// texts nested far deeper than the stack could follow.
int depth_of(const Json& root) {
    int deepest = 0;
    std::vector<std::pair<const Json*, int>> todo{{&root, 0}};
    while (!todo.empty()) {
        auto [value, level] = todo.back();
        todo.pop_back();
        if (!value->is_structured()) continue;
        deepest = std::max(deepest, level + 1);
        for (const Json& child : *value) todo.emplace_back(&child, level + 1);
    }
    return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::text_of(data, size);
    const Json library = Json::parse(text.begin(), text.end(), nullptr, false);
    const int depth = library.is_discarded() ? 0 : depth_of(library);
    for (int max_depth : DEPTHS) {
        std::optional<Json> ours = ej::parse(text, max_depth);
        if (library.is_discarded() || depth > max_depth) {
            fuzz::require(!ours, "a text the library refuses, or nested too deep, is refused");
            continue;
        }
        fuzz::require(ours.has_value(), "a text the library reads within the depth is read");
        fuzz::require(*ours == library, "the same value as the library's parser");
        if (!fuzz::all_finite(*ours)) continue;
        std::optional<Json> again = ej::parse(ej::dump_compact(*ours), max_depth);
        fuzz::require(again && *again == *ours, "a compact dump reads back the same");
        std::optional<Json> sorted = ej::parse(ej::dump_sorted(*ours), max_depth);
        fuzz::require(sorted && nlohmann::json(*sorted) == nlohmann::json(*ours),
                      "a sorted dump reads back the same");
    }
    return 0;
}
