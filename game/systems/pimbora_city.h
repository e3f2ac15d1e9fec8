#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/scene/node3d.h"
#include "game/core/records.h"
#include "game/systems/town_geometry.h"
#include "game/systems/town_map_data.h"
#include "game/world/world_hooks.h"

namespace engine {
class ArrayMesh;
class Mesh;
class StandardMaterial3D;
}  // namespace engine

namespace grivvy {

class Backyard;

/// The town map: with a map chosen (`Game::map_id`), puts the yard in the middle of real town
/// streets read from data/maps/<id>/. It lays a large ground with invisible edge walls, turns
/// on distance fog and streams the map's chunks in around the pets and out far from them, at
/// most one chunk built per frame, nearest first. With no map chosen it does nothing at all.
class PimboraCity : public engine::Node, public AttachesToWorld {
  public:
    /// Chunks are built within this distance plus 0.7 chunk sizes of a pet (m).
    static constexpr float LOAD_RADIUS = 320.0f;
    /// Chunks are freed beyond this distance plus 0.7 chunk sizes from every pet (m).
    static constexpr float UNLOAD_RADIUS = 460.0f;
    /// The same on phones and web builds.
    static constexpr float LOW_SPEC_LOAD_RADIUS = 200.0f;
    static constexpr float LOW_SPEC_UNLOAD_RADIUS = 300.0f;
    /// Share of a chunk's side added to both radii (the cell's reach from its centre).
    static constexpr float CELL_REACH = 0.7f;
    static constexpr int BUILDS_PER_FRAME = 1;
    /// Seconds between two streaming passes.
    static constexpr double STREAM_PERIOD = 0.4;
    /// Chunks built at once when starting, before the first frame.
    static constexpr int START_BUILDS = 4;
    /// Top of the town's ground (m), just below the yard's own.
    static constexpr float GROUND_Y = town_geometry::GROUND_Y;
    /// The ground reaches this far beyond the map's bounds on every side (m).
    static constexpr float GROUND_MARGIN = 160.0f;
    /// The ground's mesh is this much longer in x and z than its body: a far horizon (m).
    static constexpr float HORIZON = 6000.0f;
    static constexpr float WALL_HEIGHT = 8.0f, WALL_THICKNESS = 1.0f;
    /// Buildings are drawn up to the unload radius plus this (m).
    static constexpr float BUILDING_RANGE_EXTRA = 200.0f;
    static constexpr float TREE_RANGE = 380.0f, LABEL_RANGE = 420.0f;
    /// Instances stand this high times their scale: the trunk's middle, the crown's centre.
    static constexpr float TRUNK_LIFT = 1.3f, CROWN_LIFT = 3.4f;
    static constexpr float LABEL_HEIGHT = 14.0f;

    PimboraCity();
    ~PimboraCity() override;

    // ---- state ----
    engine::Ref<Backyard> world;
    /// The parsed manifest of the map.
    town_map::Manifest manifest;
    /// The map's folder (data/maps/<id> in the game folder).
    std::filesystem::path map_dir;
    /// The map loaded: ground, fog and streaming are on.
    bool active = false;
    /// Every chunk now in the world, by key.
    std::map<std::string, engine::Ref<engine::Node3D>> loaded;
    /// Keys waiting to be built, nearest first.
    std::vector<std::string> queue;
    /// Seconds to the next streaming pass.
    double stream_left = 0.0;

    // ---- interface ----
    void attach(Backyard& world) override;
    /// Reads data/maps/<id>/manifest.json into `manifest`; false when the id is not a plain id,
    /// the file is missing or it holds no JSON object.
    bool load_manifest(const std::string& id);
    /// The parsed chunk file of `map_dir`, or an empty object when the key is not "X_Y", the
    /// file is missing or it holds no JSON object.
    Json read_chunk(const std::string& key) const;
    /// The chunk's node "Chunk_<key>" with its meshes, body, trees and labels, at the world
    /// origin (the data's points are absolute); null when `read_chunk` gives an empty object.
    /// The caller adds it to the world.
    std::unique_ptr<engine::Node3D> build_chunk(const std::string& key);
    /// The node of a chunk already parsed (`key` names it and seeds its trees).
    std::unique_ptr<engine::Node3D> build_chunk_node(const std::string& key,
                                                     const town_map::Chunk& chunk);
    /// The number of chunks now in the world.
    int loaded_count() const;
    /// Chunks that failed to load this scene; they are not read again.
    const std::set<std::string>& failed() const { return failed_; }
    float load_radius() const;
    float unload_radius() const;

    /// One streaming pass: frees far chunks and queues the wanted ones, nearest first; with
    /// `immediate`, builds from the queue until 4 chunks are loaded.
    void _stream(bool immediate);

  protected:
    void process(double dt) override;

  private:
    void _build_ground();
    void _setup_fog();
    /// Builds a queued chunk and adds it to the world; a chunk that gives nothing is
    /// remembered as failed.
    void _load(const std::string& key);
    void _make_shared();

    std::set<std::string> failed_;
    std::shared_ptr<engine::StandardMaterial3D> building_material_, flat_material_;
    std::shared_ptr<engine::StandardMaterial3D> trunk_material_, crown_material_;
    std::shared_ptr<engine::Mesh> trunk_mesh_, crown_mesh_;
};

}  // namespace grivvy
