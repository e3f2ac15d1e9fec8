// The street beyond the front gate: built only on the backyard map (a chosen town map that is
// not there is forgotten), ground that carries a pet out through the gate, and hedges that keep
// every pet on the map.
#include <cmath>
#include <optional>

#include "engine/scene/label3d.h"
#include "game/core/map_folder.h"
#include "game/world/prop.h"
#include "street_fixture.h"

using namespace grivvy;
using glm::vec3;

namespace {

// ---- which map ----

struct MapCase {
    const char* arg;  // --map= value, or null for none
    bool built;       // the street stands
    const char* map_after;
    const char* warning;  // console line, or null
};

struct StreetMapTest : WorldFixture, ::testing::WithParamInterface<MapCase> {};

TEST_P(StreetMapTest, TheStreetStandsOnlyOnTheBackyardMap) {
    const MapCase& c = GetParam();
    // A tiny game folder with one town map in it.
    base("maps/pimbora/manifest.json", R"({"id": "pimbora"})");
    base("maps/broken/manifest.json", "[1, 2");
    std::vector<std::string> args;
    if (c.arg) args.push_back(std::string("--map=") + c.arg);
    start_world(args, false);
    auto* street = dynamic_cast<MainStreet*>(world->find_child("MainStreet"));
    ASSERT_NE(street, nullptr);
    EXPECT_EQ(game().map_id, c.map_after);
    if (c.warning) {
        EXPECT_TRUE(console_has(c.warning)) << c.warning;
    }
    EXPECT_EQ(street->world.get() == world, c.built);
    EXPECT_EQ(world->find_child("MainStreetGeo") != nullptr, c.built);
    EXPECT_EQ(world->find_child("StallVendor") != nullptr, c.built);
    ASSERT_EQ(street->hydrants.size(), c.built ? 2u : 0u);
    if (!c.built) return;
    EXPECT_EQ(street->hydrants[0].first, "yard");
    EXPECT_EQ(street->hydrants[1].first, "main_street");
    EXPECT_EQ(street->hydrants[0].second->parent(), street->geo.get());
    EXPECT_EQ(street->vendor->parent(), world);
}

INSTANTIATE_TEST_SUITE_P(
    Maps, StreetMapTest,
    ::testing::Values(MapCase{nullptr, true, "", nullptr},
                      MapCase{"pimbora", false, "pimbora", nullptr},
                      MapCase{"nowhere", true, "", "[City] map 'nowhere' not found"},
                      // Not a plain id: never a path into data/maps, though the folder exists.
                      MapCase{"../maps/pimbora", true, "",
                              "[City] map '../maps/pimbora' not found"},
                      MapCase{"pimbora/", true, "", "[City] map 'pimbora/' not found"},
                      MapCase{"broken", true, "", "[City] map 'broken' not found"}));

TEST(TownMapIds, OnlyPlainIdsWithAManifestAreFound) {
    // Whatever the game folder holds, these never become a path.
    for (const char* id : {"", "a b", "a/b", "..", "x\\y", "na\xc3\xafve"})
        EXPECT_FALSE(map_folder::has_map(id)) << id;
}

// ---- the ground ----

struct StreetTest : StreetFixture {};

TEST_F(StreetTest, ThePetWalksOutThroughTheGateAndStandsOnTheStreet) {
    begin();
    // From the start spot through the gate, across the road, onto the far sidewalk.
    for (vec3 target : {vec3(0, 0, 14), vec3(0, 0, 21), vec3(-8, 0, 31.5f)}) {
        SCOPED_TRACE(where());
        ASSERT_TRUE(walk_to(target, 0.6f)) << where();
    }
    run_for(0.5);
    EXPECT_TRUE(pet->is_on_floor()) << where();
    EXPECT_NEAR(pet->global_position().y, 0.0f, 0.1f) << where();
}

TEST_F(StreetTest, APetPutDownOnTheFarSidewalkStandsOnTheSlab) {
    begin();
    place({-8.0f, 0.5f, 31.5f}, {-8.0f, 0.5f, 25.0f});
    run_for(1.0);
    EXPECT_TRUE(pet->is_on_floor());
    EXPECT_NEAR(pet->global_position().y, 0.0f, 0.1f) << where();
}

TEST_F(StreetTest, ShopSignsFaceTheYardInThePlayersLanguage) {
    begin({"--lang=pt_BR"});
    std::vector<std::string> signs;
    for (auto& c : street->geo->children())
        if (auto* label = dynamic_cast<engine::Label3D*>(c.get())) {
            signs.push_back(label->text());
            // Turned half round: read from -z, the yard's side.
            EXPECT_NEAR(std::abs(label->rotation().y), engine::math::PI, 1e-4f);
            EXPECT_FALSE(label->billboard());
        }
    EXPECT_EQ(signs, (std::vector<std::string>{"Padaria", "Pet Shop", "Café", "Floricultura",
                                               "Sorveteria", "Salsichas!"}));
}

// ---- the hedges ----

/// Is `p` over ground: the yard's square or the street's slab.
bool on_the_map(vec3 p) {
    const bool yard = std::abs(p.x) < 17.0f && std::abs(p.z) < 17.0f;
    const bool street = std::abs(p.x) < 31.0f && p.z >= 17.0f && p.z < 49.0f;
    return p.y > -0.5f && (yard || street);
}

struct HedgeRun {
    const char* what;
    vec3 from;
    vec3 dir;
};

/// Every way off the street: the side hedges, the far hedge behind the shops, the near hedges
/// toward the void beyond the yard's corners, and the slot between the front fence and a near
/// hedge.
constexpr HedgeRun HEDGE_RUNS[] = {
    {"west hedge", {-27.0f, 0.2f, 25.0f}, {-1, 0, 0}},
    {"east hedge", {27.0f, 0.2f, 25.0f}, {1, 0, 0}},
    {"far hedge", {0.0f, 0.2f, 46.5f}, {0, 0, 1}},
    {"near west hedge", {-24.0f, 0.2f, 20.0f}, {0, 0, -1}},
    {"near east hedge", {24.0f, 0.2f, 20.0f}, {0, 0, -1}},
    {"slot west", {-12.0f, 0.2f, 16.79f}, {-1, 0, 0}},
    {"slot east", {12.0f, 0.2f, 16.79f}, {1, 0, 0}},
};

struct HedgeTest : StreetFixture, ::testing::WithParamInterface<const char*> {};

TEST_P(HedgeTest, RunningJumpingAndZoomingIntoEveryHedgeStaysOnTheMap) {
    begin({std::string("--species=") + GetParam()});
    auto& in = engine::InputMap::of(*tree);
    for (const HedgeRun& run : HEDGE_RUNS) {
        SCOPED_TRACE(run.what);
        place(run.from, run.from + run.dir);
        run_for(0.2);
        pet->bot_zoomies = true;
        for (int f = 0; f < 4 * 60; ++f) {
            push(run.dir);
            // A jump and a double jump every 0.4 s.
            if (f % 24 == 0) in.action_press(pet->act("jump"));
            if (f % 24 == 2) in.action_release(pet->act("jump"));
            tree->step();
            if (!on_the_map(pet->global_position())) break;
        }
        pet->bot_zoomies = false;
        pet->bot_input = {0.0f, 0.0f};
        EXPECT_TRUE(on_the_map(pet->global_position())) << where();
    }
}

INSTANTIATE_TEST_SUITE_P(Species, HedgeTest, ::testing::Values("dog", "cat"));

TEST_F(StreetTest, ACatWalkingAlongTheSlotByTheFenceIsStoppedAtTheHedge) {
    // The slot between the front fence's outer face (z 16.575) and a near hedge (from z 17.0)
    // is 0.425 m wide; a cat is 0.374 m wide.
    begin({"--species=cat"});
    for (float side : {-1.0f, 1.0f}) {
        SCOPED_TRACE(side);
        place({10.0f * side, 0.2f, 16.79f}, {20.0f * side, 0.2f, 16.79f});
        run_for(0.2);
        for (int f = 0; f < 4 * 60; ++f) {
            push({side, 0, 0});
            tree->step();
        }
        pet->bot_input = {0.0f, 0.0f};
        EXPECT_LT(std::abs(pet->global_position().x), 16.4f) << where();
        EXPECT_GT(pet->global_position().y, -0.1f) << where();
    }
}

}  // namespace
