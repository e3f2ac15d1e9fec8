/*
 * Sweeps a water jet from one growing phase, which both turns the visible head and gives jet() its
 * direction, so the picture and the hit test agree. Each physics frame advances the phase, dries
 * the pets listed in wet_, soaks those that in_jet() finds and, on a slower timer, pushes light
 * props. soak() starts a pet's cooldown, shows the splash and counts passes made with zoomies
 * towards the single payout. The order within the frame matters: the sweep and the drying come
 * before the hit tests.
 */
#include "game/world/event_sprinkler.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/core/plugins.h"
#include "engine/core/scene_tree.h"
#include "engine/io/json.h"
#include "engine/physics/bodies.h"
#include "engine/scene/cpu_particles3d.h"
#include "engine/scene/primitives/cylinder_mesh.h"
#include "engine/scene/primitives/sphere_mesh.h"
#include "engine/scene/standard_material3d.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/actor_kit.h"
#include "game/world/fx.h"

namespace grivvy {

namespace ej = engine::json;
namespace em = engine::math;
using engine::Color;
using glm::vec3;

namespace {

constexpr float HEAD_HEIGHT = 0.2f;
constexpr float PUSH_UP = 0.4f, PUSH_SPEED = 0.35f;  // m/s velocity change per unit
const Color SPRAY{0.6f, 0.85f, 1.0f, 0.8f};
constexpr int MAX_COUNT = 1000000, MAX_BONES = 1000000000;

}  // namespace

SprinklerConfig SprinklerConfig::from(const Json& r) {
    SprinklerConfig c;
    c.id = ej::text(r, "id", c.id);
    c.name = ej::text(r, "name", c.name);
    c.bones = ej::count(r, "bones", c.bones, 0, MAX_BONES);
    // At least 1, so the goal is never empty: with 0 the first pass would show "splash 0/0!" and
    // pay.
    c.count = ej::count(r, "count", c.count, 1, MAX_COUNT);
    return c;
}

EventSprinkler::EventSprinkler() : engine::Node3D("EventSprinkler") {}

EventSprinkler::~EventSprinkler() = default;

void EventSprinkler::setup(const Json& record) {
    def = SprinklerConfig::from(record);
    set_name("Event_" + def.id);
    if (!head) build_look();
}

void EventSprinkler::build_look() {
    namespace kit = actor_kit;
    kit::part(*this, std::make_shared<engine::CylinderMesh>(0.12f, 0.2f, 0.12f, 16),
              {0.0f, 0.06f, 0.0f}, "#2e9d5b");
    auto* h = make_child<engine::Node3D>("Head");
    h->set_position({0.0f, HEAD_HEIGHT, 0.0f});
    kit::box(*h, {0.08f, 0.08f, 0.3f}, {0.0f, 0.0f, -0.1f}, "#f2c84b");
    // The spray: drops thrown up and forward along the nozzle, falling in the world.
    auto* spray = h->make_child<engine::CpuParticles3D>("Spray");
    engine::ParticleConfig& c = spray->config();
    c.amount = 60;
    c.lifetime = 0.9f;
    // Drops already in the air keep their own path while the head turns, so the stream trails
    // behind the sweep instead of swinging round like a rod.
    c.local_coords = false;
    // Up and forward in equal parts, 45 degrees. Under gravity alone the fastest drops (5.4 m/s
    // from 0.2 m up) land about 3.2 m out after 0.83 s, which matches REACH and fits the 0.9 s
    // lifetime. Retune speed, lifetime and REACH together.
    c.direction = glm::normalize(vec3(0.0f, 1.0f, -1.0f));
    c.spread = 6.0f;
    c.initial_velocity_min = 4.6f;
    c.initial_velocity_max = 5.4f;
    c.gravity = {0.0f, -9.8f, 0.0f};
    auto drop = std::make_shared<engine::SphereMesh>(0.04f, 0.08f, 8, 4);
    auto water = std::make_shared<engine::StandardMaterial3D>(SPRAY);
    water->unshaded = true;
    water->transparency = engine::StandardMaterial3D::Transparency::Alpha;
    drop->set_material(water);
    spray->set_mesh(drop);
    spray->set_cast_shadow(false);
    head = h;
    kit::box(*this, {3.0f, 0.03f, 0.06f}, {-1.6f, 0.015f, 0.0f}, "#3b8a3b");
}

// ---- the jet ----

vec3 EventSprinkler::jet() const {
    // The same angle as the head's yaw in physics_process(). The vector is forward (-Z) turned by
    // it about Y: phase 0 gives (0, 0, -1). The angle swings 1.2 rad to either side, and a full
    // cycle takes 2 pi / 0.9, about 7 s.
    const float a = std::sin(phase) * HALF_ARC;
    vec3 d = global_transform().basis * vec3(-std::sin(a), 0.0f, -std::cos(a));
    d.y = 0.0f;
    return em::safe_normalize(d);
}

bool EventSprinkler::in_jet(vec3 point) const {
    // Height is dropped, so a point counts however far above or below the jet it is.
    vec3 off = point - global_position();
    off.y = 0.0f;
    const float len = glm::length(off);
    // The near limit also keeps the division below away from a zero length.
    if (len < NEAR || len > REACH) return false;
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN and
    // a point dead centre in the jet would miss.
    const float cosine = std::clamp(glm::dot(off / len, jet()), -1.0f, 1.0f);
    return std::acos(cosine) < BEAM_WIDTH;
}

// ---- every physics frame ----

void EventSprinkler::physics_process(double dt_d) {
    const float dt = float(dt_d);
    // The sweep.
    phase += dt * SWEEP_SPEED;
    if (head) head->set_rotation({0.0f, std::sin(phase) * HALF_ARC, 0.0f});
    // Wet pets dry off.
    for (auto& [pet, left] : wet_) left -= dt;
    // Entries also go when their pet has been freed. A pet that stays in the jet is dropped here
    // after 1.4 s and can be soaked again in the same frame.
    std::erase_if(wet_, [](const auto& w) { return !w.first || w.second <= 0.0f; });
    // Pets in the jet get soaked.
    for (PetPawn* pet : actor_kit::pets(*tree())) {
        const bool wet = std::any_of(wet_.begin(), wet_.end(),
                                     [&](const auto& w) { return w.first.get() == pet; });
        if (!wet && in_jet(pet->global_position())) soak(*pet);
    }
    // Light props get pushed along.
    push_timer_ -= dt;
    if (push_timer_ <= 0.0f) {
        push_timer_ = PUSH_EVERY;
        push_props();
    }
}

void EventSprinkler::push_props() {
    // 0.35 m/s along the jet and 0.4 * 0.35 = 0.14 m/s upwards. Multiplying by the body's mass
    // below cancels the mass, so each prop that is pushed gains the same speed.
    const vec3 push = (jet() + vec3(0.0f, PUSH_UP, 0.0f)) * PUSH_SPEED;
    for (engine::Node* n : tree()->nodes_in_group("carryable")) {
        auto* body = dynamic_cast<engine::RigidBody3D*>(n);
        if (!body || body->frozen() || body->mass() >= PUSH_MASS_BELOW) continue;
        if (in_jet(body->global_position())) body->apply_central_impulse(push * body->mass());
    }
}

void EventSprinkler::soak(PetPawn& pet) {
    // Entered first, so the hit test skips this pet until the cooldown has run out.
    wet_.emplace_back(&pet, WET_COOLDOWN);
    pet.say(tr("brrr!"), 0.9f);
    pet.squash(0.25f);
    const vec3 at = pet.global_position();
    Game* game = Game::get();
    if (game) game->play_sfx("splash", at, 1.3f, -4.0f);
    engine::Node* world = parent();
    if (world)
        Fx::burst(*world, at + vec3(0.0f, 0.5f, 0.0f),
                  {Color::hex("#9fd3ff"), engine::colors::WHITE}, 18, 3.5f, 0.06f, 0.8f);
    if (game) game->emit_event("soaked");
    // Only zoomies through the jet count.
    if (!pet.zoomies) return;
    // Each soak with zoomies is one pass, whichever pet makes it. With a count of 3 the texts run
    // "splash 1/3!", "splash 2/3!", "splash 3/3!"; the third also pays, and later ones show
    // "wheee!".
    ++passes;
    if (!world) return;
    const vec3 above = at + vec3(0.0f, 1.2f, 0.0f);
    if (done) {
        Fx::float_text(*world, above, tr("wheee!"), Color::hex("#9fd3ff"));
        return;
    }
    // A pass without a parent node is counted but shows nothing, so passes can run ahead of the
    // goal; min keeps the text at 3/3.
    Fx::float_text(*world, above, trf("splash %d/%d!", {std::min(passes, def.count), def.count}),
                   Color::hex("#9fd3ff"));
    if (passes < def.count) return;
    done = true;
    Fx::ring(*world, global_position() + vec3(0.0f, 0.2f, 0.0f), REACH, SPRAY);
    actor_kit::pay_event(def.name, def.bones, def.id);
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::EventSprinkler);
