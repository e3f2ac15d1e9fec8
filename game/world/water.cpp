/*
 * Keeps a list of the bodies inside a water box and acts on it each physics step. The area's
 * signals add and remove entries, and each pet's in_water count moves with its entry. The step
 * then soaks the listed pets and pushes the floating bodies up.
 */
#include "game/world/water.h"

#include <algorithm>

#include "engine/core/color.h"
#include "engine/physics/shape.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/standard_material3d.h"
#include "game/core/collision_layers.h"
#include "game/core/game.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/fx.h"

namespace grivvy {

using engine::Color;
using glm::vec3;

Water::Water() : engine::Area3D("Water") {}

Water::~Water() = default;

// The size must be settled before the first build(), which makes the shape and the mesh from size_
// once.
void Water::setup(vec3 pool_size) {
    // A mod's negative or zero size must still make a box.
    size_ = glm::max(pool_size, vec3(0.01f));
    build();
}

void Water::build() {
    // Both setup() and enter_tree() come here; a second pass would double the children and the
    // signal connections.
    if (built_) return;
    built_ = true;
    add_to_group("water");
    set_collision_layer(0);
    set_collision_mask(layers::PROPS | layers::PETS);
    make_child<engine::CollisionShape3D>(std::make_shared<engine::BoxShape3D>(size_), "Shape");
    auto material = std::make_shared<engine::StandardMaterial3D>(Color(0.25f, 0.65f, 0.95f, 0.55f));
    material->transparency = engine::StandardMaterial3D::Transparency::Alpha;
    material->roughness = 0.05f;
    material->specular = 0.9f;
    auto mesh = std::make_shared<engine::BoxMesh>(size_);
    mesh->set_material(material);
    auto* surface = make_child<engine::MeshInstance3D>("Mesh");
    surface->set_mesh(mesh);
    surface->set_cast_shadow(false);
    body_entered.connect(this, [this](engine::Node* body) { on_body_entered(body); });
    body_exited.connect(this, [this](engine::Node* body) { on_body_exited(body); });
}

void Water::enter_tree() {
    build();  // a volume nobody set up is the default box
    engine::Area3D::enter_tree();
}

// Takes the box as upright and unscaled: a centre at y 0.25 and a height of 0.5 give 0.5.
float Water::surface_y() const { return global_position().y + size_.y * 0.5f; }

void Water::on_body_entered(engine::Node* body) {
    if (!body) return;
    // A repeated entry must not raise in_water twice, since the exit lowers it once.
    for (const auto& seen : inside_)
        if (seen.get() == body) return;
    inside_.emplace_back(body);
    if (auto* pet = dynamic_cast<PetPawn*>(body)) pet->in_water += 1;

    vec3 v(0.0f);
    if (auto* pet = dynamic_cast<PetPawn*>(body))
        v = pet->velocity;
    else if (auto* rigid = dynamic_cast<engine::RigidBody3D*>(body))
        v = rigid->linear_velocity();
    // Falling at 3 m/s splashes, rising at 3 does not; above 5 the direction is irrelevant.
    if (v.y < -SPLASH_FALL_SPEED || glm::length(v) > SPLASH_SPEED) splash(body);
}

void Water::splash(engine::Node* body) {
    auto* at = dynamic_cast<engine::Node3D*>(body);
    const vec3 pos = at ? at->global_position() : global_position();
    if (Game* game = Game::get()) game->play_sfx("splash", pos);
    engine::Node* world = parent() ? parent() : this;
    Fx::burst(*world, {pos.x, surface_y(), pos.z},
              {Color::hex("#bfe6ff"), engine::colors::WHITE, Color::hex("#7cc4f5")}, 30, 6.0f,
              0.08f, 1.0f);
    if (dynamic_cast<PetPawn*>(body) || body->is_in_group("pawn_ragdoll"))
        if (Game* game = Game::get()) game->emit_event("splash");
}

void Water::on_body_exited(engine::Node* body) {
    auto it = std::find_if(inside_.begin(), inside_.end(),
                           [body](const auto& seen) { return seen.get() == body; });
    // An exit without a listed entry leaves the pet's count alone.
    if (it == inside_.end()) return;
    inside_.erase(it);
    if (auto* pet = dynamic_cast<PetPawn*>(body)) pet->in_water = std::max(pet->in_water - 1, 0);
}

void Water::exit_tree() {
    engine::Area3D::exit_tree();
    // A pool that goes away lets go of the pets still in it, or they would swim on dry land.
    std::vector<engine::Ref<engine::Node>> left;
    // Emptying the list first means a later exit signal finds no entry and cannot lower a count
    // again.
    left.swap(inside_);
    for (const auto& seen : left)
        if (auto* pet = dynamic_cast<PetPawn*>(seen.get()))
            pet->in_water = std::max(pet->in_water - 1, 0);
}

void Water::physics_process(double dt) {
    const float surface = surface_y();
    std::erase_if(inside_, [](const auto& seen) { return !seen; });
    // Soaking may move things around: work from a copy.
    const std::vector<engine::Ref<engine::Node>> now = inside_;
    for (const auto& seen : now) {
        engine::Node* body = seen.get();
        // A reference may have gone empty since the copy was made.
        if (!body) continue;
        if (auto* pet = dynamic_cast<PetPawn*>(body)) {
            if (auto* element = pet->get_component_as<Soakable>("element_state"))
                element->soak(float(dt));
            continue;
        }
        auto* rigid = dynamic_cast<engine::RigidBody3D*>(body);
        if (!rigid || rigid->frozen() || !rigid->is_in_group("floats")) continue;
        // Immersion is measured at the body's origin: 0.15 m under the surface gives 0.5.
        const float depth =
            std::clamp((surface - rigid->global_position().y) / FLOAT_DEPTH, 0.0f, 1.0f);
        const float m = rigid->mass();
        // Lift equals the weight at depth 1 / 1.6 = 0.625, about 0.19 m under, if the world's
        // gravity matches GRAVITY. Both terms scale with mass, so heavy and light bodies
        // accelerate alike. Drag applies even at depth 0 while the body is listed.
        rigid->apply_central_force(vec3(0, 1, 0) * m * GRAVITY * FLOAT_LIFT * depth -
                                   rigid->linear_velocity() * m * WATER_DRAG);
    }
}

}  // namespace grivvy
