#include "game/components/extra/gear.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/input/input_map.h"
#include "engine/io/json.h"
#include "engine/os/random.h"
#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/node3d.h"
#include "engine/scene/standard_material3d.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/plugin.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/fx.h"
#include "game/world/prop.h"

namespace grivvy {

namespace ej = engine::json;
namespace em = engine::math;
using engine::Color;
using engine::Node3D;
using glm::vec3;

namespace {

// Gear ids with a behaviour of their own.
constexpr const char* CAPE = "cape_glider";
constexpr const char* BOOTIES = "bounce_booties";
constexpr const char* HAT = "ball_hat";

// Body sizes when the species gives none, and the range the pet itself keeps them in (m).
constexpr float DEFAULT_LENGTH = 0.9f, DEFAULT_HEIGHT = 0.42f, DEFAULT_WIDTH = 0.42f;
constexpr float DEFAULT_LEG_LENGTH = 0.3f;
constexpr float MIN_SIZE = 0.05f, MAX_SIZE = 5.0f;

// The hat.
constexpr float MUZZLE_AHEAD = 0.45f, MUZZLE_UP = 0.15f;  // from the head (m)
constexpr float BALL_SPIN = 25.0f;                        // rad/s, backspin
constexpr float HAT_BASE_TOP = 0.17f;                     // the head_top the hat is drawn for
const Color BALL_GREEN = Color::hex("#c8e03a");

// The cape's flutter.
constexpr float CAPE_EASE = 0.3f;  // share of the way to the target per physics frame

/// A plain-coloured box under `parent`. Its colour is the mesh's own material, so mud and
/// dyes, which tint the pet's whole-node materials, leave the gear alone.
void box(Node3D& parent, vec3 size, vec3 at, Color color) {
    auto mesh = std::make_shared<engine::BoxMesh>(size);
    mesh->set_material(std::make_shared<engine::StandardMaterial3D>(color));
    auto* piece = parent.make_child<engine::MeshInstance3D>("Piece");
    piece->set_mesh(mesh);
    piece->set_position(at);
}

/// The body root (the first child of the pet's look, which the life stages scale) and its
/// transform at scale 1: a look built under the root with the inverse of that transform sits
/// where it would under "Visual" at full size, and shrinks and grows with the body.
Node3D* body_root(const PetPawn& pet, engine::Transform3D& rest) {
    Node3D* vis = pet.visual.get();
    Node3D* root = vis && vis->child_count() > 0 ? dynamic_cast<Node3D*>(vis->child(0)) : nullptr;
    if (!root) return nullptr;
    const engine::Transform3D t = root->transform();
    const float k = engine::basis::scale_of(t.basis).x;
    rest = {engine::basis::orthonormalized(t.basis), k > 1e-4f ? t.origin / k : t.origin};
    return root;
}

}  // namespace

Gear::Gear() : engine::Node("Gear"), cfg_(std::make_unique<Json>(Json::object())) {}

Gear::~Gear() = default;

// ---- start-up and leaving ----

void Gear::enter_tree() {
    pawn = dynamic_cast<PetPawn*>(parent());
    PetPawn* pet = pawn.get();
    if (!pet) return;
    // Wear the saved choice again, when it is still owned and still has a record.
    const std::string saved = GearDB::equipped_of(pet->player_index);
    if (!saved.empty() && GearDB::is_owned(saved) && GearDB::defs().contains(saved))
        equip(saved, false);
}

void Gear::exit_tree() { restore_boost(); }

// ---- wearing ----

void Gear::equip(const std::string& id, bool announce) {
    // 1. Off with the old gear.
    restore_boost();
    free_look();
    gliding = false;

    // 2. The new one; an id without a record wears nothing.
    Json record = id.empty() ? Json::object() : GearDB::def_of(id);
    const bool known = record.is_object() && !record.empty();
    equipped = known ? id : std::string();
    *cfg_ = known ? std::move(record) : Json::object();
    tuning_ = GearRecord::from(*cfg_);

    // 3. Its boost and its look.
    apply_boost();
    if (!equipped.empty()) build_look();

    // 4. The choice reaches the file with the next save, made by anyone.
    if (PetPawn* pet = pawn.get()) GearDB::set_equipped(pet->player_index, equipped);

    // 5. Say what is worn now.
    if (announce) announce_worn();
}

void Gear::announce_worn() {
    PetPawn* pet = pawn.get();
    if (!pet) return;
    if (equipped.empty()) {
        pet->say(tr("no gear"), 0.8f);
    } else {
        const std::string name = tuning_.shown_name();
        pet->say(name + "!", 1.0f);
        if (Game* game = Game::get())
            game->say(trf("%s: %s", {name, tr(tuning_.hint)}), tuning_.color);
    }
    play_sound("pop", pet->global_position(), 1.2f, -6.0f);
}

void Gear::cycle() {
    PetPawn* pet = pawn.get();
    // Nothing first, then every owned id with a record, in the owned list's order.
    const RecordMap all = GearDB::defs();
    std::vector<std::string> order{""};
    for (const Json& v : GearDB::owned()) {
        const std::string& id = v.get_ref<const std::string&>();
        if (all.contains(id) && std::find(order.begin(), order.end(), id) == order.end())
            order.push_back(id);
    }
    if (order.size() == 1) {
        if (pet) pet->say(tr("no gear yet!"), 0.8f);
        return;
    }
    // The next after the worn one, wrapping; gear worn without owning it steps to nothing.
    auto worn = std::find(order.begin(), order.end(), equipped);
    const size_t next = worn == order.end() ? 0 : (size_t(worn - order.begin()) + 1) % order.size();
    equip(order[next], true);
}

void Gear::use_gear() {
    PetPawn* pet = pawn.get();
    if (equipped == HAT) {
        _launch_ball();
    } else if (equipped.empty()) {
        if (pet) pet->say(tr("no gear!"), 0.6f);
    } else if (pet) {
        pet->say(tr(tuning_.hint), 1.2f);
    }
}

// ---- the booties' jump boost ----

void Gear::apply_boost() {
    PetPawn* pet = pawn.get();
    if (!pet || equipped != BOOTIES || _orig_jump >= 0.0f) return;
    Json& loco = pet->loco();
    _orig_jump = float(ej::num(loco, "jump_velocity", DEFAULT_JUMP));
    loco["jump_velocity"] = _orig_jump * tuning_.jump_mult;
}

void Gear::restore_boost() {
    PetPawn* pet = pawn.get();
    if (_orig_jump < 0.0f) return;
    if (pet) pet->loco()["jump_velocity"] = _orig_jump;
    _orig_jump = -1.0f;
}

void Gear::suspend_loco() { restore_boost(); }

void Gear::resume_loco() { apply_boost(); }

// ---- every physics frame ----

void Gear::physics_process(double dt_d) {
    PetPawn* pet = pawn.get();
    if (!pet || !tree()) return;
    const float dt = float(dt_d);

    // 1. Clocks.
    _t += dt;
    _cool = std::max(_cool - dt, 0.0f);

    // 2. The buttons.
    read_input(dt);

    // 3. Gadgets act only on a free pet, out of build mode and out of the water.
    const bool on_floor = pet->is_on_floor();
    const bool allowed = !pet->control_locked && !pet->build_mode && pet->in_water == 0;
    gliding = false;

    // 4-5. The cape glides in the air; the booties bounce off a hard landing.
    if (equipped == CAPE && allowed && !on_floor) {
        glide(*pet);
    } else if (equipped == BOOTIES && allowed && on_floor && _was_air &&
               _last_vy < -tuning_.min_impact) {
        bounce(*pet);
    }

    // 6. Back on the floor, the next airborne stretch may announce its glide again.
    if (on_floor) _glided_this_air = false;

    // 7. Remembered for the next frame.
    _was_air = !on_floor;
    _last_vy = pet->velocity.y;

    // 8. The cape flutters.
    animate_cape(*pet);
}

void Gear::read_input(float dt) {
    PetPawn* pet = pawn.get();
    // Locked or building: a hold in progress is dropped, nothing is read.
    if (pet->build_mode || pet->control_locked) {
        _use_hold = -1.0f;
        _use_cycled = false;
        return;
    }
    auto& in = engine::InputMap::of(*tree());
    const std::string cycle_action = pet->act("gear_cycle");
    if (in.has_action(cycle_action) && in.is_action_just_pressed(cycle_action)) cycle();

    // A tap uses, a hold cycles once, and a hold never also uses.
    const std::string use_action = pet->act("gear_use");
    if (!in.has_action(use_action)) return;
    const bool down = in.is_action_pressed(use_action);
    if (in.is_action_just_pressed(use_action)) {
        _use_hold = 0.0f;
        _use_cycled = false;
    } else if (down && _use_hold >= 0.0f) {
        _use_hold += dt;
        if (_use_hold >= HOLD_TO_CYCLE && !_use_cycled) {
            _use_cycled = true;
            cycle();
        }
    }
    if (!down && _use_hold >= 0.0f) {
        const bool use = !_use_cycled;
        _use_hold = -1.0f;
        _use_cycled = false;
        if (use) use_gear();
    }
}

void Gear::glide(PetPawn& pet) {
    // Held by the jump button, or by a script.
    auto& in = engine::InputMap::of(*tree());
    const std::string jump = pet.act("jump");
    const bool held = bot_glide || (in.has_action(jump) && in.is_action_pressed(jump));
    const float cap = tuning_.glide_fall_speed;
    if (!held || pet.velocity.y > cap) return;
    // Hold the fall at the cap, and top the forward speed up.
    gliding = true;
    pet.velocity.y = cap;
    vec3 ahead = pet.forward();
    ahead.y = 0.0f;
    ahead = em::safe_normalize(ahead);
    const float along = glm::dot(pet.velocity, ahead);
    if (along < tuning_.glide_forward_boost)
        pet.velocity += ahead * (tuning_.glide_forward_boost - along);
    // Announced once per airborne stretch.
    if (!_glided_this_air) {
        _glided_this_air = true;
        if (Game* game = Game::get()) game->emit_event("glide");
        pet.say(tr("wheee!"), 0.8f);
    }
}

void Gear::bounce(PetPawn& pet) {
    // The pet leaves the floor on its next movement step.
    pet.velocity.y = -_last_vy * tuning_.bounce_keep;
    pet.squash(-0.3f);
    const float pitch = 0.8f + float(engine::os::global_random().randf_range(0.0, 0.2));
    play_sound("boing", pet.global_position(), pitch, -3.0f);
    if (Game* game = Game::get()) game->emit_event("boing_landing");
}

void Gear::animate_cape(const PetPawn& pet) {
    Node3D* cape = cape_.get();
    if (!cape || equipped != CAPE) return;
    const float v = std::sqrt(pet.velocity.x * pet.velocity.x + pet.velocity.z * pet.velocity.z);
    const float lift = gliding ? 0.35f : std::clamp(v * 0.05f, 0.0f, 0.3f);
    const float flutter = gliding ? std::sin(_t * 18.0f) * 0.15f : std::sin(_t * 8.0f) * 0.06f;
    vec3 rot = cape->rotation();
    rot.x += (-(lift + flutter) - rot.x) * CAPE_EASE;
    cape->set_rotation(rot);
}

// ---- the hat ----

Prop* Gear::_launch_ball() {
    PetPawn* pet = pawn.get();
    engine::Node* world = pet ? pet->parent() : nullptr;
    // 1. Cooling down: nothing.
    if (!world || !tree() || _cool > 0.0f) return nullptr;
    _cool = tuning_.cooldown;

    // 2. Room for one more: the oldest go first.
    cap_live_balls(tuning_.max_live);

    // 3. The ball, in front of the head; it passes through its pet for a moment. The pet's
    // exception is counted, so the restore lifts only this launch's own, and the timer is
    // the ball's: it dies with the ball and never acts on a later one.
    const vec3 ahead = pet->forward();
    const vec3 up(0.0f, 1.0f, 0.0f);
    const vec3 head_at = pet->head ? pet->head->global_position() : pet->global_position();
    const vec3 muzzle = head_at + ahead * MUZZLE_AHEAD + up * MUZZLE_UP;
    Prop* ball = Prop::spawn(*world, tuning_.item, muzzle);
    if (!ball) return nullptr;
    ball->add_to_group(BALL_GROUP);
    pet->add_collision_exception_with(ball);
    engine::Ref<PetPawn> owner(pet);
    engine::Ref<Prop> launched(ball);
    tree()->create_timer(BALL_PASS_THROUGH, false, true)->timeout.connect(ball, [owner, launched] {
        if (owner && launched) owner->remove_collision_exception_with(launched.get());
    });

    // 4. Thrown ahead and up, with the pet's own run, and backspin.
    const vec3 run(pet->velocity.x, 0.0f, pet->velocity.z);
    ball->set_linear_velocity(ahead * tuning_.speed + up * tuning_.lift + run);
    const vec3 right = em::safe_normalize(pet->global_transform().basis[0]);
    ball->set_angular_velocity(right * -BALL_SPIN);

    // 5. Pop, puff, recoil.
    play_sound("pop", muzzle, 0.7f, -2.0f);
    Fx::burst(*world, muzzle, {engine::colors::WHITE, BALL_GREEN}, 6, 2.0f, 0.04f, 0.4f);
    pet->squash(0.15f);
    if (Game* game = Game::get()) game->emit_event("ball_launched");
    return ball;
}

void Gear::cap_live_balls(int max_live) {
    // Oldest first (tree order is launch order); a ball something holds stays as a prop.
    const std::vector<engine::Node*> members = tree()->nodes_in_group(BALL_GROUP);
    size_t left = members.size();
    for (engine::Node* n : members) {
        if (left < size_t(std::max(max_live, 0))) break;
        --left;
        n->remove_from_group(BALL_GROUP);
        auto* prop = dynamic_cast<Prop*>(n);
        if (!prop || !prop->held_by) n->queue_free();
    }
}

// ---- the look ----

void Gear::free_look() {
    cape_.reset();
    Node3D* look = _visual.get();
    _visual.reset();
    if (look && look->parent()) look->parent()->remove_child(look);  // freed here
}

void Gear::build_look() {
    PetPawn* pet = pawn.get();
    if (!pet || !pet->visual) return;
    const Json& body = ej::object(pet->species(), "body");
    auto size = [&](const char* key, float fallback) {
        return float(ej::clamped(body, key, fallback, MIN_SIZE, MAX_SIZE));
    };
    const float L = size("length", DEFAULT_LENGTH), H = size("height", DEFAULT_HEIGHT);
    const float W = size("width", DEFAULT_WIDTH), G = size("leg_length", DEFAULT_LEG_LENGTH);
    const Color color = tuning_.color;

    // The hat sits on the head; everything else hangs under the body root, so a life stage's
    // scale carries it (a puppy's cape lies on its back).
    Node3D* parent = nullptr;
    engine::Transform3D frame;
    if (equipped == HAT && pet->head) {
        parent = pet->head.get();
        frame.origin = vec3(0.0f, pet->head_top - HAT_BASE_TOP, 0.0f);
    } else {
        engine::Transform3D rest;
        parent = body_root(*pet, rest);
        if (parent)
            frame = rest.affine_inverse();
        else
            parent = pet->visual.get();
    }
    auto* look = parent->make_child<Node3D>("GearVisual");
    look->set_transform(frame);
    _visual = look;

    if (equipped == CAPE) {
        // A sheet hanging back from the shoulders.
        auto* pivot = look->make_child<Node3D>("Cape");
        pivot->set_position({0.0f, G + H + 0.03f, -0.25f * L});
        box(*pivot, {W * 1.2f, 0.02f, L * 0.8f}, {0.0f, 0.0f, 0.4f * L}, color);
        cape_ = pivot;
    } else if (equipped == BOOTIES) {
        for (float sz : {-1.0f, 1.0f})
            for (float sx : {-1.0f, 1.0f})
                box(*look, {0.12f, 0.08f, 0.16f}, {sx * 0.35f * W, 0.04f, sz * 0.35f * L}, color);
    } else if (equipped == HAT) {
        box(*look, {0.22f, 0.14f, 0.22f}, {0.0f, 0.2f, 0.0f}, color);
        box(*look, {0.1f, 0.1f, 0.14f}, {0.0f, 0.3f, -0.06f}, BALL_GREEN);
    }
}

void Gear::play_sound(const std::string& sound, vec3 at, float pitch, float volume_db) {
    if (Game* game = Game::get()) game->play_sfx(sound, at, pitch, volume_db);
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::Gear);
