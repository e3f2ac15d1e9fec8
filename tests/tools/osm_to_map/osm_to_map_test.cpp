// The converter on small extracts written by the tests: what it keeps of each kind of feature,
// how it cuts lines at chunk edges, the yard kept free, its command line and its errors. The
// files it writes are read back through the game's own readers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <glm/geometric.hpp>
#include <map>
#include <sstream>

#include "cli.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "game/core/map_folder.h"
#include "game/systems/town_map_data.h"
#include "map_writer.h"
#include "osm_fixture.h"
#include "osm_reader.h"
#include "support/temp_dir.h"

using namespace osm_to_map;
namespace tmap = grivvy::town_map;
using Tags = std::vector<std::pair<std::string, std::string>>;

namespace {

// One run of the converter in memory: the raw text of each output file, and the same data read
// back. Chunks are keyed by their name in the manifest, such as "-2_0", and the std::map visits
// them in text order, not by position on the map.
struct Converted {
    MapFiles files;
    tmap::Manifest manifest;
    std::map<std::string, tmap::Chunk> chunks;

    // Joins the chunks' buildings into one list and drops the chunk keys. A building written to
    // two chunks would appear twice here, so the size checks in the tests also catch duplicates.
    std::vector<tmap::Building> buildings() const {
        std::vector<tmap::Building> out;
        for (auto& [k, c] : chunks) out.insert(out.end(), c.buildings.begin(), c.buildings.end());
        return out;
    }
    // Keeps the chunk key beside each road, because a way that crosses a chunk edge comes back as
    // one entry per piece and the key tells which piece it is.
    std::vector<std::pair<std::string, tmap::Road>> roads() const {
        std::vector<std::pair<std::string, tmap::Road>> out;
        for (auto& [k, c] : chunks)
            for (const tmap::Road& r : c.roads) out.emplace_back(k, r);
        return out;
    }
};

// Goes from fixture XML through the reader and map maker to parsed structures, without touching
// the disk. It uses EXPECT rather than ASSERT throughout, since gtest's ASSERT macros can only be
// used in functions returning void.
Converted convert(const OsmFixture& osm, MapOptions options = {}) {
    options.name = "Test";
    Converted out;
    out.files = make_map(read_osm_bytes(osm.xml(), "osm", {}), options);
    // A missing manifest.json makes at() throw, which fails the test. Text that doesn't parse
    // becomes an empty object instead.
    out.manifest = tmap::parse_manifest(
        tmap::parse_object(out.files.files.at("manifest.json")).value_or(grivvy::Json::object()));
    for (const std::string& key : out.manifest.chunks) {
        auto text = out.files.files.find("chunk_" + key + ".json");
        EXPECT_NE(text, out.files.files.end()) << key;
        // The EXPECT above records the failure but carries on, so this skip keeps the end iterator
        // from being dereferenced below.
        if (text == out.files.files.end()) continue;
        auto parsed = tmap::parse_object(text->second);
        EXPECT_TRUE(parsed) << key;
        out.chunks[key] = tmap::parse_chunk(parsed.value_or(grivvy::Json::object()));
    }
    // The extra one is manifest.json. Together with the lookups above, this shows that the listed
    // chunks and the written chunk files match, with no unlisted file left over.
    EXPECT_EQ(out.files.files.size(), out.manifest.chunks.size() + 1);
    return out;
}

// The shoelace formula. Starting with the edge from the last point to the first closes the ring,
// so it expects footprints without a repeated first corner, though a repeat would only add zero.
// The absolute value makes either winding count the same, and an empty list gives 0.
float area(const tmap::Points& pts) {
    float sum = 0.0f;
    for (size_t i = 0; i < pts.size(); ++i) {
        glm::vec2 p = pts[(i + pts.size() - 1) % pts.size()], q = pts[i];
        sum += p.x * q.y - q.x * p.y;
    }
    return std::fabs(sum) * 0.5f;
}

// Calls the command line in process, with args holding no program name. The strings passed in are
// overwritten, not appended to, so one pair can serve several runs. The tests below expect 0 for
// success, 1 for input or output that fails and 2 for bad arguments.
int run(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr) {
    std::ostringstream o, e;
    int code = run_cli(args, o, e);
    if (out) *out = o.str();
    if (err) *err = e.str();
    return code;
}

}  // namespace

TEST(OsmToMap, BuildingsKeepHeightColourAndAnOpenFootprint) {
    OsmFixture osm;
    // Hand-edited files use negative ids; extracts are sorted with those first.
    osm.square(230, 50, 10, {{"building", "yes"}}, -77);
    // Of the eight shapes here, building=no and the lone building:part must vanish, which leaves
    // the six counted below.
    osm.square(50, 50, 10, {{"building", "yes"}, {"height", "12 m"}});
    osm.square(80, 50, 10, {{"building", "apartments"}, {"building:levels", "4"}});
    osm.square(110, 50, 10, {{"building", "yes"}, {"height", "40 ft"}});
    osm.square(140, 50, 10, {{"building", "yes"}});
    osm.square(170, 50, 10, {{"building", "no"}});
    osm.square(200, 50, 10, {{"building:part", "yes"}});
    // The outer way has no tags of its own, so the building can only come from the relation that
    // refers to it.
    long outer = osm.square(50, 100, 12, {});
    osm.multipolygon(outer, {{"building", "yes"}, {"height", "30"}});
    Converted map = convert(osm);
    std::vector<tmap::Building> b = map.buildings();
    ASSERT_EQ(b.size(), 6u);
    EXPECT_EQ(map.manifest.count("buildings"), 6);
    std::map<int, float> height_at;  // by the footprint's lowest corner, x * 1000 + z
    for (const tmap::Building& one : b) {
        SCOPED_TRACE(one.pts[0].x);
        ASSERT_EQ(one.pts.size(), 4u) << "the closing repeat of the first corner is dropped";
        EXPECT_NE(one.pts.front(), one.pts.back());
        glm::vec2 lo = one.pts[0];
        for (glm::vec2 p : one.pts) lo = glm::min(lo, p);
        // The multipolygon's square has sides of 12 and its lowest z is 100, hence 144. The others
        // have sides of 10 and start at z = 50, hence 100.
        EXPECT_NEAR(area(one.pts), lo.y > 99 ? 144.0f : 100.0f, 0.5f);
        EXPECT_GE(one.c, 0);
        EXPECT_LT(one.c, 12);
        // Rounding to whole metres makes a stable key out of coordinates that may come back
        // slightly off: a corner at (80, 50) gives 80050.
        height_at[int(std::lround(lo.x)) * 1000 + int(std::lround(lo.y))] = one.h;
    }
    // Looking up a missing key with [] inserts a height of 0, so a lost building fails these
    // height checks too.
    EXPECT_FLOAT_EQ(height_at[50050], 12.0f);
    // Four levels at 3.2 m each.
    EXPECT_NEAR(height_at[80050], 12.8f, 0.03f);
    // 40 ft is 12.192 m, and the tolerance leaves room for rounding to a tenth.
    EXPECT_NEAR(height_at[110050], 12.2f, 0.03f);
    // With no height or level tag the converter picks a height itself, so only its range is fixed
    // here.
    EXPECT_GE(height_at[140050], 9.0f);
    EXPECT_LE(height_at[140050], 15.0f);
    EXPECT_TRUE(height_at.contains(230050));
    EXPECT_FLOAT_EQ(height_at[50100], 30.0f) << "a multipolygon building";
}

// The yard reaches 17 m from the origin along both axes. A building is dropped when it overlaps
// that square, which needs overlap in x and z at once; touching the edge isn't enough.
TEST(OsmToMap, TheYardsSquareIsKeptFreeOfBuildings) {
    OsmFixture osm;
    osm.square(-5, -5, 10, {{"building", "yes"}});     // on the yard
    osm.square(10, -40, 10, {{"building", "yes"}});    // reaches into it along x only: kept
    osm.square(16, 10, 10, {{"building", "yes"}});     // one corner inside
    osm.square(-60, -60, 200, {{"building", "yes"}});  // all around it
    osm.square(17, 17, 10, {{"building", "yes"}});     // touching its corner from outside
    osm.square(-30, 0, 12.9, {{"building", "yes"}});   // up to x = -17.1
    std::vector<tmap::Building> b = convert(osm).buildings();
    // The count matters as much as the loop below. The building all around the yard has no corner
    // inside it, so the corner test alone would not notice if it were kept.
    ASSERT_EQ(b.size(), 3u);
    for (const tmap::Building& one : b)
        for (glm::vec2 p : one.pts) {
            SCOPED_TRACE(testing::Message() << p.x << " " << p.y);
            EXPECT_FALSE(std::fabs(p.x) < 17.0f && std::fabs(p.y) < 17.0f);
        }
}

// Each row is converted as a map of its own, so a road that should be left out shows up as an
// empty list and can't be mistaken for another row's.
TEST(OsmToMap, RoadsKeepClassAndWidthAndSkipWhatIsNotOnTheSurface) {
    struct Case {
        Tags tags;
        const char* cls;  // nullptr: left out
        float w;
    };
    // The rows show which source wins for the width. A readable width tag comes first but is
    // capped, so 500 becomes 40. An unreadable one such as "abc" falls back to the class's 4 m.
    // Lanes widen a residential street to 7.6 m but leave a footway at 2 m. The value "no" for a
    // tunnel counts as no tunnel.
    const Case cases[] = {
        {{{"highway", "primary"}, {"width", "8 m"}}, "primary", 8.0f},
        {{{"highway", "motorway"}}, "trunk", 14.0f},
        {{{"highway", "residential"}, {"lanes", "2"}}, "residential", 7.6f},
        {{{"highway", "footway"}, {"lanes", "2"}}, "footway", 2.0f},
        {{{"highway", "steps"}}, "footway", 2.0f},
        {{{"highway", "cycleway"}}, "path", 1.8f},
        {{{"highway", "service"}, {"width", "abc"}}, "service", 4.0f},
        {{{"highway", "tertiary"}, {"width", "500"}}, "tertiary", 40.0f},
        {{{"highway", "primary"}, {"tunnel", "yes"}}, nullptr, 0},
        {{{"highway", "primary"}, {"tunnel", "building_passage"}}, nullptr, 0},
        {{{"highway", "secondary"}, {"layer", "-1"}}, nullptr, 0},
        {{{"highway", "pedestrian"}, {"area", "yes"}}, nullptr, 0},
        {{{"highway", "construction"}}, nullptr, 0},
        {{{"highway", "primary"}, {"tunnel", "no"}}, "primary", 12.0f},
    };
    for (const Case& c : cases) {
        // Several rows share the value "primary", so the second tag's key is added to tell them
        // apart in a failure message.
        SCOPED_TRACE(c.tags[0].second + (c.tags.size() > 1 ? " " + c.tags[1].first : ""));
        OsmFixture osm;
        // The bend lies wholly inside one chunk, so the way must come back as one piece with its
        // three points intact.
        osm.way({{40, 40}, {80, 40}, {80, 70}}, c.tags);
        auto roads = convert(osm).roads();
        if (!c.cls) {
            EXPECT_TRUE(roads.empty());
            continue;
        }
        ASSERT_EQ(roads.size(), 1u);
        EXPECT_EQ(roads[0].second.cls, c.cls);
        EXPECT_NEAR(roads[0].second.w, c.w, 0.03f);
        EXPECT_EQ(roads[0].second.pts.size(), 3u);
    }
}

TEST(OsmToMap, LinesAreCutAtChunkEdgesIntoPiecesThatMeet) {
    OsmFixture osm;
    // With chunks of 200 m this way crosses x = -200, 0 and 200, which makes four pieces.
    osm.way({{-350, 50}, {350, 50}}, {{"highway", "primary"}});
    osm.way({{100, 100}, {150, 100}, {150, 150}},
            {{"highway", "tertiary"}, {"junction", "roundabout"}}, true);
    // If this way were kept it would add chunk keys of its own, and both the way count and the
    // piece count below would be too high.
    osm.way({{-1500, 60}, {-1300, 60}}, {{"highway", "primary"}});  // outside the bounds
    Converted map = convert(osm);
    EXPECT_EQ(map.manifest.count("roads"), 2) << "ways, not pieces";
    std::map<std::string, tmap::Road> pieces;
    for (auto& [key, road] : map.roads())
        if (road.cls == "primary") pieces[key] = road;
    ASSERT_EQ(pieces.size(), 4u);
    // A key is the chunk's column and row, so "-2_0" spans x from -400 to -200 and "1_0" spans 200
    // to 400.
    const char* order[] = {"-2_0", "-1_0", "0_0", "1_0"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(order[i]);
        ASSERT_TRUE(pieces.contains(order[i]));
        const tmap::Points& pts = pieces[order[i]].pts;
        // Piece i starts at its chunk's left edge, for instance 0 when i is 2; the first starts
        // where the way does.
        EXPECT_NEAR(pts.front().x, i == 0 ? -350.0f : -400.0f + 200.0f * i, 50.1f);
        if (i > 0) {
            // The comparison is exact: both neighbours must store the same cut point, or a gap
            // could show at the chunk edge.
            EXPECT_EQ(pts.front(), pieces[order[i - 1]].pts.back()) << "pieces meet";
        }
    }
    EXPECT_FLOAT_EQ(pieces["-2_0"].pts.front().x, -350.0f);
    EXPECT_FLOAT_EQ(pieces["1_0"].pts.back().x, 350.0f);
    // A closed way keeps its repeated point as a line: the loop's last edge.
    for (auto& [key, road] : map.roads())
        if (road.cls == "tertiary") {
            EXPECT_EQ(road.pts.front(), road.pts.back());
        }
}

// All shapes lie between 0 and 200 on both axes, so nothing is cut and the per-chunk totals equal
// the number of features.
TEST(OsmToMap, ParksWaterRiversAndLandmarks) {
    OsmFixture osm;
    osm.square(40, 40, 30, {{"leisure", "park"}, {"name", "Green"}});  // a park is no landmark
    osm.square(80, 40, 30, {{"natural", "wood"}});
    osm.square(120, 40, 30, {{"landuse", "cemetery"}});
    osm.square(160, 40, 30, {{"landuse", "grass"}});
    osm.square(40, 100, 30, {{"natural", "water"}});
    osm.square(80, 100, 30, {{"landuse", "industrial"}});
    // The river is kept, while the stream below, running in a culvert, must not add to the count.
    osm.way({{0, 150}, {190, 150}}, {{"waterway", "river"}});
    osm.way({{0, 160}, {190, 160}}, {{"waterway", "stream"}, {"tunnel", "culvert"}});
    // Two nodes a metre apart with one name must give one landmark. The shop and the nameless
    // attraction after them give none.
    osm.node(30, 30, {{"tourism", "attraction"}, {"name", "Fountain"}});
    osm.node(31, 30, {{"historic", "monument"}, {"name", "Fountain"}});  // the same place
    osm.node(35, 35, {{"shop", "bakery"}, {"name", "Bread"}});
    osm.node(36, 36, {{"tourism", "attraction"}});
    // A landmark may also be an area: this building yields a point of interest as well as a
    // footprint.
    osm.square(100, 170, 20,
               {{"building", "yes"}, {"amenity", "place_of_worship"}, {"name", "Chapel"}});
    Converted map = convert(osm);
    std::map<std::string, int> kinds;
    std::vector<std::string> names;
    int water = 0, rivers = 0;
    for (auto& [key, c] : map.chunks) {
        for (auto& p : c.parks) ++kinds[p.kind];
        water += int(c.water.size());
        rivers += int(c.rivers.size());
        for (auto& p : c.pois) names.push_back(p.name);
    }
    // Comparing the whole map also rules out unexpected kinds: the wood is counted as a park, and
    // the industrial area appears nowhere.
    EXPECT_EQ(kinds, (std::map<std::string, int>{{"park", 2}, {"cemetery", 1}, {"grass", 1}}));
    EXPECT_EQ(water, 1);
    EXPECT_EQ(rivers, 1);
    // Sorting keeps the check independent of the order in which landmarks are written.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Chapel", "Fountain"}));
    EXPECT_EQ(map.manifest.count("pois"), 2);
    EXPECT_NE(map.manifest.attribution.find("OpenStreetMap"), std::string::npos);
    EXPECT_NE(map.manifest.attribution.find("ODbL"), std::string::npos);
}

TEST(OsmToMap, CommandLineHelpAndErrors) {
    std::string out, err;
    EXPECT_EQ(run({"--help"}, &out), 0);
    EXPECT_NE(out.find("usage: osm_to_map --center=LAT,LON"), std::string::npos);
    EXPECT_NE(out.find("OpenStreetMap"), std::string::npos);

    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // Some rows are well formed but make no usable map: 10,-5,-10,5 has its minimum x above its
    // maximum, and 100,100,200,200 leaves out the centre at 0,0. A radius of 20000 with chunks of
    // 25 would need 1600 chunks a side, over 2.5 million in all.
    const Case bad[] = {
        {{"in.osm", "out"}, "give the map's centre"},
        {{"--center=43.7", "in.osm", "out"}, "bad --center"},
        {{"--center=95,7", "in.osm", "out"}, "bad --center"},
        {{"--center=43.7,x", "in.osm", "out"}, "bad --center"},
        {{"--center=1,2", "in.osm"}, "give one INPUT"},
        {{"--center=1,2", "--bounds=1,2,3", "in.osm", "out"}, "bad --bounds"},
        {{"--center=1,2", "--bounds=10,-5,-10,5", "in.osm", "out"}, "bad --bounds"},
        {{"--center=1,2", "--bounds=100,100,200,200", "in.osm", "out"}, "bad --bounds"},
        {{"--center=1,2", "--bounds=-1,-1,a,1", "in.osm", "out"}, "bad --bounds"},
        {{"--center=1,2", "--bounds=-1e9,-1,1,1", "in.osm", "out"}, "bad --bounds"},
        {{"--center=1,2", "--radius=0", "in.osm", "out"}, "bad --radius"},
        {{"--center=1,2", "--chunk-size=1", "in.osm", "out"}, "bad --chunk-size"},
        {{"--center=1,2", "--radius=20000", "--chunk-size=25", "in.osm", "out"}, "too many chunks"},
        {{"--center=1,2", "--frobnicate", "in.osm", "out"}, "unknown option"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.says);
        // Code 2 sets a bad command line apart from the 1 of an unreadable input, so arguments
        // must be rejected before the input is opened.
        EXPECT_EQ(run(c.args, &out, &err), 2);
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }

    TempDir dir;
    EXPECT_EQ(run({"--center=0,0", (dir / "missing.osm.pbf").string(), (dir / "out").string()},
                  &out, &err),
              1);
    EXPECT_NE(err.find("cannot read '" + (dir / "missing.osm.pbf").string() + "'"),
              std::string::npos)
        << err;
    dir.write("broken.osm", "<osm><node id=");
    EXPECT_EQ(
        run({"--center=0,0", (dir / "broken.osm").string(), (dir / "out").string()}, &out, &err),
        1);
    // Neither failed run may leave a manifest, since that would make the folder look like a
    // finished map.
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "manifest.json"));
}

TEST(OsmToMap, WritesTheFolderAndRemovesChunksOfAnEarlierMap) {
    OsmFixture osm;
    osm.square(50, 50, 10, {{"building", "yes"}});
    osm.way({{-100, -50}, {100, -50}}, {{"highway", "residential"}});
    TempDir dir;
    const std::filesystem::path in = dir.write("town.osm", osm.xml());
    // Stands for a chunk of an earlier, larger map. It must go, while a file the converter doesn't
    // own, like the notes, must stay.
    dir.write("maps/town/chunk_9_9.json", "{}");
    dir.write("maps/town/notes.txt", "mine");
    std::string err;
    ASSERT_EQ(run({"--center=0,0", "--radius=500", in.string(), (dir / "maps/town").string()},
                  nullptr, &err),
              0)
        << err;
    // The building lies in 0_0 and the road at z = -50 crosses x = 0, giving -1_-1 and 0_-1. The
    // summary still says one road, as it counts ways and not pieces.
    EXPECT_NE(err.find("wrote 3 chunks to"), std::string::npos) << err;
    EXPECT_NE(err.find("1 roads, 1 buildings"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(dir / "maps/town/chunk_9_9.json"));
    EXPECT_TRUE(std::filesystem::exists(dir / "maps/town/notes.txt"));
    auto manifest = tmap::read_object(dir / "maps/town/manifest.json");
    ASSERT_TRUE(manifest);
    tmap::Manifest m = tmap::parse_manifest(*manifest);
    // No name was given, so the map takes that of its output folder.
    EXPECT_EQ(m.name, "town");
    EXPECT_EQ(m.bounds, (std::array<float, 4>{-500, -500, 500, 500}));
    EXPECT_EQ(m.chunks, (std::vector<std::string>{"-1_-1", "0_-1", "0_0"}));
    for (const std::string& key : m.chunks)
        EXPECT_TRUE(tmap::read_object(*grivvy::map_folder::chunk_path(dir / "maps/town", key)));
    // Quiet: no progress line and no summary.
    EXPECT_EQ(run({"-q", "--center=0,0", in.string(), (dir / "maps/town").string()}, nullptr, &err),
              0);
    EXPECT_EQ(err, "");
    // A file where the folder should be.
    dir.write("taken", "x");
    // The path exists but is a plain file, so the run must fail as an output error, not as a bad
    // argument.
    EXPECT_EQ(run({"--center=0,0", in.string(), (dir / "taken").string()}, nullptr, &err), 1);
    EXPECT_NE(err.find("is not a folder"), std::string::npos) << err;
}

TEST(OsmToMap, LengthTags) {
    // The fallback of -1 can't be a real length, so it marks rejected text. Zero, negative
    // numbers, empty text and 1e400, too large for a double, are all rejected. Feet convert at
    // 0.3048, so 40 ft is 12.192.
    const std::pair<const char*, double> cases[] = {
        {"12", 12.0},  {"12.5 m", 12.5}, {" 7", 7.0},  {"40 ft", 12.192}, {"10'", 3.048},
        {"abc", -1.0}, {"", -1.0},       {"-3", -1.0}, {"0", -1.0},       {"1e400", -1.0},
    };
    for (auto [text, metres] : cases) {
        SCOPED_TRACE(text);
        EXPECT_NEAR(parse_length(text, -1.0), metres, 1e-9);
    }
}
