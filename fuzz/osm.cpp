// The map converter's reader: the bytes as an OpenStreetMap XML extract, read through libosmium
// the way tools/osm_to_map reads a file (relations first, then node locations, ways and the
// assembled areas), then cut into the map folder's files, which the game's own parsers read
// back. Any input gives a clean read error or features that are whole: finite points, lines of
// two points or more, rings of three or more without a repeated last point, widths, heights
// and colours in their ranges.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/io/json.h"
#include "fuzz/support/fuzz_support.h"
#include "game/systems/town_map_data.h"
#include "map_writer.h"
#include "osm_reader.h"

namespace osm = osm_to_map;

namespace {

// The reader's bounds on what it keeps (tools/osm_to_map/osm_reader.cpp).
constexpr double MIN_WIDTH = 1.0, MAX_WIDTH = 40.0;
constexpr double MIN_HEIGHT = 2.5, MAX_HEIGHT = 250.0;

bool finite(const osm::Point& p) { return std::isfinite(p.x) && std::isfinite(p.z); }
bool same(const osm::Point& a, const osm::Point& b) { return a.x == b.x && a.z == b.z; }

void require_points(const osm::Points& pts, size_t at_least) {
    fuzz::require(pts.size() >= at_least, "enough points for the feature");
    for (size_t i = 0; i < pts.size(); ++i) {
        fuzz::require(finite(pts[i]), "finite points");
        fuzz::require(i == 0 || !same(pts[i], pts[i - 1]), "no point repeats the one before");
    }
}

void require_ring(const osm::Points& pts) {
    require_points(pts, 3);
    fuzz::require(!same(pts.front(), pts.back()), "a ring does not repeat its first point");
}

void require_features(const osm::Features& f) {
    for (const osm::Park& p : f.parks) require_ring(p.pts);
    for (const osm::WaterArea& w : f.water) require_ring(w.pts);
    for (const osm::Line& r : f.rivers) {
        require_points(r.pts, 2);
        fuzz::require(r.w >= MIN_WIDTH && r.w <= MAX_WIDTH, "river widths within 1..40 m");
    }
    for (const osm::Line& r : f.roads) {
        require_points(r.pts, 2);
        fuzz::require(r.w >= MIN_WIDTH && r.w <= MAX_WIDTH, "road widths within 1..40 m");
        fuzz::require(!r.cls.empty(), "roads have a class");
    }
    for (const osm::Building& b : f.buildings) {
        require_ring(b.pts);
        fuzz::require(b.h >= MIN_HEIGHT && b.h <= MAX_HEIGHT, "heights within 2.5..250 m");
        fuzz::require(b.c >= 0 && b.c < 12, "colour indices within 0..11");
    }
    for (const osm::Poi& p : f.pois)
        fuzz::require(finite(p.at) && !p.name.empty(), "landmarks have a place and a name");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    osm::Features features;
    try {
        features = osm::read_osm_bytes(fuzz::text_of(data, size), "osm", {});
    } catch (const osm::ReadError&) {
        return 0;  // what the converter reports as a clear error
    }
    require_features(features);
    // The folder the converter writes, as the game reads it.
    const osm::MapFiles map = osm::make_map(features, {});
    for (const auto& [name, text] : map.files)
        fuzz::require(grivvy::town_map::parse_object(text).has_value(),
                      "every written file is a JSON object");
    return 0;
}
