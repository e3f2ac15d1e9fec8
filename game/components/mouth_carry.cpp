#include "game/components/mouth_carry.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/io/json.h"
#include "engine/os/random.h"
#include "engine/physics/physics_world.h"
#include "game/core/collision_layers.h"
#include "game/core/game.h"
#include "game/core/hooks.h"
#include "game/core/i18n.h"
#include "game/core/plugin.h"
#include "game/pawn/pet_pawn.h"
#include "game/ui/prompts.h"
#include "game/world/fx.h"
#include "game/world/prop.h"

namespace grivvy {

namespace ej = engine::json;
namespace em = engine::math;
using engine::Node;
using engine::RigidBody3D;
using glm::vec3;

namespace {

constexpr const char* BITE_BUTTON = "[LMB / X]";
// Carrying.
constexpr float DEFAULT_ITEM_SIZE = 0.2f;  // m, per axis, when a body has no item size
constexpr float MAX_ITEM_SIZE = 100.0f;
constexpr float CARRY_AHEAD = 0.6f;  // share of the smallest size held in front of the mouth
// Dragging: a spring toward the mouth, its pull limited by the mass.
constexpr float DRAG_REACH = 0.3f;  // m the grab point moves from the origin toward the mouth
constexpr float DRAG_STIFFNESS = 90.0f, DRAG_DAMPING = 10.0f;
constexpr float DRAG_FORCE_PER_KG = 60.0f, DRAG_FORCE_BASE = 80.0f;
constexpr float DRAG_SLOW_MIN = 0.35f, DRAG_SLOW_MAX = 0.85f;
// Dropping.
constexpr float DROP_CARRY_SHARE = 0.8f;  // of the pet's velocity
constexpr float DROP_AHEAD_SPEED = 0.6f;  // m/s forward
constexpr float DROP_SPIN = 2.0f;         // rad/s at most per axis
constexpr float TOSS_UP_SHARE = 0.35f;
constexpr float TOO_BIG_TUG = 1.5f;  // N s toward the pet
// A mod's absurd mouth limits are kept within these.
constexpr double MAX_MASS_LIMIT = 100000.0, MAX_TOSS_SPEED = 100.0;
constexpr double MIN_DRAG_LIMIT = 0.01;  // divides the drag slow-down

/// The item's size entries (at most three), each sane; a missing size is the default cube.
std::vector<float> item_size(const RigidBody3D& body) {
    auto* prop = dynamic_cast<const Prop*>(&body);
    if (!prop) return {DEFAULT_ITEM_SIZE};
    const Json& arr = ej::array(prop->item(), "size");
    if (arr.empty()) return {DEFAULT_ITEM_SIZE, DEFAULT_ITEM_SIZE, DEFAULT_ITEM_SIZE};
    std::vector<float> out;
    for (size_t i = 0; i < std::min<size_t>(arr.size(), 3); ++i)
        out.push_back(
            std::clamp(float(ej::num_at(arr, i, DEFAULT_ITEM_SIZE)), 0.0f, MAX_ITEM_SIZE));
    return out;
}

std::string item_id_of(const Node* node) {
    auto* prop = dynamic_cast<const Prop*>(node);
    return prop ? prop->item_id : std::string();
}

}  // namespace

Bite::Bite() : engine::Node("Bite") {}

Bite::~Bite() = default;

void Bite::enter_tree() { pawn = dynamic_cast<PetPawn*>(parent()); }

// ---- configuration ----

const Json& Bite::mouth() const {
    static const Json none = Json::object();
    const PetPawn* pet = pawn.get();
    return pet ? ej::object(pet->species(), "mouth") : none;
}

float Bite::carry_mass_max() const {
    return float(ej::clamped(mouth(), "carry_mass_max", CARRY_MASS_MAX, 0.0, MAX_MASS_LIMIT));
}

float Bite::drag_mass_max() const {
    return float(ej::clamped(mouth(), "drag_mass_max", DRAG_MASS_MAX, 0.0, MAX_MASS_LIMIT));
}

float Bite::toss_speed() const {
    return float(ej::clamped(mouth(), "toss_speed", TOSS_SPEED, 0.0, MAX_TOSS_SPEED));
}

// ---- queries ----

std::string Bite::held_id() const { return item_id_of(held.get()); }

Node* Bite::candidate() const {
    PetPawn* pet = pawn.get();
    if (!pet) return nullptr;
    engine::PhysicsWorld* world = engine::PhysicsWorld::of(pet);
    if (!world) return nullptr;
    const vec3 mouth_at = pet->mouth ? pet->mouth->global_position() : pet->global_position();
    const vec3 centre = mouth_at + pet->forward() * GRAB_AHEAD;
    Node* best = nullptr;
    float best_d = 0.0f;
    for (Node* n : Fx::overlap_sphere(*world, centre, GRAB_RADIUS,
                                      layers::PROPS | layers::CHARACTERS, {pet})) {
        if (!n->is_in_group("carryable") && !dynamic_cast<Offerer*>(n)) continue;
        // What a character holds is only had through that character.
        if (auto* prop = dynamic_cast<Prop*>(n);
            prop && prop->held_by && !dynamic_cast<PetPawn*>(prop->held_by.get()))
            continue;
        auto* at = dynamic_cast<engine::Node3D*>(n);
        if (!at) continue;
        const float d = glm::length(at->global_position() - centre);
        if (!best || d < best_d) {
            best = n;
            best_d = d;
        }
    }
    return best;
}

// ---- biting ----

bool Bite::try_bite() {
    PetPawn* pet = pawn.get();
    if (!pet) return false;
    Node* target = candidate();
    // Nothing in reach.
    if (!target) {
        pet->say(tr("chomp!"), 0.5f);
        pet->squash(0.15f);
        return false;
    }
    // An offerer hands over a body or does its own thing; anything else is the target itself.
    RigidBody3D* body = nullptr;
    if (auto* offerer = dynamic_cast<Offerer*>(target)) {
        body = offerer->offer_item(*pet);
        if (!body) return false;
        const std::string id = item_id_of(body);
        if (Game* game = Game::get()) game->emit_event("stole:" + (id.empty() ? "thing" : id));
    } else {
        body = dynamic_cast<RigidBody3D*>(target);
        if (!body) return false;
    }
    // Grab it. A body too heavy to take leaves the bite empty-mouthed: report what is held.
    return grab(*body);
}

bool Bite::grab(RigidBody3D& body) {
    PetPawn* pet = pawn.get();
    if (!pet) return false;
    if (held.get() == &body) return true;
    if (held) drop();  // one thing in the mouth at a time
    engine::Ref<RigidBody3D> keep(&body);
    Game* game = Game::get();

    // Taken from another pet's mouth.
    auto* prop = dynamic_cast<Prop*>(&body);
    if (prop) {
        if (auto* other = dynamic_cast<PetPawn*>(prop->held_by.get()); other && other != pet) {
            if (auto* theirs = other->get_component_as<Bite>("bite")) theirs->drop();
            other->say(tr("hey!"), 0.8f);
            if (game) game->emit_event("stole_from_friend");
        }
    }
    if (!keep) return false;  // a listener of the event freed it

    // Carried, dragged or refused by its mass.
    const float m = body.mass();
    const vec3 mouth_at = pet->mouth ? pet->mouth->global_position() : pet->global_position();
    if (m <= carry_mass_max()) {
        mode = Mode::Carry;
        body.set_frozen(true);
        play("pop", body.global_position(), 1.3f, -6.0f);
    } else if (m <= drag_mass_max()) {
        mode = Mode::Drag;
        const vec3 origin = body.global_position();
        const vec3 grip = origin + em::limit_length(mouth_at - origin, DRAG_REACH);
        drag_anchor_ = body.global_transform().xform_inv(grip);
        pet->say(tr("hrrrng!"), 0.8f);
        play("mmf", origin, 0.8f, 0.0f);
    } else {
        pet->say(tr("too big!"), 1.0f);
        pet->squash(0.3f);
        body.apply_impulse(pet->forward() * -TOO_BIG_TUG, mouth_at - body.global_position());
        return false;
    }

    // Now held: the pet passes through it, a prop knows who holds it.
    held = &body;
    press_time_ = -1.0f;
    except(body);
    if (prop) {
        prop->held_by = pet;
        if (game) game->emit_event("picked:" + prop->item_id);
    }
    return bool(held);
}

// ---- letting go ----

void Bite::forget() {
    held.reset();
    mode = Mode::None;
    press_time_ = -1.0f;
    if (PetPawn* pet = pawn.get()) pet->speed_mult = 1.0f;
}

RigidBody3D* Bite::drop(vec3 extra) {
    // Nothing held: nothing to let go; else forget it.
    RigidBody3D* body = held.get();
    if (!body) {
        if (mode != Mode::None) forget();
        return nullptr;
    }
    const bool carried = mode == Mode::Carry;
    forget();
    PetPawn* pet = pawn.get();
    // A carried body is thrown off with the pet's motion and a random spin; a dragged one keeps
    // its own.
    if (carried) {
        body->set_frozen(false);
        const vec3 pet_v = pet ? pet->velocity : vec3(0.0f);
        const vec3 ahead = pet ? pet->forward() : vec3(0.0f);
        body->set_linear_velocity(pet_v * DROP_CARRY_SHARE + ahead * DROP_AHEAD_SPEED + extra);
        engine::os::Random& rng = engine::os::global_random();
        auto spin = [&rng] { return float(rng.randf_range(-DROP_SPIN, DROP_SPIN)); };
        const float sx = spin(), sy = spin(), sz = spin();
        body->set_angular_velocity({sx, sy, sz});
    }
    // Nobody holds it any more.
    if (auto* prop = dynamic_cast<Prop*>(body); prop && (!prop->held_by || prop->held_by == pet))
        prop->held_by.reset();
    // The pet passes through it a little longer, so it does not knock what it just let go.
    if (tree()) {
        engine::Ref<RigidBody3D> ref(body);
        tree()->create_timer(RELEASE_GRACE, false, true)->timeout.connect(this, [this, ref] {
            restore(ref);
        });
    } else {
        restore(body);
    }
    return body;
}

void Bite::toss() {
    PetPawn* pet = pawn.get();
    if (!pet || mode != Mode::Carry || !held) {
        drop();
        return;
    }
    const float s = toss_speed();
    const std::string id = held_id();
    drop(pet->forward() * s + vec3(0, 1, 0) * s * TOSS_UP_SHARE);
    if (Game* game = Game::get()) game->emit_event("tossed:" + id);
    pet->say(tr("ptoo!"), 0.6f);
    pet->squash(-0.2f);
    play("boing", pet->global_position(), 1.8f, -8.0f);
}

// ---- collision exceptions ----

void Bite::except(RigidBody3D& body) {
    PetPawn* pet = pawn.get();
    if (!pet) return;
    pet->add_collision_exception_with(&body);
    for (auto& [ref, count] : exceptions_)
        if (ref.get() == &body) {
            ++count;
            return;
        }
    exceptions_.emplace_back(&body, 1);
}

void Bite::restore(const engine::Ref<RigidBody3D>& body) {
    std::erase_if(exceptions_, [](const auto& e) { return !e.first; });
    PetPawn* pet = pawn.get();
    for (auto it = exceptions_.begin(); it != exceptions_.end(); ++it) {
        if (it->first != body) continue;
        if (pet) pet->remove_collision_exception_with(body.get());
        if (--it->second <= 0) exceptions_.erase(it);
        return;
    }
}

void Bite::restore_all() {
    PetPawn* pet = pawn.get();
    for (auto& [ref, count] : exceptions_)
        if (pet && ref)
            for (; count > 0; --count) pet->remove_collision_exception_with(ref.get());
    exceptions_.clear();
}

int Bite::exceptions_with(const Node* body) const {
    for (const auto& [ref, count] : exceptions_)
        if (ref.get() == body) return count;
    return 0;
}

void Bite::exit_tree() {
    // A pet that leaves lets go for good: nothing stays frozen in mid-air, held by nobody.
    if (RigidBody3D* body = held.get()) {
        if (mode == Mode::Carry) body->set_frozen(false);
        if (auto* prop = dynamic_cast<Prop*>(body); prop && prop->held_by == pawn.get())
            prop->held_by.reset();
    }
    forget();
    restore_all();
}

// ---- every physics frame ----

void Bite::physics_process(double dt_d) {
    PetPawn* pet = pawn.get();
    if (!pet || !tree()) return;
    const float dt = float(dt_d);
    // The held body is gone (deposited, stored, freed).
    if (!held && mode != Mode::None) forget();
    // Locked: the hold stands still (a carried body, frozen, stays where it is).
    if (pet->control_locked) return;

    // A press while holding starts the timer, else bites; a tap drops, a hold tosses.
    const auto& in = engine::InputMap::of(*tree());
    const std::string action = pet->act("bite");
    if (in.is_action_just_pressed(action) && !pet->build_mode) {
        if (held)
            press_time_ = 0.0f;
        else
            try_bite();
    } else if (press_time_ >= 0.0f) {
        press_time_ += dt;
        if (press_time_ >= TOSS_HOLD) {
            press_time_ = -1.0f;
            toss();
        } else if (!in.is_action_pressed(action)) {
            press_time_ = -1.0f;
            drop();
        }
    }

    // Hold the body in the mouth or on the spring, then hand it to a site that wants it.
    if (RigidBody3D* body = held.get()) {
        if (mode == Mode::Carry)
            hold_carried(*body);
        else
            hold_dragged(*body);
        try_deposit();
    }
}

void Bite::hold_carried(RigidBody3D& body) {
    PetPawn* pet = pawn.get();
    engine::Node3D* m = pet ? pet->mouth.get() : nullptr;
    if (!m) return;
    const engine::Transform3D mouth_xf = m->global_transform().orthonormalized();
    const std::vector<float> size = item_size(body);
    // A long thing (a stick) lies across the mouth; anything else sits just in front.
    const bool long_item = size.size() == 3 && size[2] > 2.0f * size[0];
    glm::mat3 b = mouth_xf.basis;
    if (long_item) b = b * engine::basis::from_euler({0.0f, em::PI * 0.5f, 0.0f});
    const float ahead =
        long_item ? 0.0f : *std::min_element(size.begin(), size.end()) * CARRY_AHEAD;
    body.set_global_transform({b, mouth_xf.origin + mouth_xf.forward() * ahead});
}

void Bite::hold_dragged(RigidBody3D& body) {
    PetPawn* pet = pawn.get();
    if (!pet) return;
    const vec3 mouth_at = pet->mouth ? pet->mouth->global_position() : pet->global_position();
    const vec3 origin = body.global_position();
    const vec3 grip = body.global_transform().xform(drag_anchor_);
    const vec3 gap = mouth_at - grip;
    if (glm::length(gap) > DRAG_SLIP) {
        pet->say(tr("oops!"), 0.6f);
        drop();
        return;
    }
    const float m = body.mass();
    const vec3 offset = grip - origin;
    const vec3 grip_v = body.linear_velocity() + glm::cross(body.angular_velocity(), offset);
    const vec3 force = em::limit_length((gap * DRAG_STIFFNESS - grip_v * DRAG_DAMPING) * m,
                                        DRAG_FORCE_PER_KG * m + DRAG_FORCE_BASE);
    body.apply_force(force, offset);
    const float limit = std::max(drag_mass_max(), float(MIN_DRAG_LIMIT));
    pet->speed_mult = std::clamp(1.05f - m / limit, DRAG_SLOW_MIN, DRAG_SLOW_MAX);
}

void Bite::try_deposit() {
    PetPawn* pet = pawn.get();
    const std::string id = held_id();
    if (!pet || id.empty() || !tree()) return;
    const vec3 at = pet->global_position();
    for (Node* n : tree()->nodes_in_group("blueprint")) {
        auto* site = dynamic_cast<DepositSite*>(n);
        auto* place = dynamic_cast<engine::Node3D*>(n);
        if (!site || !place || !site->wants(id)) continue;
        if (glm::length(place->global_position() - at) >= site->deposit_radius()) continue;
        engine::Ref<Node> keep(n);
        if (RigidBody3D* body = drop(); body && keep) site->deposit(*body);
        return;
    }
}

// ---- the HUD's hint ----

std::string Bite::context_hint() const {
    const PetPawn* pet = pawn.get();
    if (!pet) return "";
    const std::string button = Prompts::tag("bite", pet->player_index);
    if (held) return trf(mode == Mode::Carry ? "%s drop   (hold: toss)" : "%s let go", {button});
    Node* target = candidate();
    if (!target) return "";
    if (auto* offerer = dynamic_cast<Offerer*>(target)) {
        std::string hint = offerer->offer_hint();
        const std::string token = BITE_BUTTON;
        for (size_t at = hint.find(token); at != std::string::npos;
             at = hint.find(token, at + button.size()))
            hint.replace(at, token.size(), button);
        return hint;
    }
    auto* prop = dynamic_cast<Prop*>(target);
    return trf("%s bite %s", {button, prop ? prop->display_name() : tr("thing")});
}

void Bite::play(const char* sound, vec3 at, float pitch, float volume_db) const {
    if (Game* game = Game::get()) game->play_sfx(sound, at, pitch, volume_db);
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::Bite);
