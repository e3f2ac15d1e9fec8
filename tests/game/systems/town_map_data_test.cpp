// The map folder's name forms and the manifest and chunk readers: defaults for every field that
// is missing, of the wrong type, short or not numeric, and nothing that can name a file outside
// data/maps.
#include <gtest/gtest.h>

#include "engine/io/json.h"
#include "engine/io/paths.h"
#include "game/core/map_folder.h"
#include "game/systems/town_map_data.h"
#include "support/temp_dir.h"

using namespace grivvy;
namespace tmap = grivvy::town_map;

namespace {

// value() is taken unchecked, so the text passed here must be well-formed JSON. Syntax errors are
// tested through files instead.
Json parse(const char* text) { return engine::json::parse(text).value(); }

}  // namespace

TEST(MapFolder, AcceptsOnlyPlainIdsAndWholeNumberKeys) {
    struct Case {
        const char* text;
        // The answers expected from valid_map_id() and parse_chunk_key(). In this table a valid
        // key is also a valid id, but not the other way round.
        bool id, key;
    };
    // Dots, slashes, spaces and plus signs fail both checks. A key also needs exactly two whole
    // numbers joined by one underscore, each with at most one minus. "1234567_0" is refused as a
    // key although the number would fit an int, so the digits are limited too.
    const Case cases[] = {
        {"pimbora", true, false},    {"my-town_2", true, false}, {"", false, false},
        {"..", false, false},        {"../etc", false, false},   {"a/b", false, false},
        {"town.json", false, false}, {"0_0", true, true},        {"-1_-1", true, true},
        {"12_-340", true, true},     {"1_2/../x", false, false}, {"1.5_2", false, false},
        {"1_", true, false},         {"_1", true, false},        {"a_b", true, false},
        {"1_2_3", true, false},      {"+1_2", false, false},     {"1234567_0", true, false},
        {"--1_0", true, false},      {"1 _2", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(map_folder::valid_map_id(c.text), c.id);
        EXPECT_EQ(map_folder::parse_chunk_key(c.text).has_value(), c.key);
    }
    auto cell = map_folder::parse_chunk_key("-3_12");
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->x, -3);
    EXPECT_EQ(cell->y, 12);
    EXPECT_FALSE(map_folder::map_dir("../../etc"));
    // The folder is fine here and the key is not: chunk_path() checks the key itself and returns
    // no path, so callers must test the result before using it.
    EXPECT_FALSE(map_folder::chunk_path("/maps/x", "../../0_0"));
    EXPECT_EQ(map_folder::chunk_path("/maps/x", "-1_0")->string(), "/maps/x/chunk_-1_0.json");
}

TEST(MapFolder, HasMapOnlyWithAManifestObject) {
    TempDir game;
    // The game folder is a process-wide setting that the map functions read, so it must be set
    // before the first lookup and reset at the end, or later tests would search this temporary
    // folder.
    engine::io::set_game_dir(game.path());
    // An empty object is enough, since the manifest reader has defaults for its fields. The list
    // below is valid JSON of the wrong kind, and the third text stops halfway.
    game.write("data/maps/good/manifest.json", "{}");
    game.write("data/maps/list/manifest.json", "[1, 2]");
    game.write("data/maps/broken/manifest.json", "{\"name\": ");
    EXPECT_TRUE(map_folder::has_map("good"));
    EXPECT_FALSE(map_folder::has_map("list"));
    EXPECT_FALSE(map_folder::has_map("broken"));
    EXPECT_FALSE(map_folder::has_map("missing"));
    engine::io::set_game_dir({});
}

TEST(TownManifest, MissingOrBadFieldsTakeTheirDefaults) {
    // Bounds are taken whole or not at all: three numbers, one string among four, or a minimum
    // above its maximum (5 and -5) bring back all four defaults. A chunk size must be above 0.
    // North [0, 0] has no direction to normalise, and 1e300 is beyond the range of a float.
    const char* bad[] = {
        "{}",
        R"({"name": 3, "counts": [1], "chunks": "0_0", "chunk_size": "big",
            "bounds": [1, 2, 3], "north": [1], "attribution": false})",
        R"({"chunk_size": 0, "bounds": [-5, -5, "5", 5], "north": [0, 0]})",
        R"({"chunk_size": -200, "bounds": [5, -5, -5, 5], "north": ["e", 1]})",
        R"({"bounds": [-1e300, -5, 5, 5], "north": [1e300, 1e300]})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        tmap::Manifest m = tmap::parse_manifest(parse(text));
        EXPECT_EQ(m.name, "");
        // With no name to show, display_name() falls back to the id it is given.
        EXPECT_EQ(m.display_name("pimbora"), "pimbora");
        EXPECT_TRUE(m.chunks.empty());
        EXPECT_FLOAT_EQ(m.chunk_size, 200.0f);
        EXPECT_EQ(m.bounds, tmap::Manifest::DEFAULT_BOUNDS);
        EXPECT_EQ(m.north, glm::vec2(0.0f, -1.0f));
        EXPECT_EQ(m.attribution, "");
        EXPECT_EQ(m.count("roads"), 0.0);
    }
}

TEST(TownManifest, ReadsEveryFieldAndKeepsOnlyWellFormedKeys) {
    tmap::Manifest m = tmap::parse_manifest(parse(R"({
        "name": "Pimbora", "attribution": "OpenStreetMap contributors",
        "counts": {"roads": 120, "buildings": 1500, "note": "x"},
        "chunks": ["0_0", "../../x", "-1_0", 7, "0_0", "1.5_0", "-1_-1"],
        "chunk_size": 150, "bounds": [-300, -200, 300, 400], "north": [3, 4]})"));
    EXPECT_EQ(m.display_name("pimbora"), "Pimbora");
    EXPECT_EQ(m.count("roads"), 120);
    EXPECT_EQ(m.count("buildings"), 1500);
    // The counts are also kept whole as compact JSON, with the keys in their written order and the
    // non-numeric note still included.
    EXPECT_EQ(m.counts_text, R"({"roads":120,"buildings":1500,"note":"x"})");
    // Of seven entries, "../../x", 7 and "1.5_0" are malformed and the second "0_0" is a repeat.
    // The remaining three keep the order in which they first appear.
    EXPECT_EQ(m.chunks, (std::vector<std::string>{"0_0", "-1_0", "-1_-1"}));
    EXPECT_FLOAT_EQ(m.chunk_size, 150.0f);
    EXPECT_EQ(m.bounds, (std::array<float, 4>{-300, -200, 300, 400}));
    // North is scaled to length 1: [3, 4] has length 5, giving 3 / 5 = 0.6 and 4 / 5 = 0.8.
    EXPECT_FLOAT_EQ(m.north.x, 0.6f);
    EXPECT_FLOAT_EQ(m.north.y, 0.8f);
}

TEST(TownChunk, DropsBadPointsAndRepeatedCorners) {
    tmap::Chunk c = tmap::parse_chunk(parse(R"({
        "buildings": [
            {"pts": [[0, 0], [10, 0], [10, 10], [0, 10], [0, 0]], "h": 12, "c": 3},
            {"pts": [[0, 0], [5], "x", [5, "a"], [5, 0], [5, 0], [5, 5], null, [1e300, 0]]},
            "not an object"],
        "roads": [{"pts": [[0, 0], [0, 0], [10, 0]], "w": "wide", "cls": 4}],
        "rivers": [{"pts": [[0, 0], [10, 0], [0, 0]], "w": 12}],
        "parks": [{"pts": [[0, 0], [9, 0], [9, 9], [0, 0]], "kind": "park"}],
        "pois": [{"x": "east", "z": 3.5, "name": "Casino"}, {"name": 5}],
        "water": 12})"));
    // An entry that is not an object is dropped, while one with bad fields stays and has those
    // fields replaced.
    ASSERT_EQ(c.buildings.size(), 2u);
    EXPECT_EQ(c.buildings[0].pts.size(), 4u) << "the closing repeat of the first corner";
    EXPECT_FLOAT_EQ(c.buildings[0].h, 12.0f);
    EXPECT_EQ(c.buildings[0].c, 3);
    // [5], "x", [5, "a"], null and [1e300, 0] are dropped, and the second [5, 0] merges with the
    // one before it. The good points around them survive in order.
    EXPECT_EQ(c.buildings[1].pts, (tmap::Points{{0, 0}, {5, 0}, {5, 5}}));
    EXPECT_FLOAT_EQ(c.buildings[1].h, 10.0f);
    ASSERT_EQ(c.roads.size(), 1u);
    EXPECT_EQ(c.roads[0].pts.size(), 2u);
    EXPECT_FLOAT_EQ(c.roads[0].w, 6.0f);
    EXPECT_EQ(c.roads[0].cls, "");
    ASSERT_EQ(c.rivers.size(), 1u);
    EXPECT_EQ(c.rivers[0].pts.size(), 3u) << "a line keeps a loop's closing point";
    // A park is an area, so the closing repeat goes and four points become three, unlike the river
    // above.
    EXPECT_EQ(c.parks[0].pts.size(), 3u);
    ASSERT_EQ(c.pois.size(), 2u);
    // Coordinates default one by one: "east" becomes 0 while z keeps its 3.5. A polygon point with
    // one bad coordinate is dropped instead.
    EXPECT_EQ(c.pois[0].at, glm::vec2(0.0f, 3.5f));
    EXPECT_EQ(c.pois[0].name, "Casino");
    EXPECT_TRUE(c.water.empty());
}

TEST(TownChunk, ColourIndexIsNeverNegative) {
    // The remainder by 12 is shifted up when negative: -13 leaves -1, which becomes 11. For
    // -5000000001 the remainder is -9, giving 3. That value needs 64 bits; cut to 32 bits first it
    // would be -705032705 and give 7, so the reduction has to come before the narrowing.
    const std::pair<long long, int> cases[] = {{0, 0},   {11, 11}, {12, 0},   {25, 1},
                                               {-1, 11}, {-12, 0}, {-13, 11}, {-5000000001LL, 3}};
    for (auto [c, index] : cases) {
        SCOPED_TRACE(c);
        EXPECT_EQ(tmap::colour_index(c), index);
    }
    tmap::Chunk c =
        tmap::parse_chunk(parse(R"({"buildings": [{"pts": [], "c": -7}, {"pts": [], "c": 2.9}]})"));
    // -7 + 12 = 5, and 2.9 loses its fraction rather than rounding to 3. Both buildings are kept
    // although they have no points.
    EXPECT_EQ(c.buildings[0].c, 5);
    EXPECT_EQ(c.buildings[1].c, 2);
}

TEST(TownOutline, ReadsEveryListedChunkAndPassesOverBrokenOnes) {
    TempDir game;
    engine::io::set_game_dir(game.path());
    game.write("data/maps/t/manifest.json",
               R"({"north": [1, 0], "chunks": ["0_0", "1_0", "2_0"]})");
    game.write(
        "data/maps/t/chunk_0_0.json",
        R"({"roads": [{"pts": [[0, 0], [5, 0]], "w": 4}], "parks": [{"pts": [[0,0],[1,0],[1,1]]}]})");
    // The broken chunk sits between two good ones, so the water read from chunk 2_0 shows that
    // reading carries on after a failure.
    game.write("data/maps/t/chunk_1_0.json", "not json");
    game.write("data/maps/t/chunk_2_0.json", R"({"water": [{"pts": [[0,0],[1,0],[1,1]]}]})");
    std::optional<tmap::Outline> o = tmap::read_outline("t");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->north, glm::vec2(1.0f, 0.0f));
    ASSERT_EQ(o->roads.size(), 1u);
    EXPECT_FLOAT_EQ(o->roads[0].w, 4.0f);
    EXPECT_EQ(o->parks.size(), 1u);
    EXPECT_EQ(o->water.size(), 1u);
    // A map that cannot be read gives no outline at all, which callers can tell apart from an
    // outline with empty lists.
    EXPECT_FALSE(tmap::read_outline("missing"));
    EXPECT_FALSE(tmap::read_outline("../data/maps/t"));
    engine::io::set_game_dir({});
}
