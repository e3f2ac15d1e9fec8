#include "game/components/play_dead.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/core/plugins.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/io/json.h"
#include "engine/os/random.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/shape.h"
#include "game/components/mouth_carry.h"
#include "game/core/collision_layers.h"
#include "game/core/game.h"
#include "game/core/hooks.h"
#include "game/core/i18n.h"
#include "game/world/fx.h"

namespace grivvy {

namespace ej = engine::json;
namespace em = engine::math;
using engine::Color;
using engine::Node;
using engine::Node3D;
using engine::RigidBody3D;
using engine::Transform3D;
using glm::vec3;

namespace {

// The pet's body sizes when its species has none, and the range a record is kept in (m), as
// the pet itself reads them.
constexpr float DEFAULT_HEIGHT = 0.42f, DEFAULT_LEG_LENGTH = 0.3f;
constexpr float DEFAULT_LENGTH = 0.9f, DEFAULT_WIDTH = 0.42f;
constexpr float MIN_SIZE = 0.05f, MAX_SIZE = 5.0f;

// Every ragdoll body.
constexpr float LINEAR_DAMP = 0.2f, ANGULAR_DAMP = 2.0f;
constexpr float BOUNCE = 0.3f, FRICTION = 0.7f;
constexpr int TORSO_CONTACTS = 4;
// Bodies: masses (kg) and boxes (m).
constexpr float TORSO_MASS = 6.0f, HEAD_MASS = 1.0f, LEG_MASS = 0.35f, TAIL_MASS = 0.15f;
constexpr vec3 HEAD_BOX{0.34f, 0.32f, 0.34f};
constexpr float LEG_THICKNESS = 0.11f;
constexpr vec3 TAIL_BOX{0.07f, 0.07f, 0.38f};
constexpr float TAIL_BEHIND = 0.18f;  // the tail box's centre behind its pivot (m)
// Joints: the neck sits this far behind the head pivot (m); limits in degrees.
constexpr float NECK_BEHIND = 0.12f;
constexpr float NECK_SWING = 25.0f, NECK_TWIST = 20.0f;
constexpr float HIP_SWING = 70.0f, HIP_TWIST = 10.0f;
// The flop: a hop up, then a tumble (rad/s).
constexpr float FLOP_HOP = 1.5f;  // m/s
constexpr float ROLL_MIN = 4.0f, ROLL_MAX = 7.0f, PITCH_SPIN = 3.0f, MIN_SPIN = 0.8f;
// A hard hit on the torso thumps.
constexpr float IMPACT_SPEED = 5.0f;  // m/s
// Getting up faces the torso's front when it points along the ground at least this much.
constexpr float FACING_MIN = 0.1f;

struct BodySize {
    float length, height, width, leg_length;
};

BodySize body_size(const PetPawn& pet) {
    const Json& body = ej::object(pet.species(), "body");
    auto size = [&](const char* key, float fallback) {
        return float(ej::clamped(body, key, fallback, MIN_SIZE, MAX_SIZE));
    };
    return {size("length", DEFAULT_LENGTH), size("height", DEFAULT_HEIGHT),
            size("width", DEFAULT_WIDTH), size("leg_length", DEFAULT_LEG_LENGTH)};
}

/// A joint frame at `origin` whose X axis (a cone-twist joint's twist axis) runs along `axis`.
Transform3D frame_along(vec3 axis, vec3 origin) {
    const vec3 x = em::safe_normalize(axis);
    const vec3 helper = std::abs(x.y) < 0.9f ? vec3(0, 1, 0) : vec3(1, 0, 0);
    const vec3 z = em::safe_normalize(glm::cross(x, helper));
    const vec3 y = glm::cross(z, x);
    return {glm::mat3(x, y, z), origin};
}

}  // namespace

PlayDead::PlayDead() : engine::Node("PlayDead") {}

PlayDead::~PlayDead() = default;

void PlayDead::enter_tree() {
    pawn = dynamic_cast<PetPawn*>(parent());
    // A pet that left while flopped gets its look back when it returns.
    if (held_visual_ && pawn) {
        Node* visual = pawn->add_child(std::move(held_visual_));
        pawn->move_child(visual, held_visual_index_);
    }
}

void PlayDead::exit_tree() {
    // The pet leaves (freed, or the scene goes): its ragdoll goes with it, and it keeps its look.
    if (!flopped_) return;
    flopped_ = false;
    give_back_look(true);
    take_apart();
    if (PetPawn* pet = pawn.get()) pet->control_locked.release(LOCK);
}

// ---- every physics frame ----

void PlayDead::physics_process(double dt) {
    PetPawn* pet = pawn.get();
    if (!pet || !tree()) return;
    // Standing: the button flops the pet, unless it is locked or building.
    if (!flopped_) {
        if (!pet->control_locked && !pet->build_mode &&
            engine::InputMap::of(*tree()).is_action_just_pressed(pet->act("play_dead")))
            flop();
        return;
    }
    // Flopped: the pet gets up when it wants to, once the flop has lasted long enough.
    flop_t_ += float(dt);
    RigidBody3D* torso = ragdoll_.get();
    if (!torso) {  // something took the ragdoll away: stand up where the pet is
        recover();
        return;
    }
    torso_speed_ = glm::length(torso->linear_velocity());
    settle(float(dt));
    if (flop_t_ > MIN_FLOP_TIME && wants_up()) recover();
}

void PlayDead::settle(float dt) {
    // Light limbs on tight joints keep trembling in the solver, and can make the whole body
    // creep, long after it has come down; once the torso has hardly moved for a moment the
    // whole ragdoll goes to sleep (a touch wakes it again).
    settle_t_ += dt;
    if (settle_t_ < SETTLE_TIME) return;
    const Transform3D now = ragdoll_->global_transform().orthonormalized();
    const glm::mat3 turn = glm::transpose(settle_from_.basis) * now.basis;
    const float cos_turn =
        std::clamp((turn[0][0] + turn[1][1] + turn[2][2] - 1.0f) * 0.5f, -1.0f, 1.0f);
    const bool still = glm::length(now.origin - settle_from_.origin) < SETTLE_DRIFT &&
                       std::acos(cos_turn) < SETTLE_TURN;
    settle_t_ = 0.0f;
    settle_from_ = now;
    if (!still) return;
    for (const auto& part : parts_)
        if (part && !part->is_sleeping()) part->set_sleeping(true);
}

bool PlayDead::wants_up() const {
    const PetPawn* pet = pawn.get();
    if (!pet || !tree()) return false;
    // A nap keeps the pet down until its last seconds.
    if (const auto* nap = pet->get_component_as<NapState>("needs");
        nap && nap->is_napping() && nap->nap_time_left() > NAP_WAKE_WINDOW)
        return false;
    const auto& in = engine::InputMap::of(*tree());
    return pet->move_input() != glm::vec2(0.0f) || in.is_action_just_pressed(pet->act("jump")) ||
           in.is_action_just_pressed(pet->act("play_dead"));
}

// ---- the flop ----

void PlayDead::flop(float extra_spin) {
    PetPawn* pet = pawn.get();
    Node* world = pet ? pet->parent() : nullptr;
    if (flopped_ || !world || !tree()) return;
    if (!std::isfinite(extra_spin)) extra_spin = 1.0f;

    // Building stops first, and whatever the mouth holds is dropped.
    if (pet->build_mode)
        if (auto* build = pet->get_component_as<BuildModeSwitch>("build")) build->set_active(false);
    if (auto* bite = pet->get_component_as<Bite>("bite"); bite && bite->is_carrying()) bite->drop();
    const vec3 base_velocity = pet->velocity + vec3(0, FLOP_HOP, 0);

    // The torso where the pet's body is, carrying the whole look.
    const BodySize size = body_size(*pet);
    const Transform3D pet_xf = pet->global_transform().orthonormalized();
    RigidBody3D* torso =
        make_part("RagdollTorso", TORSO_MASS, {size.width, size.height, size.length},
                  pet_xf.translated({0, size.leg_length + size.height * 0.5f, 0}),
                  layers::WORLD | layers::PROPS | layers::CHARACTERS);
    torso->add_to_group("pawn_ragdoll");
    torso->add_to_group("floats");
    torso->set_contact_monitor(true);
    torso->set_max_contacts_reported(TORSO_CONTACTS);
    torso->body_entered.connect(this, [this](Node* body) { on_torso_hit(body); });
    ragdoll_ = torso;
    torso_speed_ = 0.0f;
    settle_t_ = 0.0f;
    settle_from_ = torso->global_transform().orthonormalized();
    if (pet->visual) carry(pet->visual.get(), *torso);

    // The head, legs and tail, each carrying its pivot, jointed to the torso.
    build_limbs(size.leg_length, size.height);

    // Every part hops along with the pet's motion; the pet passes through them.
    for (const auto& part : parts_)
        if (RigidBody3D* p = part.get()) {
            p->set_linear_velocity(base_velocity);
            pet->add_collision_exception_with(p);
        }
    spin_torso(extra_spin);

    // The pet's own shapes are off while its ragdoll stands in for it.
    for (const auto& child : pet->children())
        if (auto* shape = dynamic_cast<engine::CollisionShape3D*>(child.get());
            shape && !shape->disabled()) {
            shape->set_disabled(true);
            disabled_.emplace_back(shape);
        }

    pet->control_locked.hold(LOCK);
    pet->charge_pose = 0.0f;
    pet->say(tr("*flop*"), 0.8f);
    flopped_ = true;
    flop_t_ = 0.0f;
    if (Game* game = Game::get()) {
        game->play_sfx("thud", pet->global_position(), 0.8f);
        game->emit_event("play_dead");
    }
}

RigidBody3D* PlayDead::make_part(const char* name, float mass, vec3 box, const Transform3D& at,
                                 uint32_t mask) {
    auto body = std::make_unique<RigidBody3D>(name);
    body->set_collision_layer(layers::PETS);
    body->set_collision_mask(mask);
    body->set_mass(mass);
    body->set_continuous_cd(true);
    body->set_linear_damp(LINEAR_DAMP);
    body->set_angular_damp(ANGULAR_DAMP);
    body->set_bounce(BOUNCE);
    body->set_friction(FRICTION);
    body->make_child<engine::CollisionShape3D>(std::make_shared<engine::BoxShape3D>(box));
    RigidBody3D* part = pawn->parent()->add_child(std::move(body));
    part->set_global_transform(at);
    parts_.emplace_back(part);
    return part;
}

void PlayDead::carry(Node3D* node, Node& into) {
    if (!node || !node->parent()) return;
    moved_.push_back({node, node->parent(), node->transform(), node->index()});
    node->reparent(&into);  // keeps its place in the world
}

void PlayDead::join(engine::Joint3D* joint, RigidBody3D& limb, const Transform3D& at) {
    // Placed first, then tied: a joint takes hold where it stands once both bodies are set.
    joint->set_global_transform(at);
    joint->set_node_b(ragdoll_.get());
    joint->set_node_a(&limb);
    joints_.emplace_back(joint);
}

void PlayDead::build_limbs(float G, float H) {
    PetPawn& pet = *pawn;
    Node& world = *pet.parent();
    const vec3 pet_back = pet.global_transform().orthonormalized().basis[2];

    if (Node3D* head = pet.head.get()) {
        const Transform3D at = head->global_transform().orthonormalized();
        RigidBody3D* limb =
            make_part("RagdollHead", HEAD_MASS, HEAD_BOX, at, layers::WORLD | layers::PROPS);
        carry(head, *limb);
        auto* neck = world.make_child<engine::ConeTwistJoint3D>("RagdollJoint");
        neck->set_swing_span(em::deg_to_rad(NECK_SWING));
        neck->set_twist_span(em::deg_to_rad(NECK_TWIST));
        join(neck, *limb, frame_along(pet_back, at.origin + pet_back * NECK_BEHIND));
    }

    const float leg_length = G + H * 0.2f;
    for (const auto& ref : pet.legs) {
        Node3D* leg = ref.get();
        if (!leg) continue;
        const Transform3D hip = leg->global_transform().orthonormalized();
        const vec3 down = -hip.basis[1];
        RigidBody3D* limb = make_part(
            "RagdollLeg", LEG_MASS, {LEG_THICKNESS, leg_length, LEG_THICKNESS},
            {hip.basis, hip.origin + down * (leg_length * 0.5f)}, layers::WORLD | layers::PROPS);
        carry(leg, *limb);
        auto* joint = world.make_child<engine::ConeTwistJoint3D>("RagdollJoint");
        joint->set_swing_span(em::deg_to_rad(HIP_SWING));
        joint->set_twist_span(em::deg_to_rad(HIP_TWIST));
        join(joint, *limb, frame_along(down, hip.origin));
    }

    if (Node3D* tail = pet.tail.get()) {
        const Transform3D root = tail->global_transform().orthonormalized();
        RigidBody3D* limb = make_part("RagdollTail", TAIL_MASS, TAIL_BOX,
                                      {root.basis, root.origin + root.basis[2] * TAIL_BEHIND},
                                      layers::WORLD | layers::PROPS);
        carry(tail, *limb);
        join(world.make_child<engine::PinJoint3D>("RagdollJoint"), *limb,
             {glm::mat3(1.0f), root.origin});
    }
}

void PlayDead::spin_torso(float extra_spin) {
    RigidBody3D* torso = ragdoll_.get();
    PetPawn* pet = pawn.get();
    if (!torso || !pet) return;
    // A roll over either side, with a little pitch.
    engine::os::Random& rng = engine::os::global_random();
    const float side = rng.randf() < 0.5 ? -1.0f : 1.0f;
    const float roll = side * float(rng.randf_range(ROLL_MIN, ROLL_MAX));
    const float pitch = float(rng.randf_range(-PITCH_SPIN, PITCH_SPIN));
    const glm::mat3 axes = pet->global_transform().orthonormalized().basis;
    torso->set_angular_velocity((axes[2] * roll + axes[0] * pitch) *
                                std::max(extra_spin, MIN_SPIN));
}

// ---- getting up ----

void PlayDead::recover() {
    if (!flopped_) return;
    flopped_ = false;
    PetPawn* pet = pawn.get();
    // The pet stands where its torso lies, then takes its look back; the ragdoll goes.
    if (pet) stand_up();
    give_back_look(false);
    take_apart();
    if (!pet) return;
    // A nap in progress is over.
    if (auto* nap = pet->get_component_as<NapState>("needs"); nap && nap->is_napping())
        nap->end_nap();
    pet->control_locked.release(LOCK);
    pet->squash(-0.35f);
    pet->say(tr("boing!"), 0.5f);
    if (Game* game = Game::get()) game->play_sfx("boing", pet->global_position(), 1.2f, -6.0f);
    recovered.emit();
}

void PlayDead::stand_up() {
    PetPawn& pet = *pawn;
    RigidBody3D* torso = ragdoll_.get();
    if (!torso) return;  // nothing to stand on: the pet stays where it was
    const BodySize size = body_size(pet);
    const float centre = size.leg_length + size.height * 0.5f;
    const vec3 lies = torso->global_position();

    // On whatever the torso lies on; only over nothing the pet's usual height below it.
    vec3 at = lies - vec3(0, centre - STAND_BELOW_CENTRE, 0);
    if (engine::PhysicsWorld* world = engine::PhysicsWorld::of(&pet)) {
        engine::QueryParams q;
        q.collision_mask = layers::WORLD | layers::PROPS;
        q.exclude.push_back(&pet);
        for (const auto& part : parts_)
            if (part) q.exclude.push_back(part.get());
        if (auto hit = world->intersect_ray(lies, lies - vec3(0, centre + FLOOR_SEARCH, 0), q))
            at = {lies.x, hit->position.y, lies.z};
    }
    pet.set_global_position(at);

    // Facing where the torso's front points, when it points along the ground.
    vec3 front = -torso->global_transform().basis[2];
    front.y = 0.0f;
    if (glm::length(front) > FACING_MIN)
        pet.set_global_rotation({0.0f, std::atan2(-front.x, -front.z), 0.0f});
    pet.velocity = torso->linear_velocity();
}

void PlayDead::give_back_look(bool detach_visual) {
    // In the reverse order they were moved, each under its former parent as it was.
    for (auto it = moved_.rbegin(); it != moved_.rend(); ++it) {
        Node3D* node = it->node.get();
        Node* parent = it->parent.get();
        if (!node || !parent) continue;
        // A pet on its way out of the tree cannot take a child now: it keeps the look aside.
        if (detach_visual && parent == pawn.get()) {
            if (Node* holder = node->parent()) held_visual_ = holder->remove_child(node);
            if (held_visual_) {
                node->set_transform(it->local);
                held_visual_index_ = it->index;
            }
            continue;
        }
        if (node->parent() != parent) node->reparent(parent);
        node->set_transform(it->local);
        parent->move_child(node, it->index);
    }
    moved_.clear();
}

void PlayDead::take_apart() {
    PetPawn* pet = pawn.get();
    for (const auto& shape : disabled_)
        if (shape) shape->set_disabled(false);
    disabled_.clear();
    for (const auto& joint : joints_)
        if (joint) joint->queue_free();
    joints_.clear();
    // Out of the simulation at once, freed at the end of the frame.
    for (const auto& part : parts_) {
        RigidBody3D* p = part.get();
        if (!p) continue;
        if (pet) pet->remove_collision_exception_with(p);
        for (const auto& child : p->children())
            if (auto* shape = dynamic_cast<engine::CollisionShape3D*>(child.get()))
                shape->set_disabled(true);
        p->queue_free();
    }
    parts_.clear();
    ragdoll_.reset();
}

void PlayDead::on_torso_hit(Node*) {
    RigidBody3D* torso = ragdoll_.get();
    if (!torso) return;
    // The speed going into the step counts too: the contact is reported after the bounce.
    const float speed = std::max(torso_speed_, glm::length(torso->linear_velocity()));
    if (speed <= IMPACT_SPEED) return;
    const vec3 at = torso->global_position();
    if (Game* game = Game::get()) game->play_sfx("thud", at, 0.7f);
    if (Node* world = torso->parent())
        Fx::burst(*world, at, {engine::colors::WHITE, Color::hex("#ffe58a")}, 8, 2.5f, 0.05f, 0.5f);
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::PlayDead);
