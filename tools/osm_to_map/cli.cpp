/*
 * Turns the arguments into checked options, then drives the conversion from extract to map folder.
 * parse_cli either fills the options or gives one error text, and nothing is read or written
 * before it succeeds. run_cli then passes the features from read_osm_file to make_map, which
 * builds the file texts in memory, and write_map_folder puts them on disk. Progress, errors and
 * the closing summary go to the error stream; only the help text goes to the output stream.
 */
#include "cli.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <ostream>
#include <sstream>
#include <string_view>

#include "map_writer.h"
#include "osm_reader.h"

namespace osm_to_map {

namespace {

/// A map larger than this on a side (m) is a mistake, not a town.
constexpr double MAX_SIDE = 50000.0;
constexpr double MIN_CHUNK = 25.0, MAX_CHUNK = 5000.0;
constexpr double MAX_CHUNKS = 40000.0;

/// Comma-separated numbers, all finite; none when any part is not a number.
std::optional<std::vector<double>> numbers(std::string_view text) {
    std::vector<double> out;
    while (true) {
        size_t cut = text.find(',');
        std::string_view part = text.substr(0, cut);
        double v = 0.0;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
        // The number must fill the whole part: "12m", " 5" and "+5" all fail, since from_chars
        // skips neither blanks nor a plus sign. It does accept "inf" and "nan", hence the check
        // for finite values.
        if (part.empty() || ec != std::errc() || end != part.data() + part.size() ||
            !std::isfinite(v))
            return std::nullopt;
        out.push_back(v);
        if (cut == std::string_view::npos) return out;
        // After a trailing comma the text is empty but the loop runs once more, so "1,2," fails on
        // its empty last part.
        text.remove_prefix(cut + 1);
    }
}

// The flag includes its "=", so a bare "--center" does not match and ends up as an unknown option.
// Without a match, value is left alone.
bool value_of(const std::string& arg, std::string_view flag, std::string& value) {
    if (!arg.starts_with(flag)) return false;
    value = arg.substr(flag.size());
    return true;
}

// Counts a million bytes to the MB: 1234567 gives "1.2 MB".
std::string mb(size_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

}  // namespace

// The defaults in this text are typed by hand and must follow those in CliOptions.
std::string usage() {
    return "osm_to_map: makes a town map for the game from an OpenStreetMap extract\n"
           "\n"
           "usage: osm_to_map --center=LAT,LON [options] INPUT OUTPUT_FOLDER\n"
           "\n"
           "  INPUT               an extract: .osm.pbf, .osm, .osm.bz2 or .osm.gz\n"
           "  OUTPUT_FOLDER       the map folder to write, e.g. data/maps/<id>; chunk files\n"
           "                      of an earlier map there that the new one lacks are removed\n"
           "  --center=LAT,LON    the point (degrees) where the yard stands\n"
           "  --radius=M          the map is the square of this half side around the centre\n"
           "                      (default 1000)\n"
           "  --bounds=MINX,MINZ,MAXX,MAXZ\n"
           "                      the map's area in metres around the centre instead (x east,\n"
           "                      z south); it must hold the centre\n"
           "  --chunk-size=M      side of one square chunk (default 200)\n"
           "  --name=TEXT         the town's name (default: the output folder's name)\n"
           "  -q, --quiet         no progress line\n"
           "  -h, --help          this text\n"
           "\n"
           "Kept: roads with their width and class, buildings with height and a colour, parks,\n"
           "water, rivers and named landmarks. Buildings within 17 m of the centre in x and z\n"
           "are left out: the yard stands there. The map carries the attribution of\n"
           "OpenStreetMap and its contributors (ODbL).\n";
}

// Reads from left to right and stops at the first mistake. A repeated option overrides the earlier
// one, and --radius and --bounds fill the same field, so the later of the two wins.
std::optional<CliOptions> parse_cli(const std::vector<std::string>& args, std::string& error) {
    CliOptions o;
    // A flag of its own, because 0,0 is a valid centre and cannot mean "not given".
    bool have_center = false;
    std::vector<std::string> files;
    std::string v;
    for (const std::string& arg : args) {
        if (arg == "-h" || arg == "--help") {
            // Returns before the checks on files and centre, so input and output may be empty:
            // callers must look at help first.
            o.help = true;
            return o;
        }
        if (arg == "-q" || arg == "--quiet") {
            o.quiet = true;
        } else if (value_of(arg, "--center=", v)) {
            auto n = numbers(v);
            if (!n || n->size() != 2 || std::fabs((*n)[0]) > 85.0 || std::fabs((*n)[1]) > 180.0) {
                error = "bad --center '" + v + "': give LAT,LON in degrees";
                return std::nullopt;
            }
            o.center_lat = (*n)[0];
            o.center_lon = (*n)[1];
            have_center = true;
        } else if (value_of(arg, "--radius=", v)) {
            auto n = numbers(v);
            // Testing !n first keeps an empty result from being read. The radius is half a side,
            // so 25000 just passes.
            if (!n || n->size() != 1 || (*n)[0] <= 0.0 || 2.0 * (*n)[0] > MAX_SIDE) {
                error = "bad --radius '" + v + "': give metres above 0, at most 25000";
                return std::nullopt;
            }
            double r = (*n)[0];
            o.bounds = {-r, -r, r, r};
        } else if (value_of(arg, "--bounds=", v)) {
            auto n = numbers(v);
            bool ok = n && n->size() == 4;
            if (ok) {
                auto& b = *n;
                // Strict signs put the centre inside the area, not on its edge; they also rule out
                // swapped corners.
                ok = b[0] < 0.0 && b[2] > 0.0 && b[1] < 0.0 && b[3] > 0.0 &&
                     b[2] - b[0] <= MAX_SIDE && b[3] - b[1] <= MAX_SIDE;
            }
            if (!ok) {
                error = "bad --bounds '" + v +
                        "': give MINX,MINZ,MAXX,MAXZ in metres, around the centre (MINX < 0 < "
                        "MAXX, MINZ < 0 < MAXZ), at most 50000 on a side";
                return std::nullopt;
            }
            o.bounds = {(*n)[0], (*n)[1], (*n)[2], (*n)[3]};
        } else if (value_of(arg, "--chunk-size=", v)) {
            auto n = numbers(v);
            if (!n || n->size() != 1 || (*n)[0] < MIN_CHUNK || (*n)[0] > MAX_CHUNK) {
                error = "bad --chunk-size '" + v + "': give metres from 25 to 5000";
                return std::nullopt;
            }
            o.chunk_size = (*n)[0];
        } else if (value_of(arg, "--name=", v)) {
            o.name = v;
        } else if (arg.starts_with("-") && arg != "-") {
            // An argument with a leading dash is never taken as a file, except "-" alone; such a
            // path can be given as "./-name".
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2) {
        error = "give one INPUT extract and one OUTPUT_FOLDER";
        return std::nullopt;
    }
    if (!have_center) {
        error = "give the map's centre with --center=LAT,LON";
        return std::nullopt;
    }
    const auto& b = o.bounds;
    // Checked after the loop, so the options may come in any order. A 50000 m square with 200 m
    // chunks gives 62500 and is refused; 250 m chunks give exactly 40000 and pass. This is area
    // over area: chunks cut by the edges can make the real number a little higher.
    if ((b[2] - b[0]) * (b[3] - b[1]) / (o.chunk_size * o.chunk_size) > MAX_CHUNKS) {
        error = "the bounds hold too many chunks for --chunk-size; use larger chunks";
        return std::nullopt;
    }
    o.input = files[0];
    o.output = files[1];
    if (o.name.empty()) o.name = o.output.filename().string();
    // A trailing slash leaves the last part empty: for "data/maps/oak/" the parent path is
    // "data/maps/oak", which yields "oak".
    if (o.name.empty()) o.name = o.output.parent_path().filename().string();
    return o;
}

int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string error;
    std::optional<CliOptions> o = parse_cli(args, error);
    if (!o) {
        err << "osm_to_map: " << error << "\n(osm_to_map --help tells how to use it)\n";
        return 2;
    }
    if (o->help) {
        out << usage();
        return 0;
    }
    const auto started = std::chrono::steady_clock::now();
    // The progress line is rewritten in place on a terminal; a log gets one line per pass.
    const bool live = !o->quiet && isatty(STDERR_FILENO) && &err == &std::cerr;
    const std::string file_name = o->input.filename().string();
    ReadOptions read;
    read.center_lat = o->center_lat;
    read.center_lon = o->center_lon;
    // What the progress callback last showed. It captures these by reference, and they outlive the
    // read that calls it.
    int shown_pass = 0, shown_percent = -1;
    if (!o->quiet)
        read.progress = [&](int pass, double done) {
            // The reader runs ahead of what it hands over: 100 % is said only once a pass ends.
            int percent = done >= 1.0 ? 100 : std::min(99, static_cast<int>(done * 100.0));
            // Drops reports that repeat or fall back: 42.3 % and then 42.9 % show once. A higher
            // pass always gets through, so the count can start again from 0.
            if (pass < shown_pass || (pass == shown_pass && percent <= shown_percent)) return;
            shown_pass = pass;
            shown_percent = percent;
            const char* what = pass == 1 ? "multipolygon relations" : "nodes, ways and areas";
            if (live)
                err << "\rosm_to_map: reading " << file_name << ", pass " << pass << "/2 (" << what
                    << "): " << percent << "%   " << (percent == 100 ? "\n" : "") << std::flush;
            else if (percent == 100)
                err << "osm_to_map: reading " << file_name << ", pass " << pass << "/2 (" << what
                    << "): done\n";
        };

    Features features;
    try {
        features = read_osm_file(o->input, read);
    } catch (const std::exception& e) {
        // The live line may still be open, so the message starts on a new one.
        if (live) err << "\n";
        err << "osm_to_map: " << e.what() << "\n";
        return 1;
    }

    MapOptions map_options;
    map_options.name = o->name;
    map_options.chunk_size = o->chunk_size;
    map_options.bounds = o->bounds;
    map_options.center_lat = o->center_lat;
    map_options.center_lon = o->center_lon;
    // Works in memory only; the output folder is untouched until write_map_folder runs.
    MapFiles map = make_map(features, map_options);
    try {
        write_map_folder(o->output, map);
    } catch (const std::exception& e) {
        err << "osm_to_map: " << e.what() << "\n";
        return 1;
    }

    size_t bytes = 0;
    // The manifest is among these files, so its size counts too.
    for (const auto& [name, text] : map.files) bytes += text.size();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const MapCounts& n = map.counts;
    // A separate stream keeps the fixed two-decimal format from sticking to the caller's err.
    std::ostringstream line;
    line.precision(2);
    line << std::fixed << "osm_to_map: wrote " << n.chunks << " chunks to " << o->output.string()
         << ": " << n.roads << " roads, " << n.buildings << " buildings, " << n.parks << " parks, "
         << n.water << " water, " << n.rivers << " rivers, " << n.pois << " landmarks ("
         << mb(bytes) << ") in " << seconds << " s\n";
    // Quiet drops this summary as well as the progress, while errors are still written.
    if (!o->quiet) err << line.str();
    return 0;
}

}  // namespace osm_to_map
