#pragma once
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "town_features.h"

/// Reads an OpenStreetMap extract (.osm.pbf, .osm, .osm.bz2, ...) with libosmium and keeps the
/// town features in metres around a centre.
namespace osm_to_map {

struct ReadOptions {
    double center_lat = 0.0;  ///< degrees
    double center_lon = 0.0;  ///< degrees
    /// Told how far the reading has come: the pass (1 relations, 2 everything) and the share
    /// of the input read so far (0..1).
    std::function<void(int pass, double done)> progress;
};

/// A file that cannot be opened or that libosmium cannot read.
class ReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// Reads a file; its format comes from its name's suffix.
Features read_osm_file(const std::filesystem::path& path, const ReadOptions& options);
/// Reads the bytes of an extract held in memory; `format` is a libosmium format name ("pbf",
/// "osm", "osm.bz2", ...).
Features read_osm_bytes(std::string_view bytes, const std::string& format,
                        const ReadOptions& options);

/// A length tag in metres ("12", "12.5 m", "40 ft", "3'"); `fallback` when it does not start
/// with a positive finite number.
double parse_length(std::string_view text, double fallback);

}  // namespace osm_to_map
