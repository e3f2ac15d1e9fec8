// The town-map system on small maps the tests write: inert without a map, the warning and the
// backyard for a map that is not there, the ground, walls, fog and welcome at start, streaming
// by distance from every pet, chunks that fail to load, and what one chunk is built into.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/physics/bodies.h"
#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/environment.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/multi_mesh_instance3d.h"
#include "game/core/map_folder.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/pimbora_city.h"
#include "game/systems/town_geometry.h"
#include "game/world/world_fixture.h"

using namespace grivvy;
namespace geo = grivvy::town_geometry;
using glm::vec3;

namespace {

/// A square building footprint of side `s` centred on (x, z), as chunk JSON.
std::string square(float x, float z, float s) {
    float h = s / 2;
    return engine::format("[[%s,%s],[%s,%s],[%s,%s],[%s,%s]]",
                          {x - h, z - h, x + h, z - h, x + h, z + h, x - h, z + h});
}

struct CityFixture : WorldFixture {
    /// A map "strip": chunks x = -6..5 of the rows y = -1 and 0 (200 m cells), a building in
    /// the middle of each, and the default radii. Keys listed in `missing` get no file.
    void strip_map(const std::set<std::string>& missing = {}) {
        std::string keys;
        for (int y = -1; y <= 0; ++y)
            for (int x = -6; x <= 5; ++x) {
                std::string key = std::to_string(x) + "_" + std::to_string(y);
                keys += (keys.empty() ? "\"" : ",\"") + key + "\"";
                if (missing.contains(key)) continue;
                float cx = (x + 0.5f) * 200, cz = (y + 0.5f) * 200;
                base("maps/strip/chunk_" + key + ".json",
                     R"({"buildings": [{"pts": )" + square(cx, cz, 20) + R"(, "h": 9, "c": 1}]})");
            }
        base("maps/strip/manifest.json",
             R"({"name": "Striptown", "counts": {"roads": 0, "buildings": 24}, "chunks": [)" +
                 keys + R"(], "bounds": [-1200, -200, 1000, 200]})");
    }

    PimboraCity& city() {
        auto* c = dynamic_cast<PimboraCity*>(world->find_child("PimboraCity"));
        EXPECT_NE(c, nullptr);
        return *c;
    }
    std::set<std::string> loaded_keys() {
        std::set<std::string> out;
        for (auto& [key, node] : city().loaded)
            if (node) out.insert(key);
        return out;
    }
    /// The chunk nodes that are children of the world and not on their way out.
    int chunk_children() {
        int n = 0;
        for (auto& c : world->children())
            n += c->name().starts_with("Chunk_") && !c->is_queued_for_deletion();
        return n;
    }
    void put_pet(int index, vec3 at) {
        PetPawn* pet = world->pawns.at(size_t(index)).get();
        ASSERT_NE(pet, nullptr);
        pet->control_locked.hold("test");  // keeps its place, also in mid-air
        pet->set_global_position(at);
    }
};

}  // namespace

TEST_F(CityFixture, WithoutAMapTheSystemIsInert) {
    strip_map();
    start_world();
    EXPECT_FALSE(city().active);
    EXPECT_EQ(tree->first_node_in_group("city_map"), nullptr);
    EXPECT_EQ(world->find_child("CityGround"), nullptr);
    run_for(1.0);
    EXPECT_EQ(city().loaded_count(), 0);
    EXPECT_FALSE(world->env->fog_enabled);
}

TEST_F(CityFixture, AMapThatIsNotThereLeavesTheBackyard) {
    base("x/manifest.json", "{}");  // outside data/maps
    base("maps/listed/manifest.json", "[]");
    for (const char* id : {"nowhere", "../x", "listed"}) {
        SCOPED_TRACE(id);
        console.clear();
        start_world({std::string("--map=") + id}, false);
        EXPECT_TRUE(console_has(std::string("[City] map '") + id + "' not found"));
        EXPECT_EQ(game().map_id, "");
        EXPECT_FALSE(city().active);
        EXPECT_EQ(world->find_child("CityGround"), nullptr);
    }
    // A map id set after start (as the title does) that has no manifest: the system says so
    // when it attaches and gives the backyard back.
    strip_map();
    start_world({}, false);
    game().map_id = "gone";
    PimboraCity* late = world->add_child(std::make_unique<PimboraCity>());
    console.clear();
    late->attach(*world);
    EXPECT_TRUE(console_has("[City] map 'gone' not found"));
    EXPECT_EQ(game().map_id, "");
    EXPECT_FALSE(late->active);
}

TEST_F(CityFixture, StartLaysGroundWallsAndFogAndWelcomes) {
    strip_map();
    std::vector<std::pair<std::string, engine::Color>> toasts;
    start_world({"--map=strip"}, false, [&] {
        game().toast.connect(tree->root(), [&](const std::string& text, engine::Color c) {
            toasts.emplace_back(text, c);
        });
    });
    PimboraCity& c = city();
    EXPECT_TRUE(c.active);
    EXPECT_EQ(tree->first_node_in_group("city_map"), &c);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].first, "Welcome to Striptown!");
    EXPECT_EQ(toasts[0].second, engine::Color::hex("#87cefa"));
    EXPECT_TRUE(console_has(R"([City] Striptown: {"roads":0,"buildings":24}  (24 chunks))"));

    // The ground: the bounds and 160 m on every side, its top just below the yard's ground.
    auto* ground = dynamic_cast<engine::StaticBody3D*>(world->find_child("CityGround"));
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->collision_layer(), 1u);
    EXPECT_EQ(ground->position(), vec3(-100.0f, -0.53f, 0.0f));
    auto* shape = dynamic_cast<engine::CollisionShape3D*>(ground->child(0));
    ASSERT_NE(shape, nullptr);
    auto* box = dynamic_cast<engine::BoxShape3D*>(shape->shape().get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size(), vec3(2520.0f, 1.0f, 720.0f));
    auto* horizon = dynamic_cast<engine::MeshInstance3D*>(ground->find_child("Horizon"));
    ASSERT_NE(horizon, nullptr);
    auto* horizon_box = dynamic_cast<engine::BoxMesh*>(horizon->mesh().get());
    ASSERT_NE(horizon_box, nullptr);
    EXPECT_EQ(horizon_box->size(), vec3(8520.0f, 1.0f, 6720.0f));

    // Four walls on the ground's edges, 8 m tall.
    std::vector<vec3> wall_at;
    for (auto& child : world->children())
        if (child->name().starts_with("CityWall"))
            wall_at.push_back(static_cast<engine::Node3D*>(child.get())->position());
    ASSERT_EQ(wall_at.size(), 4u);
    for (vec3 p : wall_at) EXPECT_FLOAT_EQ(p.y, 3.47f);
    EXPECT_NE(std::find(wall_at.begin(), wall_at.end(), vec3(-100.0f, 3.47f, 360.0f)),
              wall_at.end());
    EXPECT_NE(std::find(wall_at.begin(), wall_at.end(), vec3(-1360.0f, 3.47f, 0.0f)),
              wall_at.end());

    EXPECT_TRUE(world->env->fog_enabled);
    EXPECT_EQ(world->env->fog_light_color, engine::Color::hex("#cfe3f5"));
    EXPECT_FLOAT_EQ(world->env->fog_density, 0.0011f);
    EXPECT_FLOAT_EQ(world->env->fog_sky_affect, 0.0f);

    // Before the first frame: the four chunks around the yard and no more.
    EXPECT_EQ(loaded_keys(), (std::set<std::string>{"0_0", "-1_0", "0_-1", "-1_-1"}));
    EXPECT_EQ(chunk_children(), 4);
}

TEST_F(CityFixture, ChunksStreamInOnePerFrameNearestFirstAndOutWhenFar) {
    strip_map();
    start_world({"--map=strip"}, false);
    put_pet(0, {0.0f, 1.0f, 0.0f});
    // Centres within 460 m: x = -300 .. 300 in both rows, built one per frame.
    size_t before = loaded_keys().size();
    tree->step();
    EXPECT_EQ(loaded_keys().size(), before + 1);
    EXPECT_EQ(city().queue.size(), 3u);
    tree->step(3);
    const std::set<std::string> home{"-2_-1", "-1_-1", "0_-1", "1_-1",
                                     "-2_0",  "-1_0",  "0_0",  "1_0"};
    EXPECT_EQ(loaded_keys(), home);
    EXPECT_EQ(chunk_children(), 8);

    // 850 m east: chunks more than 600 m away are freed within one pass.
    put_pet(0, {850.0f, 1.0f, 0.0f});
    run_for(0.45);
    for (const std::string& key : loaded_keys()) {
        auto cell = map_folder::parse_chunk_key(key);
        float d = glm::length(glm::vec2((cell->x + 0.5f) * 200 - 850, (cell->y + 0.5f) * 200));
        EXPECT_LE(d, 600.0f) << key;
    }
    EXPECT_FALSE(loaded_keys().contains("-2_0"));
    run_for(0.5);
    for (const char* key : {"2_0", "3_0", "4_0", "5_0", "2_-1", "5_-1"})
        EXPECT_TRUE(loaded_keys().contains(key)) << key;
    // 1_0 lies 559 m away, between the thresholds: it stays loaded.
    EXPECT_TRUE(loaded_keys().contains("1_0"));
    EXPECT_EQ(chunk_children(), city().loaded_count());

    // Back home: the freed chunks are queued again and come back.
    put_pet(0, {0.0f, 1.0f, 0.0f});
    run_for(1.0);
    for (const std::string& key : home) EXPECT_TRUE(loaded_keys().contains(key)) << key;
}

TEST_F(CityFixture, TwoPetsFarApartKeepTheChunksAroundBoth) {
    strip_map();
    start_world({"--map=strip", "--players=2"}, false);
    ASSERT_EQ(world->pawns.size(), 2u);
    put_pet(0, {-1100.0f, 1.0f, 0.0f});
    put_pet(1, {1000.0f, 1.0f, 0.0f});
    run_for(2.0);
    std::set<std::string> keys = loaded_keys();
    for (const char* key : {"-6_0", "-5_-1", "-4_0", "4_0", "5_-1", "3_0"})
        EXPECT_TRUE(keys.contains(key)) << key;
    for (const char* key : {"-1_0", "0_0", "0_-1", "-1_-1"})
        EXPECT_FALSE(keys.contains(key)) << key;
}

TEST_F(CityFixture, AChunkThatFailsToLoadIsNotReadAgainUntilTheSceneReloads) {
    strip_map({"1_0"});
    base("maps/strip/chunk_-2_0.json", "[\"not an object\"]");
    start_world({"--map=strip"}, false);
    put_pet(0, {0.0f, 1.0f, 0.0f});
    run_for(1.0);
    PimboraCity& c = city();
    EXPECT_EQ(c.failed(), (std::set<std::string>{"-2_0", "1_0"}));
    EXPECT_FALSE(loaded_keys().contains("1_0"));
    EXPECT_TRUE(std::find(c.queue.begin(), c.queue.end(), "1_0") == c.queue.end());
    // Mended on disk: still left alone in this scene...
    base("maps/strip/chunk_1_0.json", R"({"buildings": [{"pts": )" + square(300, 100, 20) + "}]}");
    run_for(1.0);
    EXPECT_FALSE(loaded_keys().contains("1_0"));
    // ... and read once the scene reloads.
    tree->change_scene("scenes/main");
    tree->step();
    world = dynamic_cast<Backyard*>(tree->current_scene());
    ASSERT_NE(world, nullptr);
    run_for(1.0);
    EXPECT_TRUE(loaded_keys().contains("1_0"));
    EXPECT_EQ(city().failed(), (std::set<std::string>{"-2_0"}));
}

TEST_F(CityFixture, AChunkIsBuiltIntoMeshesABodyTreesAndLabels) {
    base("maps/one/manifest.json", R"({"chunks": ["0_0", "1_0", "2_0", "3_0"]})");
    base("maps/one/chunk_0_0.json", R"({
        "parks": [{"pts": [[20,20],[120,20],[120,120],[20,120]], "kind": "park"},
                  {"pts": [[130,20],[190,20],[190,90],[130,90]], "kind": "cemetery"}],
        "water": [{"pts": [[20,130],[60,130],[60,170]]}],
        "rivers": [{"pts": [[0,190],[200,190]], "w": 6}],
        "roads": [{"pts": [[0,5],[200,5]], "w": 10, "cls": "primary"},
                  {"pts": [[0,15],[200,15]], "w": 9.9, "cls": "residential"}],
        "buildings": [{"pts": [[150,150],[170,150],[170,170],[150,170]], "h": 12, "c": -1}],
        "pois": [{"x": 50, "z": 60, "name": "Casino"}]})");
    base("maps/one/chunk_1_0.json", R"({"pois": [{"x": 250, "z": 10, "name": "Tower"}]})");
    base("maps/one/chunk_2_0.json", "{}");
    start_world({}, false);
    PimboraCity c;
    ASSERT_TRUE(c.load_manifest("one"));
    EXPECT_EQ(c.build_chunk("2_0"), nullptr) << "an empty object";
    EXPECT_EQ(c.build_chunk("3_0"), nullptr) << "no file";
    EXPECT_EQ(c.build_chunk("../one/0_0"), nullptr) << "not a key";

    // Only landmarks: labels and no mesh or body.
    std::unique_ptr<engine::Node3D> labels = c.build_chunk("1_0");
    ASSERT_NE(labels, nullptr);
    ASSERT_EQ(labels->child_count(), 1);
    EXPECT_EQ(labels->child(0)->name(), "Landmark");

    std::unique_ptr<engine::Node3D> chunk = c.build_chunk("0_0");
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->name(), "Chunk_0_0");
    EXPECT_EQ(chunk->position(), vec3(0.0f));
    std::vector<std::string> names;
    for (auto& child : chunk->children()) names.push_back(child->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Flat", "Buildings", "BuildingBody", "Trunks",
                                               "Crowns", "Landmark"}));

    // The flat layer: no shadows; the 10 m road gets dashes, the 9.9 m one none.
    auto* flat = dynamic_cast<engine::MeshInstance3D*>(chunk->find_child("Flat"));
    ASSERT_NE(flat, nullptr);
    EXPECT_FALSE(flat->cast_shadow());
    const engine::MeshArrays& fa = flat->mesh()->surface_arrays(0);
    int dash_tris = 0, major_tris = 0;
    for (size_t i = 0; i < fa.positions.size(); i += 3) {
        dash_tris += fa.colors[i] == geo::DASH_COLOR;
        major_tris += fa.positions[i].y == geo::ROAD_Y + geo::MAJOR_ROAD_LIFT;
    }
    EXPECT_EQ(dash_tris, 2 * 22) << "one pair of 200 m: t = 2, 11, ..., 191";
    EXPECT_EQ(major_tris, 2);

    // Buildings: drawn to 660 m, and one static body of exactly the same triangles.
    auto* mesh = dynamic_cast<engine::MeshInstance3D*>(chunk->find_child("Buildings"));
    auto* body = dynamic_cast<engine::StaticBody3D*>(chunk->find_child("BuildingBody"));
    ASSERT_TRUE(mesh && body);
    EXPECT_FLOAT_EQ(mesh->visibility_range_end(), 660.0f);
    EXPECT_EQ(body->collision_layer(), 1u);
    EXPECT_EQ(body->collision_mask(), 0u);
    auto* holder = dynamic_cast<engine::CollisionShape3D*>(body->child(0));
    auto* faces =
        holder ? dynamic_cast<engine::ConcavePolygonShape3D*>(holder->shape().get()) : nullptr;
    ASSERT_NE(faces, nullptr);
    const engine::MeshArrays& ba = mesh->mesh()->surface_arrays(0);
    ASSERT_EQ(faces->faces().size(), ba.positions.size());
    for (size_t i = 0; i < ba.indices.size(); ++i)
        EXPECT_EQ(faces->faces()[i], ba.positions[ba.indices[i]]);
    EXPECT_EQ(ba.colors[0].a, 1.0f);

    // Trees in the park only: each trunk stands on the ground with its top inside its crown.
    auto* trunks = dynamic_cast<engine::MultiMeshInstance3D*>(chunk->find_child("Trunks"));
    auto* crowns = dynamic_cast<engine::MultiMeshInstance3D*>(chunk->find_child("Crowns"));
    ASSERT_TRUE(trunks && crowns);
    const engine::MultiMesh& tm = *trunks->multimesh();
    const engine::MultiMesh& cm = *crowns->multimesh();
    ASSERT_EQ(tm.instance_count(), 71);  // 10,000 m2 / 140
    ASSERT_EQ(cm.instance_count(), tm.instance_count());
    EXPECT_FLOAT_EQ(trunks->visibility_range_end(), 380.0f);
    const engine::AABB trunk_box = tm.mesh()->aabb(), crown_box = cm.mesh()->aabb();
    for (int i = 0; i < tm.instance_count(); ++i) {
        engine::Transform3D t = tm.instance_transform(i), k = cm.instance_transform(i);
        EXPECT_EQ(t.origin.x, k.origin.x);
        ASSERT_GE(t.origin.x, 20.0f);
        ASSERT_LE(t.origin.x, 120.0f);
        engine::AABB trunk = trunk_box.transformed(t), crown = crown_box.transformed(k);
        EXPECT_NEAR(trunk.position.y, 0.0f, 1e-4f) << "on the ground";
        EXPECT_GT(trunk.end().y, crown.position.y) << "its top inside the crown";
        EXPECT_LT(trunk.end().y, k.origin.y);
    }
    // The same chunk again: the same trees.
    std::unique_ptr<engine::Node3D> again = c.build_chunk("0_0");
    auto* trunks2 = dynamic_cast<engine::MultiMeshInstance3D*>(again->find_child("Trunks"));
    ASSERT_NE(trunks2, nullptr);
    for (int i = 0; i < tm.instance_count(); ++i)
        EXPECT_EQ(trunks2->multimesh()->instance_transform(i).origin,
                  tm.instance_transform(i).origin);

    // The landmark's label floats 14 m above it, facing the camera.
    auto* mark = dynamic_cast<engine::Node3D*>(chunk->find_child("Landmark"));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->position(), vec3(50.0f, 0.0f, 60.0f));
    auto* label = dynamic_cast<engine::Label3D*>(mark->child(0));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Casino");
    EXPECT_EQ(label->position(), vec3(0.0f, 14.0f, 0.0f));
    EXPECT_EQ(label->font_size(), 96);
    EXPECT_EQ(label->outline_size(), 22);
    EXPECT_FLOAT_EQ(label->pixel_size(), 0.02f);
    EXPECT_EQ(label->modulate(), engine::Color::hex("#fff3c4"));
    EXPECT_TRUE(label->billboard());
    EXPECT_FLOAT_EQ(label->visibility_range_end(), 420.0f);
}
