#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

/// Where the town maps live (data/maps/<id>/ in the game folder) and the forms their names take.
/// Map ids and chunk keys become parts of file paths, so only these forms are accepted: data can
/// never name a file outside data/maps.
namespace grivvy::map_folder {

inline constexpr std::string_view MAPS_DIR = "data/maps";
inline constexpr std::string_view MANIFEST = "manifest.json";

/// A chunk key "X_Y" as its two whole numbers.
struct ChunkCell {
    int x = 0;
    int y = 0;
};

/// A plain id: 1 to 64 letters, digits, '_' or '-'.
bool valid_map_id(std::string_view id);
/// "X_Y" with X and Y whole numbers (an optional '-', then 1 to 6 digits each); none otherwise.
std::optional<ChunkCell> parse_chunk_key(std::string_view key);
/// The map's folder in the game folder; none for an id that is not in the plain form.
std::optional<std::filesystem::path> map_dir(std::string_view id);
/// The file of chunk `key` in `dir`; none for a key that is not in the "X_Y" form.
std::optional<std::filesystem::path> chunk_path(const std::filesystem::path& dir,
                                                std::string_view key);
/// Whether the map's manifest exists and holds a JSON object.
bool has_map(std::string_view id);

}  // namespace grivvy::map_folder
