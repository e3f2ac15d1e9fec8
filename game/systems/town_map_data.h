#pragma once
#include <array>
#include <filesystem>
#include <glm/vec2.hpp>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/records.h"

/// The street-map format of data/maps/<id>/ read with defaults: a manifest and one chunk file
/// per square grid cell, made beforehand from OpenStreetMap data (tools/osm_to_map). Points are
/// [x, z] pairs in metres of the world's ground plane, the yard's centre at the origin. The
/// parsers take the bytes or the parsed JSON of a file and never throw; a wrong type, a short
/// array or a number that is not finite takes its default.
namespace grivvy::town_map {

/// The parsed manifest.json.
struct Manifest {
    static constexpr float DEFAULT_CHUNK_SIZE = 200.0f;
    static constexpr std::array<float, 4> DEFAULT_BOUNDS{-500.0f, -500.0f, 500.0f, 500.0f};

    /// The town's display name as written; empty when the manifest has none.
    std::string name;
    /// Numbers of features by kind ("roads", "buildings", ...).
    std::map<std::string, double, std::less<>> counts;
    /// The counts object as compact JSON text ("{}" when there is none).
    std::string counts_text = "{}";
    /// The chunk keys in manifest order, only those of the "X_Y" form, without repeats.
    std::vector<std::string> chunks;
    float chunk_size = DEFAULT_CHUNK_SIZE;  ///< side of one square chunk (m)
    /// min x, min z, max x, max z (m).
    std::array<float, 4> bounds = DEFAULT_BOUNDS;
    /// The direction of north in the ground plane, unit length.
    glm::vec2 north{0.0f, -1.0f};
    /// The data source's attribution; empty when none.
    std::string attribution;

    /// A count, 0 when missing.
    double count(std::string_view kind) const;
    /// The name, or `map_id` when it has none.
    std::string display_name(std::string_view map_id) const;
};

using Points = std::vector<glm::vec2>;

struct Park {
    Points pts;        ///< a closed polygon, given open
    std::string kind;  ///< "park", "garden", "cemetery", ... or empty
};
struct WaterArea {
    Points pts;
};
struct River {
    Points pts;
    float w = 8.0f;  ///< width (m)
};
struct Road {
    Points pts;
    float w = 6.0f;   ///< width (m)
    std::string cls;  ///< road class ("primary", "footway", ...)
};
struct Building {
    Points pts;       ///< footprint, given open
    float h = 10.0f;  ///< height (m)
    int c = 0;        ///< colour index, never negative
};
struct Poi {
    glm::vec2 at{0.0f};
    std::string name;
};

/// The parsed chunk_X_Y.json.
struct Chunk {
    std::vector<Park> parks;
    std::vector<WaterArea> water;
    std::vector<River> rivers;
    std::vector<Road> roads;
    std::vector<Building> buildings;
    std::vector<Poi> pois;
};

/// Walls come in twelve colours: any whole number becomes an index 0..11 (negative ones too).
int colour_index(long long c);

/// The JSON object in a file's text; none when it is not JSON or not an object.
std::optional<Json> parse_object(std::string_view text);
/// The file's JSON object; none when it is missing or holds no object.
std::optional<Json> read_object(const std::filesystem::path& path);

Manifest parse_manifest(const Json& manifest);
Chunk parse_chunk(const Json& chunk);

/// What a map of the whole town (the HUD's mini-map) draws: north and every road, park and
/// water outline of every chunk listed.
struct Outline {
    glm::vec2 north{0.0f, -1.0f};
    std::vector<Road> roads;
    std::vector<Points> parks;
    std::vector<Points> water;
};
/// Reads data/maps/<id>: none without a manifest; a chunk that is missing or holds no object is
/// passed over.
std::optional<Outline> read_outline(std::string_view map_id);

}  // namespace grivvy::town_map
