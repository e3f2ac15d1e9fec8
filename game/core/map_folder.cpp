/*
 * Checks map ids and chunk keys character by character and builds paths only from those that pass.
 * map_dir() and chunk_path() run the matching check themselves and return none when it fails, so a
 * caller need not check first. has_map() builds on map_dir() and then reads and parses the
 * manifest on each call; nothing is cached.
 */
#include "game/core/map_folder.h"

#include <charconv>
#include <string>

#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"

namespace grivvy::map_folder {

namespace {

constexpr size_t MAX_ID = 64;
constexpr size_t MAX_DIGITS = 6;

bool id_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

/// One whole number of a key: an optional '-' and 1 to 6 digits, nothing else.
std::optional<int> whole(std::string_view text) {
    std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
    if (digits.empty() || digits.size() > MAX_DIGITS) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    int value = 0;
    // With at most 6 digits the value is 999999 or less, which fits an int, and the characters are
    // known to be digits, so the result of from_chars needs no check.
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return text.starts_with('-') ? -value : value;
}

}  // namespace

bool valid_map_id(std::string_view id) {
    if (id.empty() || id.size() > MAX_ID) return false;
    for (char c : id)
        if (!id_char(c)) return false;
    return true;
}

std::optional<ChunkCell> parse_chunk_key(std::string_view key) {
    // The separator is the first '_' after the first character, so "-1_-2" splits at index 2.
    size_t cut = key.find('_', 1);
    // An empty key ends here too, because a search starting past its end finds nothing.
    if (cut == std::string_view::npos) return std::nullopt;
    std::optional<int> x = whole(key.substr(0, cut));
    // Everything after the first separator must be one number: "1_2_3" leaves "2_3", which fails
    // at the '_'. Leading zeros pass, so "01_2" and "1_2" give the same cell.
    std::optional<int> y = whole(key.substr(cut + 1));
    if (!x || !y) return std::nullopt;
    return ChunkCell{*x, *y};
}

std::optional<std::filesystem::path> map_dir(std::string_view id) {
    if (!valid_map_id(id)) return std::nullopt;
    std::string rel(MAPS_DIR);
    rel.append("/").append(id);
    return engine::io::game_path(rel);
}

std::optional<std::filesystem::path> chunk_path(const std::filesystem::path& dir,
                                                std::string_view key) {
    if (!parse_chunk_key(key)) return std::nullopt;
    std::string name = "chunk_";
    // The key's own text is used, not the parsed numbers, so "01_2" names chunk_01_2.json.
    name.append(key).append(".json");
    return dir / name;
}

bool has_map(std::string_view id) {
    std::optional<std::filesystem::path> dir = map_dir(id);
    if (!dir) return false;
    std::optional<std::string> text = engine::io::read_file(*dir / MANIFEST);
    if (!text) return false;
    std::optional<engine::json::Json> parsed = engine::json::parse(*text);
    return parsed && parsed->is_object();
}

}  // namespace grivvy::map_folder
