/*
 * Turns a chosen map folder into a town around the yard, with only the chunks near the pets kept
 * in the scene. Start-up reads the manifest first, because the ground, the fog and the streaming
 * pass all depend on it or on the world reference set after it. From then on a timed pass frees
 * far chunks and rewrites the queue, and the frame update takes keys from that queue, reads and
 * parses their files and adds one node per chunk. The world owns those nodes; the map of loaded
 * chunks only refers to them, so its entries can become empty.
 */
#include "game/systems/pimbora_city.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>
#include <utility>

#include "engine/core/console.h"
#include "engine/core/plugins.h"
#include "engine/io/format.h"
#include "engine/io/json.h"
#include "engine/os/os.h"
#include "engine/os/random.h"
#include "engine/physics/bodies.h"
#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/primitives/cylinder_mesh.h"
#include "engine/scene/environment.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/multi_mesh.h"
#include "engine/scene/multi_mesh_instance3d.h"
#include "engine/scene/primitives/sphere_mesh.h"
#include "engine/scene/standard_material3d.h"
#include "game/core/collision_layers.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/map_folder.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/town_geometry.h"
#include "game/world/backyard.h"

namespace grivvy {

namespace geo = town_geometry;
using engine::Color;

namespace {

const Color GROUND_COLOR = Color::hex("#86b85a");
const Color FOG_COLOR = Color::hex("#cfe3f5");
constexpr float FOG_DENSITY = 0.0011f;
const Color WELCOME_COLOR = Color::hex("#87cefa");

// The shared tree meshes: a tapered trunk and a squashed crown, each centred on its origin.
constexpr float TRUNK_BOTTOM = 0.25f, TRUNK_TOP = 0.18f, TRUNK_HEIGHT = 2.6f;
constexpr int TRUNK_SIDES = 6;
// The full height of 3.0 is less than the diameter of 3.6, which gives the squashed shape.
// TRUNK_LIFT and CROWN_LIFT in the class are matched to these sizes and to TRUNK_HEIGHT, so change
// them together.
constexpr float CROWN_RADIUS = 1.8f, CROWN_HEIGHT = 3.0f;
constexpr int CROWN_SEGMENTS = 8, CROWN_RINGS = 4;

constexpr int LABEL_FONT = 96, LABEL_OUTLINE = 22;
// Metres per font pixel: 96 px at 0.02 makes letters about 1.9 m tall.
constexpr float LABEL_PIXEL = 0.02f;

// The colour comes from each vertex, so surfaces of many colours can share one mesh and one
// material.
std::shared_ptr<engine::StandardMaterial3D> vertex_colour_material(float roughness) {
    auto m = std::make_shared<engine::StandardMaterial3D>();
    m->vertex_color_use_as_albedo = true;
    m->vertex_color_is_srgb = true;
    m->roughness = roughness;
    return m;
}

std::unique_ptr<engine::MeshInstance3D> mesh_child(std::string name, engine::MeshArrays arrays,
                                                   std::shared_ptr<engine::Material> material) {
    auto mesh = std::make_shared<engine::ArrayMesh>();
    mesh->add_surface(std::move(arrays), std::move(material));
    auto node = std::make_unique<engine::MeshInstance3D>(std::move(name));
    node->set_mesh(std::move(mesh));
    return node;
}

/// A static body on the world's layer with one shape.
std::unique_ptr<engine::StaticBody3D> static_body(std::string name,
                                                  std::shared_ptr<engine::Shape3D> shape) {
    auto body = std::make_unique<engine::StaticBody3D>(std::move(name));
    body->set_collision_layer(layers::WORLD);
    // An empty mask means the body looks for no contacts itself; others meet it through its layer.
    body->set_collision_mask(0);
    body->make_child<engine::CollisionShape3D>(std::move(shape));
    return body;
}

}  // namespace

PimboraCity::PimboraCity() : engine::Node("PimboraCity") {}
PimboraCity::~PimboraCity() = default;

// Each load radius must stay below its unload radius (320 and 460, or 200 and 300 on low spec).
// The gap keeps a pet walking to and fro near a border from building and freeing the same chunk
// again and again.
float PimboraCity::load_radius() const {
    return Game::low_spec() ? LOW_SPEC_LOAD_RADIUS : LOAD_RADIUS;
}
float PimboraCity::unload_radius() const {
    return Game::low_spec() ? LOW_SPEC_UNLOAD_RADIUS : UNLOAD_RADIUS;
}

// ---- start-up ----

void PimboraCity::attach(Backyard& w) {
    Game* game = Game::get();
    // No map chosen: the system stays inert.
    if (!game || game->map_id.empty()) return;
    if (!load_manifest(game->map_id)) {
        engine::console::log(engine::console::Level::Warn, "City",
                             engine::format("map '%s' not found", {game->map_id}));
        // The rest of the game then plays the backyard.
        game->map_id.clear();
        return;
    }
    // The reference must be set before the calls below: the ground, the fog and chunk loading each
    // return without doing anything while it is empty.
    world = &w;
    active = true;
    add_to_group("city_map");
    _build_ground();
    _setup_fog();
    // This pass builds the nearest chunks right here, so the pets start among streets instead of
    // on bare ground.
    _stream(true);
    game->say(trf("Welcome to %s!", {manifest.display_name(game->map_id)}), WELCOME_COLOR);
    engine::console::log(
        "City", engine::format("%s: %s  (%d chunks)", {manifest.name, manifest.counts_text,
                                                       static_cast<int>(manifest.chunks.size())}));
}

bool PimboraCity::load_manifest(const std::string& id) {
    std::optional<std::filesystem::path> dir = map_folder::map_dir(id);
    if (!dir) return false;
    // Kept as a member because read_chunk finds the chunk files through it. It is set before the
    // manifest is read, so it stays changed even when this method then returns false.
    map_dir = *dir;
    std::optional<Json> parsed = town_map::read_object(map_dir / map_folder::MANIFEST);
    if (!parsed) return false;
    manifest = town_map::parse_manifest(*parsed);
    return true;
}

void PimboraCity::_build_ground() {
    Backyard* w = world.get();
    if (!w) return;
    // The ground reaches 160 m beyond the bounds; its top lies just below the yard's ground.
    const auto& b = manifest.bounds;
    // The bounds hold min x, min z, max x, max z. For example, bounds of -500, -400, 500, 400 give
    // a ground of 1000 + 320 = 1320 m by 800 + 320 = 1120 m.
    const glm::vec3 size(b[2] - b[0] + 2.0f * GROUND_MARGIN, 1.0f,
                         b[3] - b[1] + 2.0f * GROUND_MARGIN);
    // The box is 1 m thick, so its centre lies half a metre under GROUND_Y to put its top face
    // exactly there.
    const glm::vec3 centre((b[0] + b[2]) * 0.5f, GROUND_Y - 0.5f, (b[1] + b[3]) * 0.5f);
    auto ground = static_body("CityGround", std::make_shared<engine::BoxShape3D>(size));
    auto horizon = std::make_unique<engine::MeshInstance3D>("Horizon");
    // Only the picture is enlarged, by 3000 m past each edge; the collision box keeps the smaller
    // size, so there is nothing to stand on beyond the walls.
    horizon->set_mesh(std::make_shared<engine::BoxMesh>(size + glm::vec3(HORIZON, 0.0f, HORIZON)));
    auto material = std::make_shared<engine::StandardMaterial3D>(GROUND_COLOR);
    material->roughness = 1.0f;
    horizon->set_material_override(material);
    ground->add_child(std::move(horizon));
    ground->set_position(centre);
    w->add_child(std::move(ground));

    // Invisible walls along the ground's edges keep the pets on it.
    const glm::vec3 half = size * 0.5f;
    // A wall's lower edge is level with the middle of the ground box, half a metre under the
    // surface, so no gap is left at its foot. With a height of 8 m it ends 7.5 m above GROUND_Y.
    const float wall_y = centre.y + WALL_HEIGHT * 0.5f;
    // Each wall is centred on an edge and runs its full length, so neighbouring walls overlap at
    // the corners and leave no opening.
    const std::pair<glm::vec3, glm::vec3> walls[] = {
        {{size.x, WALL_HEIGHT, WALL_THICKNESS}, {centre.x, wall_y, centre.z + half.z}},
        {{size.x, WALL_HEIGHT, WALL_THICKNESS}, {centre.x, wall_y, centre.z - half.z}},
        {{WALL_THICKNESS, WALL_HEIGHT, size.z}, {centre.x + half.x, wall_y, centre.z}},
        {{WALL_THICKNESS, WALL_HEIGHT, size.z}, {centre.x - half.x, wall_y, centre.z}},
    };
    for (const auto& [wall_size, at] : walls) {
        auto wall = static_body("CityWall", std::make_shared<engine::BoxShape3D>(wall_size));
        wall->set_position(at);
        w->add_child(std::move(wall));
    }
}

void PimboraCity::_setup_fog() {
    Backyard* w = world.get();
    // A world without an environment just gets no fog; the rest of the start-up goes on.
    if (!w || !w->env) return;
    w->env->fog_enabled = true;
    w->env->fog_light_color = FOG_COLOR;
    w->env->fog_density = FOG_DENSITY;
    w->env->fog_sky_affect = 0.0f;
}

// ---- streaming ----

int PimboraCity::loaded_count() const {
    // Entries whose node is already gone are skipped, since they stay in the map until the next
    // streaming pass.
    return static_cast<int>(std::count_if(loaded.begin(), loaded.end(),
                                          [](const auto& entry) { return bool(entry.second); }));
}

void PimboraCity::_stream(bool immediate) {
    Backyard* w = world.get();
    // Chunks freed by someone else are no longer loaded.
    std::erase_if(loaded, [](const auto& entry) { return !entry.second; });

    // The focus points: every pet, or the origin without one.
    std::vector<glm::vec2> focus;
    if (w)
        for (const engine::Ref<PetPawn>& pet : w->pawns)
            if (PetPawn* p = pet.get(); p && !p->is_queued_for_deletion())
                focus.emplace_back(p->global_position().x, p->global_position().z);
    // Without this point every distance below would stay at the largest float, and all the loaded
    // chunks would be freed.
    if (focus.empty()) focus.emplace_back(0.0f, 0.0f);

    const float size = manifest.chunk_size;
    // With a chunk size of 200 m, for example, the normal limits are 320 + 140 = 460 m to load and
    // 460 + 140 = 600 m to unload, both measured to the chunk's centre.
    const float load = load_radius() + CELL_REACH * size;
    const float unload = unload_radius() + CELL_REACH * size;
    std::vector<std::pair<float, std::string>> wanted;
    for (const std::string& key : manifest.chunks) {
        std::optional<map_folder::ChunkCell> cell = map_folder::parse_chunk_key(key);
        if (!cell) continue;
        // Keys count whole cells, and the half moves from a cell's corner to its middle: at a size
        // of 200 m, cell (1, -1) has its centre at x 300, z -100.
        const glm::vec2 centre((float(cell->x) + 0.5f) * size, (float(cell->y) + 0.5f) * size);
        float d = std::numeric_limits<float>::max();
        // The nearest pet decides, so a chunk is freed only when it is far from all of them.
        for (glm::vec2 f : focus) d = std::min(d, glm::length(centre - f));
        if (d < load) {
            wanted.emplace_back(d, key);
        } else if (d > unload) {
            auto it = loaded.find(key);
            if (it == loaded.end()) continue;
            // The reference cannot be empty here, as empty entries were erased at the start of the
            // pass. The entry goes at once, so the key can be queued again by a later pass.
            it->second->queue_free();
            loaded.erase(it);
        }
        // Between the two thresholds a chunk stays as it is.
    }

    // The queue: the wanted chunks not loaded yet, nearest first.
    std::stable_sort(wanted.begin(), wanted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Rebuilt from nothing on each pass: keys the pets have moved away from drop out, and the
    // order follows their new positions.
    queue.clear();
    for (auto& [d, key] : wanted)
        if (!loaded.contains(key) && !failed_.contains(key)) queue.push_back(std::move(key));

    if (!immediate) return;
    // The limit counts chunks that are really loaded, so a failed file does not use up one of the
    // four places. The loop still ends, because every turn removes a key.
    while (!queue.empty() && loaded_count() < START_BUILDS) {
        std::string key = queue.front();
        queue.erase(queue.begin());
        _load(key);
    }
}

void PimboraCity::_load(const std::string& key) {
    Backyard* w = world.get();
    // The second test also covers a key listed twice in the manifest, which would otherwise put
    // the same chunk in the world twice.
    if (!w || loaded.contains(key)) return;
    std::unique_ptr<engine::Node3D> chunk = build_chunk(key);
    if (!chunk) {
        // A file that is missing or broken stays so until the scene reloads: not read again.
        failed_.insert(key);
        return;
    }
    loaded[key] = w->add_child(std::move(chunk));
}

void PimboraCity::process(double dt) {
    if (!active) return;
    stream_left -= dt;
    if (stream_left <= 0.0) {
        // Set anew rather than increased, so one long frame causes a single pass and not several
        // to catch up.
        stream_left = STREAM_PERIOD;
        _stream(false);
    }
    // A key whose file fails uses up the frame's turn as well, which also limits file reads to one
    // per frame.
    for (int i = 0; i < BUILDS_PER_FRAME && !queue.empty(); ++i) {
        std::string key = queue.front();
        queue.erase(queue.begin());
        _load(key);
    }
}

// ---- one chunk ----

Json PimboraCity::read_chunk(const std::string& key) const {
    std::optional<std::filesystem::path> path = map_folder::chunk_path(map_dir, key);
    // Every kind of failure becomes an empty object, which build_chunk turns into null and _load
    // records as failed.
    if (!path || map_dir.empty()) return Json::object();
    return town_map::read_object(*path).value_or(Json::object());
}

void PimboraCity::_make_shared() {
    // This one pointer stands for all six shared resources, so anything added here is made once,
    // with the first chunk.
    if (building_material_) return;
    building_material_ = vertex_colour_material(0.9f);
    flat_material_ = vertex_colour_material(1.0f);
    trunk_mesh_ = std::make_shared<engine::CylinderMesh>(TRUNK_TOP, TRUNK_BOTTOM, TRUNK_HEIGHT,
                                                         TRUNK_SIDES, 0);
    crown_mesh_ = std::make_shared<engine::SphereMesh>(CROWN_RADIUS, CROWN_HEIGHT, CROWN_SEGMENTS,
                                                       CROWN_RINGS);
    trunk_material_ = std::make_shared<engine::StandardMaterial3D>(geo::TRUNK_COLOR);
    crown_material_ = std::make_shared<engine::StandardMaterial3D>(geo::CROWN_COLOR);
}

namespace {

/// One instanced mesh over the tree spots, each copy scaled by its spot and raised by
/// `lift` times that scale.
std::unique_ptr<engine::MultiMeshInstance3D> tree_multimesh(
    std::string name, const std::vector<glm::vec3>& spots, std::shared_ptr<engine::Mesh> mesh,
    std::shared_ptr<engine::Material> material, float lift, float range) {
    auto multi =
        std::make_shared<engine::MultiMesh>(std::move(mesh), static_cast<int>(spots.size()));
    for (size_t i = 0; i < spots.size(); ++i) {
        // The scale is computed from the spot alone, so the separate trunk and crown calls agree
        // on each tree's size without passing it along.
        float s = geo::tree_scale(spots[i]);
        multi->set_instance_transform(
            static_cast<int>(i),
            engine::Transform3D(glm::mat3(s), spots[i] + glm::vec3(0.0f, lift * s, 0.0f)));
    }
    auto node = std::make_unique<engine::MultiMeshInstance3D>(std::move(name));
    node->set_multimesh(std::move(multi));
    node->set_material_override(std::move(material));
    node->set_visibility_range_end(range);
    return node;
}

/// A name label floating above a landmark, always facing the camera.
std::unique_ptr<engine::Node3D> landmark(const town_map::Poi& poi) {
    auto node = std::make_unique<engine::Node3D>("Landmark");
    // The map's points are flat: their second coordinate becomes z in the world.
    node->set_position({poi.at.x, 0.0f, poi.at.y});
    auto* label = node->make_child<engine::Label3D>("Label");
    label->set_text(poi.name);
    label->set_font_size(LABEL_FONT);
    label->set_outline_size(LABEL_OUTLINE);
    label->set_pixel_size(LABEL_PIXEL);
    label->set_modulate(geo::LABEL_COLOR);
    label->set_billboard(true);
    label->set_visibility_range_end(PimboraCity::LABEL_RANGE);
    label->set_position({0.0f, PimboraCity::LABEL_HEIGHT, 0.0f});
    return node;
}

}  // namespace

std::unique_ptr<engine::Node3D> PimboraCity::build_chunk(const std::string& key) {
    const Json data = read_chunk(key);
    // Only an empty object counts as failure. A file with other content but nothing to draw still
    // gives a node, which is then treated as loaded.
    if (data.empty()) return nullptr;
    return build_chunk_node(key, town_map::parse_chunk(data));
}

std::unique_ptr<engine::Node3D> PimboraCity::build_chunk_node(const std::string& key,
                                                              const town_map::Chunk& chunk) {
    _make_shared();
    // Seeded by the key: a chunk always gets the same trees.
    engine::os::Random rng(engine::os::hash_string(key));
    auto node = std::make_unique<engine::Node3D>("Chunk_" + key);

    // The flat layer: parks (with their tree spots), water, rivers, roads and centre dashes.
    engine::MeshArrays flat;
    std::vector<glm::vec3> trees;
    for (const town_map::Park& park : chunk.parks) {
        // This affects the colour only; whether trees grow is decided separately by the park's
        // kind.
        bool cemetery = park.kind == "cemetery";
        geo::_add_flat_poly(flat, park.pts, geo::PARK_Y,
                            cemetery ? geo::CEMETERY_COLOR : geo::PARK_COLOR);
        if (geo::is_tree_kind(park.kind))
            for (glm::vec3 spot : geo::_scatter_trees(park.pts, rng)) trees.push_back(spot);
    }
    // Areas and rivers share one height and colour, so a river running into a lake shows no edge.
    for (const town_map::WaterArea& water : chunk.water)
        geo::_add_flat_poly(flat, water.pts, geo::WATER_Y, geo::WATER_COLOR);
    for (const town_map::River& river : chunk.rivers)
        geo::_add_ribbon(flat, river.pts, river.w, geo::WATER_Y, geo::WATER_COLOR);
    for (const town_map::Road& road : chunk.roads) {
        // Major roads get a height of their own, so where they cross smaller ones the two surfaces
        // do not lie in the same plane and flicker.
        bool major = road.cls == "trunk" || road.cls == "primary";
        geo::_add_ribbon(flat, road.pts, road.w,
                         geo::ROAD_Y + (major ? geo::MAJOR_ROAD_LIFT : 0.0f),
                         geo::road_color(road.cls));
        // Width decides here, not class: a wide minor road gets dashes and a narrow trunk road
        // gets none.
        if (road.w >= geo::DASHED_WIDTH) geo::_add_dashes(flat, road.pts);
    }
    if (!flat.empty()) {
        auto mesh = mesh_child("Flat", std::move(flat), flat_material_);
        mesh->set_cast_shadow(false);
        node->add_child(std::move(mesh));
    }

    // Buildings: one mesh, and one static body of exactly the same triangles.
    engine::MeshArrays buildings;
    std::vector<glm::vec3> faces;
    // One call fills both the drawn mesh and the collision triangles, which keeps walls that are
    // seen and walls that are felt the same.
    for (const town_map::Building& b : chunk.buildings)
        geo::_add_building(buildings, faces, b.pts, b.h, b.c);
    if (!buildings.empty()) {
        auto mesh = mesh_child("Buildings", std::move(buildings), building_material_);
        // That is 460 + 200 = 660 m, or 500 m on low spec, fixed at the moment the chunk is built.
        mesh->set_visibility_range_end(unload_radius() + BUILDING_RANGE_EXTRA);
        node->add_child(std::move(mesh));
        node->add_child(static_body(
            "BuildingBody", std::make_shared<engine::ConcavePolygonShape3D>(std::move(faces))));
    }

    // Trees: trunks standing on the ground with their tops inside the crowns.
    if (!trees.empty()) {
        // At scale 1 a trunk of 2.6 m raised by 1.3 stands from 0 to 2.6 m, and a crown of 3.0 m
        // raised by 3.4 reaches from 1.9 to 4.9 m, so 0.7 m of trunk is hidden. Both lifts grow
        // with the scale, so this holds for every tree size.
        node->add_child(
            tree_multimesh("Trunks", trees, trunk_mesh_, trunk_material_, TRUNK_LIFT, TREE_RANGE));
        node->add_child(
            tree_multimesh("Crowns", trees, crown_mesh_, crown_material_, CROWN_LIFT, TREE_RANGE));
    }

    // Labels are children of the chunk's node, so they leave the world together with it.
    for (const town_map::Poi& poi : chunk.pois) node->add_child(landmark(poi));
    return node;
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::PimboraCity);
