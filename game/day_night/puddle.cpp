/*
 * Makes rain puddles that splash, wet and muddy the pets walking through them. setup() builds a
 * trigger cylinder and a thin water disc as children and connects the enter signal. Entering gives
 * a single splash, while physics_process() works on the coat for as long as the overlap lasts.
 * grow() and dry_up() share one tween slot and scale the node itself, so the disc and the trigger
 * below it are scaled together.
 */
#include "game/day_night/puddle.h"

#include <vector>

#include "engine/core/tween.h"
#include "engine/io/json.h"
#include "engine/os/random.h"
#include "engine/physics/shape.h"
#include "engine/scene/primitives/cylinder_mesh.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/standard_material3d.h"
#include "game/core/collision_layers.h"
#include "game/core/game.h"
#include "game/core/hooks.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/fx.h"

namespace grivvy {

using engine::Color;
using glm::vec3;

namespace {

constexpr int DISC_SEGMENTS = 24;
const Color WATER{0.36f, 0.45f, 0.6f, 0.75f};
const Color RING{0.7f, 0.85f, 1.0f};
const Color SPRAY{0.6f, 0.75f, 1.0f};
constexpr int SPRAY_PIECES = 10;
constexpr float SPRAY_SPEED = 2.5f, SPRAY_LIFT = 0.15f, RING_LIFT = 0.05f;
constexpr float SPLASH_PITCH_MIN = 1.1f, SPLASH_PITCH_MAX = 1.3f, SPLASH_DB = -6.0f;

}  // namespace

Puddle::Puddle() : engine::Area3D("Puddle") {}

Puddle::~Puddle() = default;

void Puddle::setup(float r) {
    // A second call would add another shape and disc and connect the signal twice, doubling each
    // splash.
    if (built_) return;
    built_ = true;
    radius = r;
    // Sees pets and their ragdolls; nothing sees it.
    set_collision_layer(0);
    set_collision_mask(layers::PETS);
    set_monitorable(false);
    auto* shape = make_child<engine::CollisionShape3D>(
        std::make_shared<engine::CylinderShape3D>(radius, TRIGGER_HEIGHT), "Shape");
    // The cylinder is centred on its own origin, so a lift of half its height, 0.3 m, puts its
    // base on the ground.
    shape->set_position({0.0f, TRIGGER_HEIGHT * 0.5f, 0.0f});

    auto mat = std::make_shared<engine::StandardMaterial3D>(WATER);
    mat->transparency = engine::StandardMaterial3D::Transparency::Alpha;
    mat->roughness = 0.05f;
    mat->specular = 1.0f;
    auto* disc = make_child<engine::MeshInstance3D>("Disc");
    disc->set_mesh(
        std::make_shared<engine::CylinderMesh>(radius, radius, DISC_HEIGHT, DISC_SEGMENTS));
    disc->set_material_override(mat);
    disc->set_cast_shadow(false);
    // Centred as well: 0.012 m up less half a height of 0.01 m leaves the underside 0.002 m above
    // the puddle's origin.
    disc->set_position({0.0f, DISC_LIFT, 0.0f});

    body_entered.connect(this, [this](engine::Node* body) { on_body_entered(body); });
}

void Puddle::set_flat_scale(float s) { set_scale({s, scale().y, s}); }

void Puddle::grow(float from, double seconds) {
    // Two live tweens would both write the scale. Killing a drying one also cancels its
    // queue_free(), so a puddle told to grow again stays.
    if (tween_) tween_->kill();
    set_flat_scale(from);
    tween_ = create_tween();
    tween_->tween_method<float>([this](float s) { set_flat_scale(s); }, from, 1.0f, seconds);
}

void Puddle::dry_up(double seconds) {
    if (tween_) tween_->kill();
    tween_ = create_tween();
    // Starts from the present scale: a puddle caught half grown at 0.5 shrinks from 0.5, with no
    // jump to full size first.
    tween_->tween_method<float>([this](float s) { set_flat_scale(s); }, scale().x, DRIED_SCALE,
                                seconds);
    tween_->tween_callback([this] { queue_free(); });
}

void Puddle::on_body_entered(engine::Node* body) {
    // Pets only: not their ragdolls, not props.
    if (auto* pet = dynamic_cast<PetPawn*>(body)) splash(*pet);
}

void Puddle::splash(PetPawn& pet) {
    const vec3 at = pet.global_position();
    Game* game = Game::get();
    if (game) {
        const float pitch =
            float(engine::os::global_random().randf_range(SPLASH_PITCH_MIN, SPLASH_PITCH_MAX));
        game->play_sfx("splash", at, pitch, SPLASH_DB);
    }
    if (engine::Node* world = parent()) {
        Fx::ring(*world, global_position() + vec3(0.0f, RING_LIFT, 0.0f), radius, RING);
        Fx::burst(*world, at + vec3(0.0f, SPRAY_LIFT, 0.0f), {SPRAY, engine::colors::WHITE},
                  SPRAY_PIECES, SPRAY_SPEED);
    }
    if (game) game->emit_event("puddle_splash", Json{{"player", pet.player_index}});
}

void Puddle::physics_process(double dt) {
    // Standing in it soaks the coat through and muddies it a little more every frame.
    for (engine::Node* body : overlapping_bodies()) {
        auto* pet = dynamic_cast<PetPawn*>(body);
        if (!pet) continue;
        if (auto* element = pet->get_component_as<Muddyable>("element_state")) {
            // Scaled by the frame's length, so the tick rate does not matter: 2 s of standing adds
            // 0.35 * 2 = 0.7.
            element->set_wet(1.0f);
            element->add_mud(MUD_RATE * float(dt));
        }
    }
}

}  // namespace grivvy
