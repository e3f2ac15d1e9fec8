/*
 * Builds a fire hydrant that a pet's bite first switches on and later uses for fast travel. setup
 * creates the collider, the look and a silent spray; activate recolours the cap and, unless quiet,
 * runs the spray and effects. offer_item is where bites arrive: it applies the cooldown, then
 * either activates the hydrant and reports it to the network, or asks the network to move the pet.
 * The `active` flag picks between the two and also chooses the hint, and no code here clears it.
 */
#include "game/main_street/hydrant.h"

#include <algorithm>

#include "engine/core/math.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/physics/shape.h"
#include "engine/scene/cpu_particles3d.h"
#include "engine/scene/primitives/cylinder_mesh.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/primitives/sphere_mesh.h"
#include "engine/scene/standard_material3d.h"
#include "game/core/collision_layers.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/fx.h"

namespace grivvy {

using engine::Color;
using glm::vec3;

namespace {

constexpr const char* RED = "#d8322a";
constexpr const char* CAP_OFF = "#b02620";
constexpr const char* CAP_ON = "#4fb6ff";
constexpr const char* WATER = "#9fd8ff";
constexpr int SEGMENTS = 12;
// The collider: a cylinder standing on the ground.
constexpr float COLLIDER_RADIUS = 0.25f, COLLIDER_HEIGHT = 0.9f;
// The spray.
constexpr float SPRAY_UP = 0.95f;
constexpr int DROPLETS = 40;
constexpr float DROPLET_LIFE = 0.9f;
constexpr float SPRAY_SPREAD_DEG = 25.0f;
constexpr float SPRAY_SPEED_MIN = 3.0f, SPRAY_SPEED_MAX = 4.5f;
constexpr float DROPLET_RADIUS = 0.05f;
// The label.
constexpr float LABEL_UP = 1.3f;

// One material for the body and nozzle of all hydrants, so changing its colour would recolour
// every one of them.
std::shared_ptr<engine::StandardMaterial3D> body_material() {
    static auto mat = std::make_shared<engine::StandardMaterial3D>(Color::hex(RED));
    return mat;
}

std::shared_ptr<engine::StandardMaterial3D> droplet_material() {
    static auto mat = [] {
        auto m = std::make_shared<engine::StandardMaterial3D>(Color(0.55f, 0.8f, 1.0f, 0.8f));
        m->transparency = engine::StandardMaterial3D::Transparency::Alpha;
        return m;
    }();
    return mat;
}

}  // namespace

Hydrant::Hydrant() : engine::StaticBody3D("Hydrant") {}

Hydrant::~Hydrant() = default;

void Hydrant::setup(const std::string& id, engine::Node* system, vec3 offset) {
    hydrant_id = id;
    system_ = system;
    arrive_offset = offset;
    set_name("Hydrant_" + id);
    set_collision_layer(layers::PROPS);
    set_collision_mask(0);
    auto* shape = make_child<engine::CollisionShape3D>(
        std::make_shared<engine::CylinderShape3D>(COLLIDER_RADIUS, COLLIDER_HEIGHT), "Shape");
    // The cylinder is centred on its node, so half its height lifts it to stand on the ground.
    shape->set_position({0, COLLIDER_HEIGHT * 0.5f, 0});

    // The look: body, cap (with a material of its own, recoloured when on), a nozzle lying
    // sideways.
    auto part = [this](const char* name, std::shared_ptr<engine::CylinderMesh> mesh,
                       std::shared_ptr<engine::StandardMaterial3D> mat, vec3 at) {
        mesh->set_material(std::move(mat));
        auto* m = make_child<engine::MeshInstance3D>(name);
        m->set_mesh(std::move(mesh));
        m->set_position(at);
        return m;
    };
    // 0.75 m high and centred at 0.375, so it ends at 0.75; the cap, 0.18 m high and centred at
    // 0.84, starts right there and ends at 0.93, just under the spray's origin at 0.95.
    part("Body", std::make_shared<engine::CylinderMesh>(0.2f, 0.24f, 0.75f, SEGMENTS),
         body_material(), {0, 0.375f, 0});
    cap_mat_ = std::make_shared<engine::StandardMaterial3D>(Color::hex(CAP_OFF));
    part("Cap", std::make_shared<engine::CylinderMesh>(0.14f, 0.22f, 0.18f, SEGMENTS), cap_mat_,
         {0, 0.84f, 0});
    // A cylinder's axis is Y; the quarter turn about Z lays it along X. At 0.5 m long it reaches
    // 0.25 m to each side, which is the collider's radius.
    part("Nozzle", std::make_shared<engine::CylinderMesh>(0.07f, 0.07f, 0.5f, SEGMENTS),
         body_material(), {0, 0.5f, 0})
        ->set_rotation({0, 0, engine::math::PI * 0.5f});

    // The spray, off until it is switched on.
    auto* spray = make_child<engine::CpuParticles3D>("Spray");
    spray->set_position({0, SPRAY_UP, 0});
    engine::ParticleConfig& c = spray->config();
    c.amount = DROPLETS;
    c.lifetime = DROPLET_LIFE;
    c.direction = {0, 1, 0};
    c.spread = SPRAY_SPREAD_DEG;
    // Speed, gravity and lifetime belong together. A droplet going straight up at 4.5 m/s climbs
    // about 1 m, and after 0.9 s it is at 4.5 * 0.9 - 4.9 * 0.81 = 0.08 m over its start, so it
    // vanishes as it falls back to the cap. A longer lifetime would let it drop further.
    c.initial_velocity_min = SPRAY_SPEED_MIN;
    c.initial_velocity_max = SPRAY_SPEED_MAX;
    c.gravity = {0, -9.8f, 0};
    auto droplet =
        std::make_shared<engine::SphereMesh>(DROPLET_RADIUS, DROPLET_RADIUS * 2.0f, 6, 3);
    droplet->set_material(droplet_material());
    spray->set_mesh(std::move(droplet));
    spray->set_cast_shadow(false);
    spray->set_emitting(false);
    spray_ = spray;

    auto* label = make_child<engine::Label3D>("Label");
    label->set_text(tr("Hydrant"));
    label->set_font_size(26);
    label->set_outline_size(8);
    label->set_pixel_size(0.005f);
    label->set_billboard(true);
    label->set_position({0, LABEL_UP, 0});
}

engine::CpuParticles3D* Hydrant::spray() const { return spray_.get(); }

// The system is kept as a plain node, so the cast gives null when there is none or it is no
// HydrantNetwork; callers have to test the result.
HydrantNetwork* Hydrant::network() const { return dynamic_cast<HydrantNetwork*>(system_.get()); }

// Counts down to 0 and stops there, which is the value at which offer_item accepts a bite again.
void Hydrant::physics_process(double dt) { _cooldown = std::max(_cooldown - float(dt), 0.0f); }

void Hydrant::activate(bool quiet) {
    // Switching on twice does nothing, so the effects and the event come once.
    if (active) return;
    active = true;
    if (cap_mat_) cap_mat_->albedo_color = Color::hex(CAP_ON);
    // A quiet switch-on changes just the flag and the cap's colour: no spray, sound, effects or
    // event.
    if (quiet) return;
    start_spray();
    const vec3 at = global_position();
    Game* game = Game::get();
    if (game) game->play_sfx("splash", at);
    // The effects are given to the parent with world positions, so they are not children of the
    // hydrant.
    if (engine::Node* fx_parent = parent()) {
        const Color water = Color::hex(WATER);
        Fx::burst(*fx_parent, at + vec3(0, 1.0f, 0), {water, engine::colors::WHITE}, 24, 4.0f,
                  0.06f, 1.0f);
        Fx::ring(*fx_parent, at + vec3(0, 0.05f, 0), 2.0f, water);
        Fx::float_text(*fx_parent, at + vec3(0, 1.6f, 0), tr("Hydrant on!"), water);
    }
    if (game) game->emit_event("hydrant_on:" + hydrant_id);
}

void Hydrant::start_spray() {
    engine::CpuParticles3D* spray = spray_.get();
    if (!spray) return;
    spray->set_emitting(true);
    // The timer dies with the hydrant (and so with its spray).
    if (engine::SceneTree* t = tree())
        t->create_timer(SPRAY_TIME, false, true)->timeout.connect(this, [this] {
            // Fetches the spray anew when the timer fires instead of capturing the pointer from
            // above.
            if (engine::CpuParticles3D* s = spray_.get()) s->set_emitting(false);
        });
}

// The offset is added in world axes: turning the hydrant does not turn the point where a pet
// arrives.
vec3 Hydrant::arrive_point() const {
    return global_position() + arrive_offset + vec3(0, ARRIVE_UP, 0);
}

engine::RigidBody3D* Hydrant::offer_item(PetPawn& pet) {
    // 1. Bites within the cooldown count once.
    if (_cooldown > 0.0f) return nullptr;
    // Set before the branch, so the bite that switches the hydrant on also starts the wait and a
    // quick second bite does not hop at once.
    _cooldown = COOLDOWN;
    if (!active) {
        // 2. Off: on with the spray; the street saves it.
        activate();
        // Reported after activate, so the network already sees `active` as true. Without a network
        // the hydrant still switches on, but a later bite has nowhere to hop to.
        if (HydrantNetwork* net = network()) net->on_hydrant_activated(*this);
        pet.say(tr("*splish!*"), 1.0f);
    } else if (HydrantNetwork* net = network()) {
        // 3. On: hop.
        net->fast_travel(pet, *this);
    }
    return nullptr;
}

std::string Hydrant::offer_hint() {
    // Both texts are translation keys, so a change to either has to be made in the translations as
    // well.
    return tr(active ? "[LMB / X] hydrant hop!" : "[LMB / X] turn on the hydrant");
}

}  // namespace grivvy
