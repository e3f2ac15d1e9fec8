/*
 * Assembles the wardrobe from coloured boxes behind a single box collider, and turns a pet's bite
 * into a call on the wardrobe system. build() adds the collider, the pieces and the label as
 * children of the station, so a second call would add them all again. offer_item relies on the
 * `wardrobe` Ref, not on the look.
 */
#include "game/wardrobe/wardrobe_station.h"

#include <array>
#include <glm/vec3.hpp>
#include <memory>

#include "engine/physics/shape.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/standard_material3d.h"
#include "game/core/collision_layers.h"
#include "game/core/i18n.h"
#include "game/systems/wardrobe.h"

namespace grivvy {

using engine::Color;
using glm::vec3;

namespace {

constexpr vec3 COLLIDER_SIZE{2.2f, 2.0f, 0.6f};
// Half the collider's height, so the box reaches from 0 to 2 m above the station's origin.
constexpr float COLLIDER_Y = 1.0f;
constexpr float LABEL_Y = 2.25f;
// Steps of 0.15 m with garments 0.12 m wide leave gaps of 0.03 m, and all four fit between the
// posts at 0.35 and 1.05.
constexpr std::array<float, 4> GARMENT_X{0.48f, 0.63f, 0.78f, 0.93f};
constexpr std::array<const char*, 4> GARMENT_COLORS{"#ff5fc8", "#3a7bd9", "#ffd23f", "#4bbf73"};
constexpr float GARMENT_Y = 1.25f;

void box(engine::Node3D& parent, vec3 size, vec3 at, const char* hex, bool shiny = false) {
    auto material = std::make_shared<engine::StandardMaterial3D>(Color::hex(hex));
    if (shiny) {
        material->metallic = 0.8f;
        material->roughness = 0.1f;
    }
    auto mesh = std::make_shared<engine::BoxMesh>(size);
    auto* piece = parent.make_child<engine::MeshInstance3D>("Piece");
    piece->set_mesh(std::move(mesh));
    piece->set_material_override(std::move(material));
    piece->set_position(at);
}

}  // namespace

WardrobeStation::WardrobeStation() : engine::StaticBody3D("WardrobeStation") {}

WardrobeStation::~WardrobeStation() = default;

void WardrobeStation::build() {
    set_name("WardrobeStation");
    set_collision_layer(layers::PROPS);
    set_collision_mask(layers::WORLD);
    auto* shape = make_child<engine::CollisionShape3D>(
        std::make_shared<engine::BoxShape3D>(COLLIDER_SIZE), "Shape");
    shape->set_position({0.0f, COLLIDER_Y, 0.0f});

    // The cabinet with its mirror, the rack and four garments on it.
    box(*this, {0.9f, 1.8f, 0.12f}, {-0.55f, 0.9f, 0.0f}, "#8a5a32");
    // The cabinet's face lies at z = -0.06 (half of 0.12). A mirror 0.02 thick centred at -0.07
    // spans -0.08 to -0.06, so it rests on that face instead of sinking into it.
    box(*this, {0.7f, 1.5f, 0.02f}, {-0.55f, 0.95f, -0.07f}, "#cfe9ff", true);
    for (float x : {0.35f, 1.05f})
        box(*this, {0.06f, 1.6f, 0.06f}, {x, 0.8f, 0.0f}, "#cccccc", true);
    box(*this, {0.8f, 0.05f, 0.05f}, {0.7f, 1.58f, 0.0f}, "#cccccc", true);
    for (size_t i = 0; i < GARMENT_X.size(); ++i)
        box(*this, {0.12f, 0.6f, 0.3f}, {GARMENT_X[i], GARMENT_Y, 0.0f}, GARMENT_COLORS[i]);

    auto* label = make_child<engine::Label3D>("Label");
    // Translated once, when build() runs; the label keeps that text afterwards.
    label->set_text(tr("Wardrobe"));
    label->set_position({0.0f, LABEL_Y, 0.0f});
    label->set_font_size(28);
    label->set_outline_size(8);
    label->set_pixel_size(0.005f);
    label->set_billboard(true);
}

engine::RigidBody3D* WardrobeStation::offer_item(PetPawn& pet) {
    // With no wardrobe set the bite does nothing. The result is null either way, so the caller
    // cannot tell from it whether a menu was opened.
    if (Wardrobe* w = wardrobe.get()) w->open_menu(&pet);
    return nullptr;
}

std::string WardrobeStation::offer_hint() { return tr("[LMB / X] dress up (Wardrobe)"); }

}  // namespace grivvy
