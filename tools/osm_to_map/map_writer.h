#pragma once
#include <array>
#include <filesystem>
#include <map>
#include <string>

#include "town_features.h"

/// Cuts the features into square chunks and writes the street-map folder the game reads: a
/// manifest.json and one chunk_X_Y.json per chunk, compact, coordinates rounded to 5 cm.
namespace osm_to_map {

struct MapOptions {
    std::string name;                                        ///< the town's display name
    double chunk_size = 200.0;                               ///< side of one chunk (m)
    std::array<double, 4> bounds{-1000, -1000, 1000, 1000};  ///< min x, min z, max x, max z (m)
    double center_lat = 0.0, center_lon = 0.0;               ///< degrees, kept in the manifest
    /// The yard's own square, |x| and |z| below this (m), is kept free of buildings.
    double yard_half = 17.0;
};

/// What went into the map.
struct MapCounts {
    int roads = 0;  ///< road ways with a piece inside the bounds
    int buildings = 0;
    int parks = 0;
    int water = 0;
    int rivers = 0;
    int pois = 0;
    int chunks = 0;
};

/// Every file of the map folder by file name, and the counts.
struct MapFiles {
    std::map<std::string, std::string> files;
    MapCounts counts;
};

/// The attribution every map made from OpenStreetMap data carries.
extern const char* const ATTRIBUTION;

MapFiles make_map(const Features& features, const MapOptions& options);

/// Writes the files into `folder` (made when missing) and removes chunk files of an earlier
/// run that the new map does not have. Throws std::runtime_error when a file cannot be written.
void write_map_folder(const std::filesystem::path& folder, const MapFiles& map);

}  // namespace osm_to_map
