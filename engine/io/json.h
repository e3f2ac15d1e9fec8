#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/color.h"

/// Typed reads of JSON records with defaults, so a wrong type, a missing key or a short array
/// (from a mod pack or a hand-edited save) falls back instead of throwing. Include this only in
/// source files: nlohmann/json is heavy to compile.
namespace engine::json {

using Json = nlohmann::ordered_json;

/// Arrays and objects nested deeper than this are refused: every later copy, comparison and
/// dump of a value recurses once per level, and no record of the game nests a tenth as deep.
inline constexpr int MAX_DEPTH = 128;

/// Parses a text; none when it is not valid JSON or nests deeper than `max_depth` (refused
/// while parsing, before any value is built that deep). Time grows linearly with the text, also
/// for objects of very many keys; a key written twice keeps its first place and its last value.
std::optional<Json> parse(std::string_view text, int max_depth = MAX_DEPTH);
/// The save-file form: keys sorted (code-point order), two-space indent, invalid UTF-8 replaced.
std::string dump_sorted(const Json& value);
/// One line, keys in their order, invalid UTF-8 replaced.
std::string dump_compact(const Json& value);

/// `j[key]` when `j` is an object holding it, else null.
const Json* find(const Json& j, std::string_view key);
/// A number (integers count), else `fallback`.
double num(const Json& j, std::string_view key, double fallback);
/// The whole part of a number (3.9 -> 3, -2.5 -> -2), else `fallback`.
long long whole(const Json& j, std::string_view key, long long fallback);
/// A whole number clamped to [lo, hi] (a count that must not crash or hang the game).
int count(const Json& j, std::string_view key, int fallback, int lo, int hi);
/// A number clamped to [lo, hi].
double clamped(const Json& j, std::string_view key, double fallback, double lo, double hi);
bool flag(const Json& j, std::string_view key, bool fallback);
std::string text(const Json& j, std::string_view key, std::string_view fallback = "");
/// The object or array at `key`; a shared empty one when missing or of another type.
const Json& object(const Json& j, std::string_view key);
const Json& array(const Json& j, std::string_view key);
/// The texts of an array (other elements skipped).
std::vector<std::string> texts(const Json& j, std::string_view key);
/// A "#rrggbb" text as a colour, else `fallback`.
Color color(const Json& j, std::string_view key, Color fallback);
/// An array of numbers as a vector; missing or non-number elements take the fallback's
/// component (so a short array is padded).
glm::vec2 vec2(const Json& j, std::string_view key, glm::vec2 fallback);
glm::vec3 vec3(const Json& j, std::string_view key, glm::vec3 fallback);

/// The same reads on the elements of an array.
double num_at(const Json& array, size_t index, double fallback);
std::string text_at(const Json& array, size_t index, std::string_view fallback = "");

/// The number itself, when `j` is a number (integer or float), else `fallback`.
double as_num(const Json& j, double fallback);
/// The whole part of a number (as `whole`), else `fallback`.
long long as_whole(const Json& j, long long fallback);
std::string as_text(const Json& j, std::string_view fallback = "");

}  // namespace engine::json
