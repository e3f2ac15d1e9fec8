#include "game/main_street/street_layout.h"

#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/physics/bodies.h"
#include "engine/physics/shape.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/standard_material3d.h"
#include "game/core/collision_layers.h"
#include "game/core/i18n.h"
#include "game/world/prop.h"
#include "game/world/yard_look.h"

namespace grivvy::street_layout {

using engine::Color;
using glm::vec3;

namespace {

constexpr float ROUGHNESS = 0.9f;
constexpr const char* WHITE = "#ffffff";
constexpr const char* GREY = "#555555";     // table and chair legs
constexpr float TURNED = engine::math::PI;  // a label turned to face the yard (-z)

/// The one mesh of every piece, scaled to each: pieces of a colour share one draw.
const std::shared_ptr<engine::BoxMesh>& unit_box() {
    static const auto box = std::make_shared<engine::BoxMesh>(vec3(1.0f));
    return box;
}

/// A box of the street under `geo`: a static body of the static world when it collides,
/// else a plain node; shown with a plain material of `color` unless `shown` is false.
engine::Node3D* piece(engine::Node& geo, vec3 size, vec3 center, std::string_view color,
                      bool collides = false, bool shown = true) {
    engine::Node3D* node;
    if (collides) {
        auto* body = geo.make_child<engine::StaticBody3D>("StreetBody");
        body->set_collision_layer(layers::WORLD);
        body->make_child<engine::CollisionShape3D>(std::make_shared<engine::BoxShape3D>(size));
        node = body;
    } else {
        node = geo.make_child<engine::Node3D>("StreetPiece");
    }
    node->set_position(center);
    if (shown) {
        auto* mesh = node->make_child<engine::MeshInstance3D>();
        mesh->set_mesh(unit_box());
        mesh->set_scale(size);
        mesh->set_material_override(yard_look::plain(Color::hex(color), ROUGHNESS));
    }
    return node;
}

engine::Node3D* solid(engine::Node& geo, vec3 size, vec3 center, std::string_view color) {
    return piece(geo, size, center, color, true);
}

/// A flat text label (not turned toward the camera) that faces the yard.
void sign(engine::Node& geo, const std::string& text, vec3 at, int font_size, int outline,
          float pixel_size, std::string_view outline_color) {
    auto* label = geo.make_child<engine::Label3D>("Sign");
    label->set_text(text);
    label->set_font_size(font_size);
    label->set_outline_size(outline);
    label->set_pixel_size(pixel_size);
    label->set_modulate(engine::colors::WHITE);
    label->set_outline_modulate(Color::hex(outline_color));
    label->set_position(at);
    label->set_rotation({0.0f, TURNED, 0.0f});
}

}  // namespace

void build_ground(engine::Node& geo) {
    // The slab carries everything (its top is y 0); the rest lies on it.
    solid(geo, {62, 1, 32}, {0, -0.5f, 33}, "#79a84b");
    piece(geo, {4, 0.04f, 2.0f}, {0, 0, 18}, "#cfcbc2");
    piece(geo, {60, 0.04f, 3.0f}, {0, 0, 20}, "#cfcbc2");
    piece(geo, {60, 0.1f, 0.2f}, {0, 0.03f, 21.6f}, "#e6e3dc");
    piece(geo, {60, 0.03f, 7.6f}, {0, 0, 25.5f}, "#5a5d63");
    // Centre dashes, then the zebra crossing over the road.
    for (int i = -9; i <= 9; ++i)
        piece(geo, {1.6f, 0.04f, 0.15f}, {3.2f * i, 0.01f, 25.5f}, "#f2d24b");
    for (int i = 0; i <= 4; ++i) piece(geo, {0.5f, 0.04f, 6.8f}, {-2.0f + i, 0.012f, 25.5f}, WHITE);
    piece(geo, {60, 0.1f, 0.2f}, {0, 0.03f, 29.4f}, "#e6e3dc");
    piece(geo, {60, 0.04f, 4.0f}, {0, 0, 31.5f}, "#cfcbc2");
    piece(geo, {60, 0.04f, 5.5f}, {0, 0, 36.25f}, "#dccfb6");
}

void build_hedges(engine::Node& geo) {
    for (const Hedge& h : HEDGES) {
        // The hedge as seen, standing on the ground.
        piece(geo, {h.footprint.x, HEDGE_HEIGHT, h.footprint.y},
              {h.center.x, HEDGE_HEIGHT * 0.5f, h.center.y}, "#3f7d3a");
        // The wall nobody sees; a near hedge's reaches back to the fence line.
        float z0 = h.center.y - h.footprint.y * 0.5f;
        const float z1 = h.center.y + h.footprint.y * 0.5f;
        if (h.reaches_fence) z0 = FENCE_LINE;
        piece(geo, {h.footprint.x, HEDGE_WALL_HEIGHT, z1 - z0},
              {h.center.x, HEDGE_WALL_HEIGHT * 0.5f, (z0 + z1) * 0.5f}, WHITE, true, false);
    }
}

void build_shops(engine::Node& geo) {
    for (const Shop& shop : SHOPS) {
        const float x = shop.x;
        solid(geo, {9.5f, 5, 6}, {x, 2.5f, 42}, shop.wall);
        solid(geo, {10, 0.3f, 6.5f}, {x, 5.15f, 42}, "#8d6e63");
        piece(geo, {1.4f, 2.3f, 0.1f}, {x - 2.6f, 1.15f, 38.95f}, "#6d4a2f");
        piece(geo, {4.2f, 1.6f, 0.1f}, {x + 1.6f, 1.6f, 38.95f}, "#a8dcff");
        // The awning: four slats, striped, sloping down toward the street.
        for (int i = 0; i < 4; ++i)
            piece(geo, {2.25f, 0.08f, 1.6f}, {x - 3.375f + 2.25f * i, 3.0f, 38.25f},
                  i % 2 == 0 ? shop.awning : WHITE)
                ->set_rotation({-0.35f, 0, 0});
        sign(geo, tr(shop.sign), {x, 4.2f, 38.9f}, 72, 14, 0.012f, shop.awning);
    }
}

void build_patio(engine::Node& geo, engine::Node& world) {
    for (size_t t = 0; t < TABLES.size(); ++t) {
        const vec3 foot = TABLES[t];
        solid(geo, {1.0f, 0.08f, 1.0f}, foot + vec3(0, 0.75f, 0), "#f5f5f5");
        solid(geo, {0.12f, 0.71f, 0.12f}, foot + vec3(0, 0.355f, 0), GREY);
        for (float side : {-1.0f, 1.0f}) {
            const vec3 chair = foot + vec3(0.85f * side, 0, 0);
            solid(geo, {0.45f, 0.06f, 0.45f}, chair + vec3(0, 0.45f, 0), "#2f6f8f");
            solid(geo, {0.08f, 0.42f, 0.08f}, chair + vec3(0, 0.21f, 0), GREY);
            solid(geo, {0.06f, 0.5f, 0.45f}, chair + vec3(0.2f * side, 0.73f, 0), "#2f6f8f");
        }
        Prop::spawn(world, "cup", foot + vec3(-0.2f, 0.9f, 0.1f));
        Prop::spawn(world, "croissant", foot + vec3(0.2f, 0.9f, -0.1f));
        if (t == 1) Prop::spawn(world, "newspaper", foot + vec3(0, 0.9f, 0.25f));
    }
}

void build_stall(engine::Node& geo) {
    const vec3 a = STALL;
    solid(geo, {3.0f, 1.0f, 1.0f}, a + vec3(0, 0.5f, 0), "#a0703f");
    for (float dx : {-1.4f, 1.4f})
        for (float dz : {-0.45f, 0.45f})
            piece(geo, {0.1f, 2.4f, 0.1f}, a + vec3(dx, 1.2f, dz), "#6d4a2f");
    for (int i = 0; i < 4; ++i)
        piece(geo, {0.8f, 0.08f, 1.4f}, a + vec3(-1.2f + 0.8f * i, 2.45f, 0),
              i % 2 == 0 ? "#e04848" : WHITE);
    for (int i = 0; i < 5; ++i)
        piece(geo, {0.32f, 0.08f, 0.08f}, a + vec3(-0.8f + 0.4f * i, 1.05f, -0.2f), "#b9533a");
    sign(geo, tr("Sausages!"), a + vec3(0, 2.85f, -0.1f), 56, 12, 0.01f, "#e04848");
}

}  // namespace grivvy::street_layout
