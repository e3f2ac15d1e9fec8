// The converter on the real Monaco extract (reached through GRIVVY_SHARED_DIR, never copied into
// the repository): the shipped map data/maps/pimbora is exactly what it makes, with a lively town
// around the yard, known places in it and the yard's square free of buildings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "cli.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"
#include "game/core/map_folder.h"
#include "game/systems/town_map_data.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
namespace tmap = grivvy::town_map;

namespace {

constexpr uintmax_t MAX_SHIPPED_BYTES = 12u * 1000u * 1000u;

fs::path extract() {
    const char* shared = std::getenv("GRIVVY_SHARED_DIR");
    return shared ? fs::path(shared) / "data/osm/monaco.osm.pbf" : fs::path();
}

std::string number(double v) {
    std::ostringstream s;
    s.precision(12);
    s << v;
    return s.str();
}

}  // namespace

TEST(MonacoExtract, MakesTheShippedMapOfPimbora) {
    const fs::path pbf = extract();
    if (pbf.empty() || !fs::exists(pbf)) GTEST_SKIP() << "no extract at " << pbf;
    const fs::path shipped = engine::io::game_path("data/maps/pimbora");
    auto shipped_manifest = tmap::read_object(shipped / "manifest.json");
    ASSERT_TRUE(shipped_manifest);
    // The manifest keeps the centre it was made around.
    const grivvy::Json& centre = (*shipped_manifest)["center"];
    ASSERT_TRUE(centre.is_array() && centre.size() == 2);
    tmap::Manifest m = tmap::parse_manifest(*shipped_manifest);
    const auto& b = m.bounds;

    TempDir out;
    std::ostringstream o, e;
    std::vector<std::string> args{
        "--center=" + number(centre[0].get<double>()) + "," + number(centre[1].get<double>()),
        "--bounds=" + number(b[0]) + "," + number(b[1]) + "," + number(b[2]) + "," + number(b[3]),
        "--chunk-size=" + number(m.chunk_size),
        "--name=" + m.name,
        pbf.string(),
        (out / "pimbora").string()};
    ASSERT_EQ(osm_to_map::run_cli(args, o, e), 0) << e.str();

    // Exactly the shipped files: regenerate data/maps/pimbora when the converter changes.
    std::set<std::string> made, ships;
    uintmax_t bytes = 0;
    for (const auto& f : fs::directory_iterator(out / "pimbora")) made.insert(f.path().filename());
    for (const auto& f : fs::directory_iterator(shipped)) {
        ships.insert(f.path().filename());
        bytes += f.file_size();
    }
    EXPECT_EQ(made, ships);
    for (const std::string& name : made)
        EXPECT_EQ(engine::io::read_file(out / "pimbora" / name),
                  engine::io::read_file(shipped / name))
            << name;
    EXPECT_LE(bytes, MAX_SHIPPED_BYTES);

    // A lively town, credited to OpenStreetMap.
    EXPECT_GT(m.count("buildings"), 1000);
    EXPECT_GT(m.count("roads"), 100);
    EXPECT_GT(m.count("parks"), 10);
    EXPECT_NE(m.attribution.find("OpenStreetMap"), std::string::npos);
    for (const char* key : {"0_0", "-1_0", "0_-1", "-1_-1"})
        EXPECT_NE(std::find(m.chunks.begin(), m.chunks.end(), key), m.chunks.end()) << key;

    // Known places, and no building corner in the yard's square.
    std::set<std::string> places;
    std::set<std::string> classes;
    int buildings = 0;
    for (const std::string& key : m.chunks) {
        auto chunk = tmap::read_object(*grivvy::map_folder::chunk_path(shipped, key));
        ASSERT_TRUE(chunk) << key;
        tmap::Chunk c = tmap::parse_chunk(*chunk);
        for (const tmap::Poi& p : c.pois) places.insert(p.name);
        for (const tmap::Road& r : c.roads) classes.insert(r.cls);
        for (const tmap::Building& one : c.buildings) {
            ++buildings;
            for (glm::vec2 p : one.pts)
                EXPECT_FALSE(std::fabs(p.x) < 17.0f && std::fabs(p.y) < 17.0f) << key;
        }
    }
    EXPECT_EQ(buildings, m.count("buildings"));
    for (const char* place : {"Casino de Monte Carlo", "Palais Princier de Monaco",
                              "Musée Océanographique", "Jardin Exotique", "Stade Louis II"})
        EXPECT_TRUE(places.contains(place)) << place;
    for (const char* cls : {"primary", "secondary", "residential", "footway", "service"})
        EXPECT_TRUE(classes.contains(cls)) << cls;
}
