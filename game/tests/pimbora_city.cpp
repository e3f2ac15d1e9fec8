// Checks of the town map "pimbora": its manifest, and the chunks around the yard built by a
// town-map system of the check's own (not attached: no ground, fog or streaming), with or
// without --map=.
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/plugins.h"
#include "engine/physics/bodies.h"
#include "engine/physics/shape.h"
#include "engine/scene/mesh_instance3d.h"
#include "game/autotest/autotest.h"
#include "game/systems/pimbora_city.h"

namespace grivvy {

namespace {

constexpr std::string_view CITY_SCRIPT = "game/systems/pimbora_city.cpp";
constexpr std::string_view MAP_ID = "pimbora";
constexpr std::array<std::string_view, 4> YARD_CHUNKS{"0_0", "-1_0", "0_-1", "-1_-1"};
/// The yard's own square: |x| and |z| below this (m).
constexpr float YARD_HALF = 17.0f;

/// What one built chunk holds.
struct ChunkLook {
    bool has_mesh = false;
    int body_vertices = 0;  ///< corners of its static bodies' triangle shapes
    bool in_yard = false;   ///< one of them inside the yard's square
};

ChunkLook look_at(const engine::Node& chunk) {
    ChunkLook look;
    for (const auto& child : chunk.children()) {
        if (auto* mesh = dynamic_cast<engine::MeshInstance3D*>(child.get()))
            look.has_mesh = look.has_mesh || (mesh->mesh() && mesh->mesh()->surface_count() > 0);
        auto* body = dynamic_cast<engine::StaticBody3D*>(child.get());
        if (!body || body->child_count() == 0) continue;
        auto* holder = dynamic_cast<engine::CollisionShape3D*>(body->child(0));
        auto* shape =
            holder ? dynamic_cast<engine::ConcavePolygonShape3D*>(holder->shape().get()) : nullptr;
        if (!shape) continue;
        for (glm::vec3 p : shape->faces()) {
            ++look.body_vertices;
            look.in_yard =
                look.in_yard || (std::fabs(p.x) < YARD_HALF && std::fabs(p.z) < YARD_HALF);
        }
    }
    return look;
}

}  // namespace

class PimboraCityCheck : public CheckPlugin {
  public:
    engine::Task<> run(Autotest& t) override {
        // The system of the check, under the harness.
        std::unique_ptr<engine::Node> made = engine::Plugins::create(CITY_SCRIPT);
        auto* city = dynamic_cast<PimboraCity*>(made.get());
        if (city) t.add_child(std::move(made));
        engine::Ref<PimboraCity> system(city);
        bool loads = city && city->load_manifest(std::string(MAP_ID));
        t._check("city: Pimbora manifest loads", loads, "");
        if (!loads) {
            if (city) city->queue_free();
            co_return;
        }

        const town_map::Manifest& m = city->manifest;
        t._check("city: map has streets and buildings",
                 m.count("roads") > 100 && m.count("buildings") > 1000, m.counts_text);
        t._check("city: attribution recorded (ODbL)",
                 m.attribution.find("OpenStreetMap") != std::string::npos);

        // The chunks around the yard, each built and freed at once.
        int built = 0, body_vertices = 0;
        bool in_yard = false;
        for (std::string_view key : YARD_CHUNKS) {
            std::unique_ptr<engine::Node3D> chunk = city->build_chunk(std::string(key));
            if (!chunk) continue;
            ++built;
            ChunkLook look = look_at(*chunk);
            body_vertices += look.body_vertices;
            in_yard = in_yard || look.in_yard;
            t._check("city: chunk " + std::string(key) + " builds meshes", look.has_mesh);
        }
        t._check("city: chunks around the yard built", built >= 2, built);
        // With no building body at all nothing would be inside the yard either.
        t._check("city: no building inside the yard", !in_yard && body_vertices > 0);

        city->queue_free();
        co_await t._wait(0.1);
    }
};

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::PimboraCityCheck);
