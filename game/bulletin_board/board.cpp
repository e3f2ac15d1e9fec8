/*
 * Assembles the board from a box collider, coloured boxes and a floating label, and turns a pet's
 * bite into opening the shop menu. The constructor only names the node; setup adds the children
 * and stores the system that offer_item later asks for the menu, so it has to run before a bite
 * can open anything.
 */
#include "game/bulletin_board/board.h"

#include <array>
#include <glm/vec3.hpp>
#include <memory>

#include "engine/physics/shape.h"
#include "engine/scene/label3d.h"
#include "game/core/collision_layers.h"
#include "game/core/i18n.h"
#include "game/systems/bulletin_board.h"
#include "game/world/actor_kit.h"

namespace grivvy {

using glm::vec3;

namespace {

// Centred at COLLIDER_Y, half its height, the box spans y 0 to 2 and so stands on the board's
// origin.
constexpr vec3 COLLIDER_SIZE{1.5f, 2.0f, 0.5f};
constexpr float COLLIDER_Y = 1.0f;
constexpr float LABEL_Y = 2.4f;
constexpr vec3 NOTE_SIZE{0.24f, 0.28f, 0.01f};
constexpr std::array<float, 4> NOTE_X{-0.45f, -0.15f, 0.15f, 0.45f};
constexpr std::array<float, 4> NOTE_Y{1.67f, 1.45f, 1.67f, 1.45f};
constexpr std::array<const char*, 4> NOTE_COLORS{"#fff27a", "#8fd3ff", "#ff9ec7", "#a6f28a"};
// The panel's front is at 0.09 + 0.04 = 0.13 and a note's back at 0.14 - 0.005 = 0.135, so the
// notes sit just clear of the cork.
constexpr float NOTE_Z = 0.14f;

}  // namespace

Board::Board() : engine::StaticBody3D("Board") {}

Board::~Board() = default;

void Board::setup(BulletinBoard& sys) {
    system = &sys;
    // Its system holds this name under the world already: the tree gives the board a variant.
    set_name("BulletinBoard");
    set_collision_layer(layers::PROPS);
    set_collision_mask(0);
    auto* shape = make_child<engine::CollisionShape3D>(
        std::make_shared<engine::BoxShape3D>(COLLIDER_SIZE), "Shape");
    shape->set_position({0.0f, COLLIDER_Y, 0.0f});

    // Post, cork panel, two rails and four notes; the face is the local +z side.
    actor_kit::box(*this, {0.14f, 1.9f, 0.14f}, {0.0f, 0.95f, 0.0f}, "#7a5230");
    actor_kit::box(*this, {1.4f, 0.95f, 0.08f}, {0.0f, 1.55f, 0.09f}, "#c79a5b");
    for (float y : {2.06f, 1.04f})
        actor_kit::box(*this, {1.52f, 0.08f, 0.1f}, {0.0f, y, 0.09f}, "#6e4a2a");
    for (size_t i = 0; i < NOTE_X.size(); ++i)
        actor_kit::box(*this, NOTE_SIZE, {NOTE_X[i], NOTE_Y[i], NOTE_Z}, NOTE_COLORS[i]);

    auto* label = make_child<engine::Label3D>("Label");
    label->set_text(tr("BULLETIN BOARD"));
    label->set_position({0.0f, LABEL_Y, 0.0f});
    label->set_font_size(28);
    label->set_outline_size(8);
    label->set_pixel_size(0.005f);
    label->set_billboard(true);
}

engine::RigidBody3D* Board::offer_item(PetPawn& pet) {
    // `system` may no longer point to anything; the bite then opens no menu.
    if (BulletinBoard* sys = system.get()) sys->open_menu(&pet);
    return nullptr;
}

std::string Board::offer_hint() { return tr("[LMB / X] read the Bulletin Board"); }

}  // namespace grivvy
