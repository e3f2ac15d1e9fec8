// A town map's files: the bytes as a manifest.json and as a chunk_X_Y.json, parsed the way the
// town-map system reads them, and the chunk built into its node as streaming builds it (meshes,
// the building body, trees and landmark labels). Whatever a file holds, every value read stays
// in its bounds and every built triangle is whole and finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/io/json.h"
#include "engine/physics/bodies.h"
#include "engine/physics/shape.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/multi_mesh.h"
#include "engine/scene/multi_mesh_instance3d.h"
#include "engine/scene/node3d.h"
#include "fuzz/support/fuzz_support.h"
#include "game/core/map_folder.h"
#include "game/systems/pimbora_city.h"
#include "game/systems/town_map_data.h"

namespace town = grivvy::town_map;
using glm::vec2;
using glm::vec3;

namespace {

constexpr float MAX_COORD = 1.0e6f;  // m: the reader drops points beyond

bool finite(vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool finite(vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

void require_points(const town::Points& pts, bool ring) {
    for (size_t i = 0; i < pts.size(); ++i) {
        fuzz::require(
            finite(pts[i]) && std::abs(pts[i].x) <= MAX_COORD && std::abs(pts[i].y) <= MAX_COORD,
            "points are finite and within the town's reach");
        fuzz::require(i == 0 || pts[i] != pts[i - 1], "no point repeats the one before");
    }
    if (ring && pts.size() > 1)
        fuzz::require(pts.front() != pts.back(), "a ring does not repeat its first point");
}

void require_manifest(const town::Manifest& m) {
    for (const std::string& key : m.chunks)
        fuzz::require(grivvy::map_folder::parse_chunk_key(key).has_value(),
                      "chunk keys are of the X_Y form");
    fuzz::require(std::isfinite(m.chunk_size) && m.chunk_size > 0.0f, "a chunk has a size");
    fuzz::require(m.bounds[0] < m.bounds[2] && m.bounds[1] < m.bounds[3], "bounds are ordered");
    fuzz::require(finite(m.north) && std::abs(glm::length(m.north) - 1.0f) < 1e-3f,
                  "north is a unit direction");
}

void require_chunk(const town::Chunk& c) {
    for (const town::Park& p : c.parks) require_points(p.pts, true);
    for (const town::WaterArea& w : c.water) require_points(w.pts, true);
    for (const town::River& r : c.rivers) {
        require_points(r.pts, false);
        fuzz::require(r.w >= 0.0f && r.w <= 200.0f, "river widths within 0..200 m");
    }
    for (const town::Road& r : c.roads) {
        require_points(r.pts, false);
        fuzz::require(r.w >= 0.0f && r.w <= 200.0f, "road widths within 0..200 m");
    }
    for (const town::Building& b : c.buildings) {
        require_points(b.pts, true);
        fuzz::require(b.h >= 0.1f && b.h <= 1000.0f, "building heights within 0.1..1000 m");
        fuzz::require(b.c >= 0 && b.c < 12, "colour indices within 0..11");
    }
    for (const town::Poi& p : c.pois) fuzz::require(finite(p.at), "landmarks stand somewhere");
}

void require_arrays(const engine::MeshArrays& a) {
    fuzz::require(a.indices.size() % 3 == 0, "whole triangles");
    for (uint32_t i : a.indices) fuzz::require(i < a.positions.size(), "indices within the mesh");
    fuzz::require(a.normals.empty() || a.normals.size() == a.positions.size(), "a normal each");
    fuzz::require(a.colors.empty() || a.colors.size() == a.positions.size(), "a colour each");
    for (vec3 p : a.positions) fuzz::require(finite(p), "finite vertices");
    for (vec3 n : a.normals) fuzz::require(finite(n), "finite normals");
}

/// Every mesh, body and tree of the chunk's node.
void require_built(const engine::Node& node) {
    if (auto* m = dynamic_cast<const engine::MeshInstance3D*>(&node); m && m->mesh())
        for (int i = 0; i < m->mesh()->surface_count(); ++i)
            require_arrays(m->mesh()->surface_arrays(i));
    if (auto* s = dynamic_cast<const engine::CollisionShape3D*>(&node))
        if (auto* c = dynamic_cast<const engine::ConcavePolygonShape3D*>(s->shape().get()))
            for (vec3 p : c->faces()) fuzz::require(finite(p), "finite collision faces");
    if (auto* mm = dynamic_cast<const engine::MultiMeshInstance3D*>(&node); mm && mm->multimesh())
        for (int i = 0; i < mm->multimesh()->instance_count(); ++i)
            fuzz::require(finite(mm->multimesh()->instance_transform(i).origin),
                          "trees stand somewhere");
    for (const auto& child : node.children()) require_built(*child);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<grivvy::Json> parsed = town::parse_object(fuzz::text_of(data, size));
    if (!parsed) return 0;
    // As a manifest.
    const town::Manifest manifest = town::parse_manifest(*parsed);
    require_manifest(manifest);
    // As a chunk, built under the manifest's first key (it names the node and seeds its trees).
    const town::Chunk chunk = town::parse_chunk(*parsed);
    require_chunk(chunk);
    static grivvy::PimboraCity city;  // its shared meshes and materials are made once
    const std::string key = manifest.chunks.empty() ? "0_0" : manifest.chunks.front();
    std::unique_ptr<engine::Node3D> node = city.build_chunk_node(key, chunk);
    fuzz::require(node && node->name() == "Chunk_" + key, "the chunk's node is named by its key");
    require_built(*node);
    return 0;
}
