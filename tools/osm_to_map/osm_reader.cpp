/*
 * Turns an extract into projected lines, rings and landmarks by reading the same input twice. The
 * first pass collects the relations that form multipolygons; the second fills node locations into
 * the ways and hands nodes, ways and finished areas to one handler, which picks them by the tag
 * tables and appends to a shared Features. The relations must be known before the ways arrive, so
 * the passes cannot be merged or swapped. Tag values that give no usable number fall back to
 * defaults, while reading errors end the run as ReadError.
 */
#include "osm_reader.h"

#include <osmium/area/assembler.hpp>
#include <osmium/area/multipolygon_manager.hpp>
#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/osm/area.hpp>
#include <osmium/osm/node.hpp>
#include <osmium/osm/way.hpp>
#include <osmium/relations/relations_manager.hpp>
#include <osmium/visitor.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "projection.h"

namespace osm_to_map {

namespace {

// ---- what the converter keeps, by tag ----

/// OSM highway values and the game's road class and default width (m) for each.
struct RoadClass {
    // Compared with the whole tag value, so a list such as "residential;service" matches no row
    // and the way is dropped.
    const char* highway;
    const char* cls;
    // Used only when neither the width tag nor the lanes tag gives a number.
    double width;
};
// The array size must equal the number of rows: a spare row would hold null pointers, and is()
// passes them to strcmp.
constexpr std::array<RoadClass, 24> ROAD_CLASSES{{
    {"motorway", "trunk", 14.0},
    {"motorway_link", "trunk", 8.0},
    {"trunk", "trunk", 14.0},
    {"trunk_link", "trunk", 8.0},
    {"primary", "primary", 12.0},
    {"primary_link", "primary", 7.0},
    {"secondary", "secondary", 10.0},
    {"secondary_link", "secondary", 7.0},
    {"tertiary", "tertiary", 9.0},
    {"tertiary_link", "tertiary", 6.0},
    {"residential", "residential", 7.0},
    {"unclassified", "unclassified", 6.5},
    {"road", "unclassified", 6.5},
    {"living_street", "living_street", 6.0},
    {"service", "service", 4.0},
    {"pedestrian", "pedestrian", 5.0},
    {"footway", "footway", 2.0},
    {"steps", "footway", 2.0},
    {"corridor", "footway", 2.0},
    {"path", "path", 1.8},
    {"cycleway", "path", 1.8},
    {"bridleway", "path", 1.8},
    {"track", "track", 3.0},
    {"busway", "service", 4.0},
}};
/// Classes that carry cars: their width may come from the number of lanes.
constexpr std::array<const char*, 8> LANE_CLASSES{"trunk",         "primary",     "secondary",
                                                  "tertiary",      "residential", "unclassified",
                                                  "living_street", "service"};
// Metres per lane; KERBS is added once per road, so two lanes give 2 x 3.3 + 1 = 7.6 m.
constexpr double LANE_WIDTH = 3.3;
constexpr double KERBS = 1.0;
// Limits in metres for widths worked out from tags, on roads and rivers alike.
constexpr double MIN_WIDTH = 1.0, MAX_WIDTH = 40.0;

/// Waterway values drawn as rivers, with their default width (m).
constexpr std::array<std::pair<const char*, double>, 4> RIVERS{
    {{"river", 12.0}, {"canal", 8.0}, {"stream", 3.0}, {"ditch", 1.5}}};

/// Green areas: (key, value, kind written to the chunk). Woods become "park" so they get trees.
constexpr std::array<std::array<const char*, 3>, 15> GREENS{{
    {"leisure", "park", "park"},
    {"leisure", "garden", "garden"},
    {"leisure", "playground", "playground"},
    {"leisure", "pitch", "pitch"},
    {"leisure", "dog_park", "park"},
    {"landuse", "village_green", "village_green"},
    {"landuse", "recreation_ground", "recreation_ground"},
    {"landuse", "grass", "grass"},
    {"landuse", "meadow", "grass"},
    {"landuse", "cemetery", "cemetery"},
    {"amenity", "grave_yard", "cemetery"},
    {"landuse", "forest", "park"},
    {"natural", "wood", "park"},
    {"natural", "scrub", "grass"},
    {"natural", "grassland", "grass"},
}};

/// Water areas.
constexpr std::array<std::array<const char*, 2>, 5> WATERS{{
    {"natural", "water"},
    {"landuse", "reservoir"},
    {"landuse", "basin"},
    {"waterway", "riverbank"},
    {"water", "pond"},
}};

/// Named things that make a landmark: (key, value), a null value for any.
constexpr std::array<std::array<const char*, 2>, 16> LANDMARKS{{
    {"tourism", "attraction"},
    {"tourism", "museum"},
    {"tourism", "viewpoint"},
    {"tourism", "zoo"},
    {"historic", nullptr},
    {"amenity", "place_of_worship"},
    {"amenity", "theatre"},
    {"amenity", "casino"},
    {"amenity", "townhall"},
    {"amenity", "library"},
    {"amenity", "university"},
    {"leisure", "stadium"},
    {"man_made", "lighthouse"},
    {"place", "suburb"},
    {"place", "quarter"},
    {"place", "neighbourhood"},
}};

/// Buildings without a height tag: a few storeys, varied by id so a street is not flat.
constexpr double STOREY = 3.2;
// Together with HEIGHT_STEPS this gives 9, 10.5, 12, 13.5 or 15 m.
constexpr double DEFAULT_HEIGHT = 9.0, HEIGHT_STEP = 1.5;
constexpr int HEIGHT_STEPS = 5;
constexpr double MIN_HEIGHT = 2.5, MAX_HEIGHT = 250.0;
// Must agree with the range promised for Building::c, 0..11.
constexpr int WALL_COLOURS = 12;

// The value may be null, as a missing tag is; the wanted text may not.
bool is(const char* value, const char* wanted) { return value && std::strcmp(value, wanted) == 0; }

/// A tag that says "not here on the surface": tunnel=yes (any value but "no"), covered=yes.
bool underground(const osmium::TagList& tags) {
    const char* tunnel = tags["tunnel"];
    if (tunnel && !is(tunnel, "no")) return true;
    if (is(tags["covered"], "yes") || is(tags["indoor"], "yes")) return true;
    const char* layer = tags["layer"];
    // Text that is not a number counts as 0 and stays on the surface; "-1" is dropped.
    return layer && std::atof(layer) < 0.0;
}

/// A well-mixed hash of an id (splitmix64), so neighbours get unlike colours and heights.
uint64_t mix(int64_t id) {
    // Unsigned arithmetic wraps by definition, so negative ids and overflowing products are fine.
    // The result depends on the id alone, which keeps a building's look the same from run to run.
    uint64_t z = static_cast<uint64_t>(id) + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Exact comparison is enough here, because equal coordinates project to equal doubles; points that
// are merely close are both kept.
bool same(const Point& a, const Point& b) { return a.x == b.x && a.z == b.z; }

/// Appends a point unless it repeats the one before.
void push_point(Points& pts, Point p) {
    if (pts.empty() || !same(pts.back(), p)) pts.push_back(p);
}

/// An outer ring as an open polygon: a closed way repeats its first point last, which would
/// make a zero-length edge.
Points open_ring(Points pts) {
    while (pts.size() > 1 && same(pts.front(), pts.back())) pts.pop_back();
    return pts;
}

// ---- the handler ----

class TownHandler : public osmium::handler::Handler {
  public:
    // Keeps references only, so the projection and the output must outlive the handler.
    TownHandler(const LocalProjection& projection, Features& out)
        : projection_(projection), out_(out) {}

    void node(const osmium::Node& node) {
        if (!node.location().valid()) return;
        const char* name = node.tags()["name"];
        if (!name || !*name || !landmark(node.tags())) return;
        out_.pois.push_back({node.id(), project(node.location()), name});
    }

    void way(const osmium::Way& way) {
        const osmium::TagList& tags = way.tags();
        // With area=yes the way is the outline of a surface and not a centre line, so it gives no
        // road or river.
        if (underground(tags) || is(tags["area"], "yes")) return;
        if (const char* highway = tags["highway"]) road(way, highway);
        if (const char* waterway = tags["waterway"]) river(way, waterway);
    }

    // Receives closed ways and multipolygon relations alike. The tests below are independent, so
    // one area can be a building, a park and a landmark at once.
    void area(const osmium::Area& area) {
        const osmium::TagList& tags = area.tags();
        if (underground(tags)) return;
        std::vector<Points> rings;
        // Each outer ring becomes a feature of its own under the same area id. Inner rings are not
        // read, so a courtyard is filled in.
        for (const osmium::OuterRing& ring : area.outer_rings()) {
            Points pts;
            for (const osmium::NodeRef& nr : ring)
                if (nr.location().valid()) push_point(pts, project(nr.location()));
            pts = open_ring(std::move(pts));
            // Fewer than three distinct corners enclose nothing.
            if (pts.size() >= 3) rings.push_back(std::move(pts));
        }
        if (rings.empty()) return;
        const int64_t id = area.id();
        const char* building = tags["building"];
        if (building && !is(building, "no")) {
            double h = building_height(tags, id);
            int c = static_cast<int>(mix(id) % WALL_COLOURS);
            // The points are copied, not moved, because the park, water and landmark steps below
            // may still need the same rings.
            for (Points& pts : rings) out_.buildings.push_back({id, pts, h, c});
        }
        if (const char* kind = green_kind(tags))
            for (Points& pts : rings) out_.parks.push_back({id, pts, kind});
        if (is_water(tags))
            for (Points& pts : rings) out_.water.push_back({id, pts});
        const char* name = tags["name"];
        // One landmark per area, placed by its first ring, however many rings it has. The early
        // return above guarantees that rings[0] exists.
        if (name && *name && landmark(tags)) out_.pois.push_back({id, centroid(rings[0]), name});
    }

  private:
    Point project(const osmium::Location& loc) const {
        return projection_.project(loc.lat(), loc.lon());
    }

    // Relies on the locations handler having run on this way first. Nodes without a location are
    // skipped, so the line joins their neighbours directly.
    Points line_points(const osmium::Way& way) const {
        Points pts;
        for (const osmium::NodeRef& nr : way.nodes())
            if (nr.location().valid()) push_point(pts, project(nr.location()));
        return pts;
    }

    void road(const osmium::Way& way, const char* highway) {
        const RoadClass* road_class = nullptr;
        for (const RoadClass& rc : ROAD_CLASSES)
            if (is(highway, rc.highway)) road_class = &rc;
        if (!road_class) return;
        Points pts = line_points(way);
        // A single point left after the skipping has no direction to draw.
        if (pts.size() < 2) return;
        double w = road_width(way.tags(), *road_class);
        out_.roads.push_back({way.id(), std::move(pts), w, road_class->cls});
    }

    void river(const osmium::Way& way, const char* waterway) {
        for (const auto& [value, width] : RIVERS) {
            if (!is(waterway, value)) continue;
            Points pts = line_points(way);
            if (pts.size() < 2) return;
            // A missing tag is a null pointer, which a string_view must not be built from, hence
            // the test. A width of 60 becomes 40, and one of 0.4 becomes 1.
            double w =
                std::clamp(parse_length(way.tags()["width"] ? way.tags()["width"] : "", width),
                           MIN_WIDTH, MAX_WIDTH);
            out_.rivers.push_back({way.id(), std::move(pts), w, ""});
            return;
        }
    }

    // Tries the width tag, then the lanes for classes that carry cars, then the table's default.
    static double road_width(const osmium::TagList& tags, const RoadClass& rc) {
        if (const char* width = tags["width"]) {
            // The fallback 0 serves as "no number", since parse_length otherwise returns positive
            // values only; "wide" therefore goes on to the lanes.
            double w = parse_length(width, 0.0);
            if (w > 0.0) return std::clamp(w, MIN_WIDTH, MAX_WIDTH);
        }
        const char* lanes = tags["lanes"];
        bool motor = false;
        for (const char* c : LANE_CLASSES) motor = motor || is(rc.cls, c);
        if (lanes && motor) {
            double n = parse_length(lanes, 0.0);
            if (n >= 1.0)
                return std::clamp(std::floor(n) * LANE_WIDTH + KERBS, MIN_WIDTH, MAX_WIDTH);
        }
        return rc.width;
    }

    // The height tag wins over the storeys: four levels alone give 12.8 m. A zero or unreadable
    // value in one source passes on to the next.
    static double building_height(const osmium::TagList& tags, int64_t id) {
        double h = 0.0;
        if (const char* height = tags["height"]) h = parse_length(height, 0.0);
        if (h <= 0.0)
            if (const char* levels = tags["building:levels"])
                h = parse_length(levels, 0.0) * STOREY;
        if (h <= 0.0)
            h = DEFAULT_HEIGHT +
                HEIGHT_STEP * static_cast<double>(mix(id ^ 0x5bd1e995) % HEIGHT_STEPS);
        return std::clamp(h, MIN_HEIGHT, MAX_HEIGHT);
    }

    static const char* green_kind(const osmium::TagList& tags) {
        // The first matching row wins, so the order of GREENS decides for areas with several green
        // tags: a garden that is also natural=wood stays "garden".
        for (const auto& [key, value, kind] : GREENS)
            if (is(tags[key], value)) return kind;
        return nullptr;
    }

    static bool is_water(const osmium::TagList& tags) {
        for (const auto& [key, value] : WATERS)
            if (is(tags[key], value)) return true;
        return false;
    }

    static bool landmark(const osmium::TagList& tags) {
        for (const auto& [key, value] : LANDMARKS) {
            const char* v = tags[key];
            // The null test must come before is(), which cannot take a null wanted text.
            if (v && (!value || is(v, value))) return true;
        }
        return false;
    }

    // The mean of the corners, not the centre of the surface: a 10 m square with an extra point
    // halfway along its z = 0 side gives z = 20 / 5 = 4, not 5. The ring must not be empty.
    static Point centroid(const Points& pts) {
        Point c;
        for (const Point& p : pts) c = {c.x + p.x, c.z + p.z};
        double n = static_cast<double>(pts.size());
        return {c.x / n, c.z / n};
    }

    const LocalProjection& projection_;
    Features& out_;
};

// Matches on the key alone, and the handler checks the values later. An area with none of these
// keys is not assembled and never reaches area().
osmium::TagsFilter area_filter() {
    osmium::TagsFilter filter{false};
    for (const char* key : {"building", "leisure", "landuse", "natural", "waterway", "water",
                            "amenity", "tourism", "historic"})
        filter.add_rule(true, osmium::TagMatcher{key});
    return filter;
}

using LocationIndex =
    osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;

// The first pass uses up its input, so `again` must supply a fresh File on the same data for the
// second.
Features read(const osmium::io::File& file, const ReadOptions& options,
              const std::function<osmium::io::File()>& again) {
    Features out;
    const LocalProjection projection(options.center_lat, options.center_lon);
    osmium::area::Assembler::config_type config;
    osmium::area::MultipolygonManager<osmium::area::Assembler> manager{config, area_filter()};
    try {
        // Pass 1: which ways make up multipolygon relations.
        if (options.progress) options.progress(1, 0.0);
        osmium::relations::read_relations(file, manager);
        if (options.progress) options.progress(1, 1.0);

        // Pass 2: node locations for the ways, then every feature; areas come back from the
        // assembler as they are completed.
        LocationIndex index;
        osmium::handler::NodeLocationsForWays<LocationIndex> locations{index};
        // An extract cut at a border has ways whose nodes are absent. Without this call the first
        // such node would throw; with it the location stays invalid and the handler skips it.
        locations.ignore_errors();
        TownHandler handler{projection, out};
        osmium::io::Reader reader{again(), osmium::osm_entity_bits::object};
        const double size = static_cast<double>(reader.file_size());
        while (osmium::memory::Buffer buffer = reader.read()) {
            // The order matters: `locations` writes the coordinates into each way before the
            // handler and the area assembly use them. Finished areas arrive through the callback,
            // in between the other objects.
            osmium::apply(buffer, locations, handler,
                          manager.handler([&handler](osmium::memory::Buffer&& areas) {
                              osmium::apply(areas, handler);
                          }));
            // A size of 0 would mean dividing by zero, so those inputs report only the start and
            // the end of the pass.
            if (options.progress && size > 0.0)
                options.progress(2, std::min(1.0, static_cast<double>(reader.offset()) / size));
        }
        // Closing explicitly lets a late reading error throw here, where it is caught; a
        // destructor could not report it.
        reader.close();
        if (options.progress) options.progress(2, 1.0);
    } catch (const std::exception& e) {
        // Also wraps exceptions thrown by the progress callback.
        throw ReadError(e.what());
    }
    return out;
}

}  // namespace

double parse_length(std::string_view text, double fallback) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    double value = 0.0;
    // Takes the longest number at the start, whatever the locale, and needs no terminating zero.
    // It does not skip spaces itself, hence the loop above.
    auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    // "inf" parses without an error, so finiteness is tested separately. Zero and negative numbers
    // also give the fallback, which is returned unchanged.
    if (ec != std::errc() || !std::isfinite(value) || value <= 0.0) return fallback;
    std::string_view unit = text.substr(static_cast<size_t>(end - text.data()));
    while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
    // "40 ft" gives 12.192. Other units, or none, leave the number as it is.
    if (unit.starts_with("ft") || unit.starts_with("'")) value *= 0.3048;
    return value;
}

Features read_osm_file(const std::filesystem::path& path, const ReadOptions& options) {
    std::error_code ec;
    // With an error code the check returns false instead of throwing, so an unreachable path or a
    // folder also ends as ReadError.
    if (!std::filesystem::is_regular_file(path, ec))
        throw ReadError("cannot read '" + path.string() + "': no such file");
    const std::string name = path.string();
    return read(osmium::io::File{name}, options, [&name] { return osmium::io::File{name}; });
}

Features read_osm_bytes(std::string_view bytes, const std::string& format,
                        const ReadOptions& options) {
    // Passes on a pointer into the caller's bytes, which must stay alive until the reading is
    // over.
    auto file = [&] { return osmium::io::File{bytes.data(), bytes.size(), format}; };
    try {
        // The first file() runs before read() enters its own try block, so the handlers below are
        // needed for what it throws.
        return read(file(), options, file);
    } catch (const ReadError&) {
        // Must stand before the general handler, since a ReadError is a std::exception too and
        // would be wrapped a second time.
        throw;
    } catch (const std::exception& e) {
        throw ReadError(e.what());
    }
}

}  // namespace osm_to_map
