#include "game/components/pounce.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/plugins.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/io/json.h"
#include "engine/physics/physics_world.h"
#include "game/components/mouth_carry.h"
#include "game/core/collision_layers.h"
#include "game/core/game.h"
#include "game/core/hooks.h"
#include "game/core/i18n.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/fx.h"

namespace grivvy {

namespace em = engine::math;
using engine::Color;
using glm::vec3;

namespace {

// The leap, from strength 0 to 1 (m/s).
constexpr float FORWARD_MIN = 4.5f, FORWARD_MAX = 12.0f;
constexpr float UP_MIN = 3.0f, UP_MAX = 6.5f;
// The landing: where it strikes, how far and how hard, from strength 0 to 1.
constexpr float STRIKE_AHEAD = 0.4f, STRIKE_UP = 0.3f;  // m
constexpr float RADIUS_MIN = 1.4f, RADIUS_MAX = 3.0f;   // m
constexpr float IMPULSE_MIN = 2.0f, IMPULSE_MAX = 8.0f;
constexpr float PUSH_UP = 0.5f, PUSH_AHEAD = 0.5f;
constexpr float PUSH_MASS_MAX = 3.0f;  // kg
constexpr float REACH_MARGIN = 0.6f;   // m beyond the radius that actors still feel

}  // namespace

Pounce::Pounce() : engine::Node("Pounce") {}

Pounce::~Pounce() = default;

void Pounce::enter_tree() { pawn = dynamic_cast<PetPawn*>(parent()); }

float Pounce::charge_ratio() const {
    if (charge_t_ < 0.0f) return 0.0f;
    return em::clamp01((charge_t_ - TAP_TIME) / CHARGE_SPAN);
}

void Pounce::cancel_charge() {
    charge_t_ = -1.0f;
    if (PetPawn* pet = pawn.get()) pet->charge_pose = 0.0f;
}

void Pounce::physics_process(double dt_d) {
    PetPawn* pet = pawn.get();
    if (!pet || !tree()) return;
    const float dt = float(dt_d);
    // Locked or building: the charge is cancelled and a flight ends without a landing.
    if (pet->control_locked || pet->build_mode) {
        if (charge_t_ >= 0.0f) cancel_charge();
        flying_ = false;
        return;
    }
    // A press starts the charge, unless the pet is still in the air from the last one.
    const auto& in = engine::InputMap::of(*tree());
    const std::string action = pet->act("pounce");
    if (in.is_action_just_pressed(action) && !flying_) charge_t_ = 0.0f;
    // Letting go leaps.
    if (charge_t_ >= 0.0f) {
        charge_t_ += dt;
        pet->charge_pose = charge_ratio();
        if (!in.is_action_pressed(action)) {
            const float s = charge_ratio();
            cancel_charge();
            pounce(s);
            return;
        }
    }
    // In the air: land on the floor, at the first body met, or at the latest after 2 s.
    if (flying_) {
        flight_t_ += dt;
        if (landed()) land();
    }
}

void Pounce::pounce(float s) {
    PetPawn* pet = pawn.get();
    if (!pet) return;
    s = std::isfinite(s) ? em::clamp01(s) : 0.0f;
    if (auto* bite = pet->get_component_as<Bite>("bite"); bite && bite->is_carrying()) bite->drop();
    strength_ = s;
    pet->launch(pet->forward() * em::lerp(FORWARD_MIN, FORWARD_MAX, s) +
                vec3(0, em::lerp(UP_MIN, UP_MAX, s), 0));
    pet->squash(-0.4f);
    pet->say(s < SUPER ? tr("pounce!") : tr("SUPER POUNCE!"), 0.7f);
    if (Game* game = Game::get())
        game->play_sfx("boing", pet->global_position(), em::lerp(1.5f, 0.8f, s));
    flying_ = true;
    flight_t_ = 0.0f;
}

bool Pounce::landed() const {
    const PetPawn* pet = pawn.get();
    if (!pet) return true;
    if (flight_t_ > MAX_FLIGHT) return true;
    if (flight_t_ <= MIN_FLIGHT) return false;
    if (pet->is_on_floor()) return true;
    for (const engine::SlideCollision& c : pet->slide_collisions())
        if (dynamic_cast<const engine::RigidBody3D*>(c.collider.get())) return true;
    return false;
}

void Pounce::land() {
    PetPawn* pet = pawn.get();
    flying_ = false;
    if (!pet) return;
    // Where the pet strikes, how far and how hard.
    const vec3 fwd = pet->forward();
    const vec3 at = pet->global_position() + fwd * STRIKE_AHEAD + vec3(0, STRIKE_UP, 0);
    const float radius = em::lerp(RADIUS_MIN, RADIUS_MAX, strength_);
    const float impulse = em::lerp(IMPULSE_MIN, IMPULSE_MAX, strength_);

    // Loose props there are knocked away; each one counts as a hit.
    int hits = 0;
    if (engine::PhysicsWorld* world = engine::PhysicsWorld::of(pet)) {
        for (engine::Node* n : Fx::overlap_sphere(*world, at, radius, layers::PROPS, {pet})) {
            auto* body = dynamic_cast<engine::RigidBody3D*>(n);
            if (!body || body->frozen()) continue;
            const vec3 d = body->global_position() - at;
            body->apply_central_impulse(
                em::safe_normalize(d + vec3(0, PUSH_UP, 0) + fwd * PUSH_AHEAD) * impulse *
                std::min(body->mass(), PUSH_MASS_MAX));
            ++hits;
        }
    }

    // Actors where it lands; an answer may free others, so they are gathered first.
    engine::Ref<PetPawn> keep(pet);
    std::vector<engine::Ref<engine::Node>> struck;
    if (tree())
        for (engine::Node* n : tree()->nodes_in_group("reactable")) {
            auto* place = dynamic_cast<engine::Node3D*>(n);
            if (place && dynamic_cast<PounceReactor*>(n) &&
                glm::length(place->global_position() - at) < radius + REACH_MARGIN)
                struck.emplace_back(n);
        }
    for (const engine::Ref<engine::Node>& ref : struck) {
        if (!keep) return;
        if (auto* reactor = dynamic_cast<PounceReactor*>(ref.get())) reactor->on_pounce(pet);
    }
    if (!keep) return;

    // The thump, and the event of a pounce that knocked a pile over.
    pet->squash(0.45f);
    Game* game = Game::get();
    if (game) game->play_sfx("thud", at, 0.9f);
    if (engine::Node* world = pet->parent())
        Fx::burst(*world, pet->global_position(), {Color::hex("#9c7a4f"), Color::hex("#7fae55")},
                  10, 3.0f, 0.06f, 0.6f);
    if (game && hits >= HITS_FOR_EVENT) game->emit_event("pounce_hit", Json{{"hits", hits}});
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::Pounce);
