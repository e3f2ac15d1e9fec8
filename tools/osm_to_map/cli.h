#pragma once
#include <array>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

/// The command line of osm_to_map.
namespace osm_to_map {

struct CliOptions {
    std::filesystem::path input;
    std::filesystem::path output;
    double center_lat = 0.0, center_lon = 0.0;
    std::array<double, 4> bounds{-1000, -1000, 1000, 1000};
    double chunk_size = 200.0;
    std::string name;
    bool quiet = false;
    bool help = false;
};

/// The options, or the reason they are wrong in `error`.
std::optional<CliOptions> parse_cli(const std::vector<std::string>& args, std::string& error);

/// The help text.
std::string usage();

/// Runs the tool: 0 when the map was written, 1 when the input could not be read or the
/// folder not written, 2 for a wrong command line.
int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace osm_to_map
