#include "game/critters/coop_pen.h"

#include <glm/vec3.hpp>
#include <memory>
#include <string_view>

#include "engine/core/math.h"
#include "engine/physics/bodies.h"
#include "engine/physics/shape.h"
#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/standard_material3d.h"
#include "game/core/collision_layers.h"
#include "game/core/i18n.h"
#include "game/world/yard_look.h"

namespace grivvy::coop_pen {

using engine::Color;
using glm::vec3;

namespace {

constexpr std::string_view WOOD = "#c9a26b";
constexpr float GATE_DARKEN = 0.15f;
constexpr vec3 HINGE{14.3f, 0.0f, -10.5f};
constexpr vec3 BOARD_SIZE{1.6f, 0.6f, 0.06f};
constexpr float SIGN_UP = 1.0f;
constexpr int SIGN_FONT = 26;

/// A box mesh of one colour under `parent` at `center`.
engine::MeshInstance3D* box_mesh(engine::Node3D& parent, vec3 size, vec3 center, Color color,
                                 bool shadow) {
    auto* mesh = parent.make_child<engine::MeshInstance3D>("Mesh");
    mesh->set_mesh(std::make_shared<engine::BoxMesh>(size));
    mesh->set_material_override(yard_look::plain(color));
    mesh->set_position(center);
    mesh->set_cast_shadow(shadow);
    return mesh;
}

/// A solid box of the static world that detects nothing, casting a shadow.
void solid(engine::Node3D& parent, vec3 size, vec3 center, std::string_view color) {
    auto* body = parent.make_child<engine::StaticBody3D>("PenPiece");
    body->set_collision_layer(layers::WORLD);
    body->set_collision_mask(0);
    body->set_position(center);
    body->make_child<engine::CollisionShape3D>(std::make_shared<engine::BoxShape3D>(size));
    box_mesh(*body, size, vec3(0.0f), Color::hex(color), true);
}

/// A fence piece 0.7 m high and 0.12 m thick along z = -10.5 from x0 to x1.
void front_piece(engine::Node3D& parent, float x0, float x1) {
    solid(parent, {x1 - x0, 0.7f, 0.12f}, {(x0 + x1) * 0.5f, 0.35f, -10.5f}, WOOD);
}

}  // namespace

engine::Node3D* build(engine::Node3D& parent) {
    // The fences: west, and the front in two pieces either side of the gate opening.
    solid(parent, {0.12f, 0.7f, 6.0f}, {10.5f, 0.35f, -13.5f}, WOOD);
    front_piece(parent, 10.5f, 12.7f);
    front_piece(parent, 14.3f, 16.45f);
    // The coop hut, its roof and its door.
    solid(parent, {2.2f, 1.3f, 2.2f}, {15.35f, 0.65f, -15.35f}, "#b5523b");
    solid(parent, {2.6f, 0.2f, 2.6f}, {15.35f, 1.4f, -15.35f}, "#6d4a2f");
    box_mesh(parent, {0.6f, 0.7f, 0.04f}, {14.9f, 0.35f, -14.23f}, Color::hex("#3b2a1c"), false);
    // The gate on its hinge, with the sign above it; open.
    auto* hinge = parent.make_child<engine::Node3D>("Gate");
    hinge->set_position(HINGE);
    box_mesh(*hinge, BOARD_SIZE, {-BOARD_SIZE.x * 0.5f, 0.35f, 0.0f},
             Color::hex(WOOD).darkened(GATE_DARKEN), false);
    auto* sign = hinge->make_child<engine::Label3D>("Sign");
    sign->set_text(tr("Coop"));
    sign->set_font_size(SIGN_FONT);
    sign->set_modulate(Color::hex("#fff3c4"));
    sign->set_billboard(true);
    sign->set_position({0.0f, SIGN_UP, 0.0f});
    hinge->set_rotation({0.0f, engine::math::deg_to_rad(GATE_OPEN_DEG), 0.0f});
    return hinge;
}

}  // namespace grivvy::coop_pen
