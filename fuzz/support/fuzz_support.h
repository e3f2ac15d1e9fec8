#pragma once
#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

/// What every fuzz target shares: a per-user folder of its own, so nothing a target does can
/// reach the player's save or mods, and the checks of what must hold for any input.
namespace fuzz {

/// Makes a fresh temporary per-user folder (under $TMPDIR) for this process, points
/// GRIVVY_USER_DIR and the paths API at it and removes it at exit. Call once, first.
void init();

/// The input bytes as text.
inline std::string_view text_of(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

/// Whether every number in `value` is finite: infinity (a number too large, like 1e999) is
/// written out as null, so only such values read back unchanged.
bool all_finite(const nlohmann::ordered_json& value);

/// Stops the run (a finding) when `ok` is false, printing `what`.
void require(bool ok, const char* what);

}  // namespace fuzz
