#include "game/components/bark.h"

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

namespace ej = engine::json;
namespace em = engine::math;
using glm::vec3;

namespace {

// The voice: a quiet tap, a call, a muffled bark with a full mouth.
constexpr float TAP_BELOW = 0.08f;
constexpr float MUFFLE = 0.3f;
constexpr float MIN_PITCH = 0.05f, MAX_PITCH = 8.0f;
// Reach and push, from strength 0 to 1.
constexpr float RADIUS_MIN = 3.0f, RADIUS_MAX = 9.0f;  // m
constexpr float IMPULSE_MIN = 0.4f, IMPULSE_MAX = 9.0f;
constexpr float PUSH_UP = 0.6f;
constexpr float PUSH_MASS_MAX = 2.5f;   // kg
constexpr float HEARING_MARGIN = 2.0f;  // m beyond the radius that actors still hear

}  // namespace

Bark::Bark() : engine::Node("Bark") {}

Bark::~Bark() = default;

void Bark::enter_tree() { pawn = dynamic_cast<PetPawn*>(parent()); }

float Bark::charge_ratio() const {
    if (charge_t_ < 0.0f) return 0.0f;
    return em::clamp01((charge_t_ - TAP_TIME) / (FULL_CHARGE - TAP_TIME));
}

void Bark::cancel_charge() {
    charge_t_ = -1.0f;
    if (PetPawn* pet = pawn.get()) pet->charge_pose = 0.0f;
}

void Bark::physics_process(double dt) {
    PetPawn* pet = pawn.get();
    if (!pet || !tree()) return;
    // Locked or building: a charge is cancelled without a sound.
    if (pet->control_locked || pet->build_mode) {
        if (charge_t_ >= 0.0f) cancel_charge();
        return;
    }
    // A press starts the charge; letting go barks with what it reached.
    const auto& in = engine::InputMap::of(*tree());
    const std::string action = pet->act("bark");
    if (in.is_action_just_pressed(action)) charge_t_ = 0.0f;
    if (charge_t_ < 0.0f) return;
    charge_t_ += float(dt);
    pet->charge_pose = charge_ratio();
    if (!in.is_action_pressed(action)) {
        const float s = charge_ratio();
        cancel_charge();
        bark(s);
    }
}

void Bark::bark(float s) {
    PetPawn* pet = pawn.get();
    if (!pet) return;
    s = std::isfinite(s) ? em::clamp01(s) : 0.0f;
    // The mouth is the origin; the species sets the voice.
    const vec3 origin = pet->mouth ? pet->mouth->global_position() : pet->global_position();
    const Json& voice = ej::object(pet->species(), "sounds");
    const float pitch = float(ej::clamped(voice, "bark_pitch", 1.0, MIN_PITCH, MAX_PITCH));
    Game* game = Game::get();
    auto play = [&](const char* sound, float p, float volume_db) {
        if (game) game->play_sfx(sound, origin, p, volume_db);
    };

    // The voice: muffled with a full mouth, a yip for a tap, else a call or a big bark.
    auto* bite = pet->get_component_as<Bite>("bite");
    if (bite && bite->is_carrying()) {
        s *= MUFFLE;
        pet->say(tr(ej::text(voice, "muffled", "mmf!")), 0.6f);
        play("mmf", pitch, 0.0f);
    } else if (s < TAP_BELOW) {
        pet->say(tr(ej::text(voice, "tap", "yip!")), 0.5f);
        play("yip", pitch, 0.0f);
    } else {
        pet->say(tr(s >= BIG_BARK ? ej::text(voice, "big", "!!") : ej::text(voice, "call", "!")),
                 0.8f);
        play("bark", pitch * em::lerp(1.15f, 0.75f, s), em::lerp(-4.0f, 4.0f, s));
    }
    pet->squash(-0.2f - s * 0.3f);

    const float radius = em::lerp(RADIUS_MIN, RADIUS_MAX, s);
    const float impulse = em::lerp(IMPULSE_MIN, IMPULSE_MAX, s * s);

    // Loose props are blown away, less the further they are.
    if (engine::PhysicsWorld* world = engine::PhysicsWorld::of(pet)) {
        for (engine::Node* n : Fx::overlap_sphere(*world, origin, radius, layers::PROPS, {pet})) {
            auto* body = dynamic_cast<engine::RigidBody3D*>(n);
            if (!body || body->frozen()) continue;
            const vec3 d = body->global_position() - origin;
            const float falloff = 1.0f - em::clamp01(glm::length(d) / radius);
            body->apply_central_impulse(em::safe_normalize(d + vec3(0, PUSH_UP, 0)) * impulse *
                                        falloff * std::min(body->mass(), PUSH_MASS_MAX));
        }
    }

    // Actors in earshot; an answer may free others, so they are gathered first.
    engine::Ref<PetPawn> keep(pet);
    std::vector<engine::Ref<engine::Node>> heard;
    if (tree())
        for (engine::Node* n : tree()->nodes_in_group("reactable")) {
            auto* at = dynamic_cast<engine::Node3D*>(n);
            if (at && dynamic_cast<BarkReactor*>(n) &&
                glm::length(at->global_position() - origin) < radius + HEARING_MARGIN)
                heard.emplace_back(n);
        }
    for (const engine::Ref<engine::Node>& ref : heard) {
        if (!keep) return;
        if (auto* reactor = dynamic_cast<BarkReactor*>(ref.get())) reactor->on_bark(s, origin, pet);
    }
    if (!keep) return;

    // The ring, then the events that pay dares.
    if (engine::Node* world = pet->parent())
        Fx::ring(*world, origin, radius, engine::Color(1.0f, 1.0f, 0.7f, 0.5f + s * 0.4f));
    if (game) {
        game->emit_event("bark", Json{{"strength", s}});
        if (s >= BIG_BARK) game->emit_event("big_bark");
    }
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::Bark);
