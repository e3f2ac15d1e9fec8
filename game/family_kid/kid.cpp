/*
 * Runs a child who plays fetch, tug-of-war and hide-and-seek with the pets. Calls from the pets (a
 * bite, a wag, a funny act) and the per-frame physics_process() both drive one state string, whose
 * countdown is _state_t. A finished round passes through change_game(), which picks the next game
 * from the bond and returns to idle. The ball and the rope are separate props beside the kid in
 * the tree, so they are marked as held and moved to the hand at the end of each frame.
 */
#include "game/family_kid/kid.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/core/scene_tree.h"
#include "engine/io/json.h"
#include "engine/io/utf8.h"
#include "engine/os/os.h"
#include "engine/os/random.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/shape.h"
#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/primitives/capsule_mesh.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/primitives/sphere_mesh.h"
#include "engine/scene/standard_material3d.h"
#include "game/components/mouth_carry.h"
#include "game/core/collision_layers.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/family_kid.h"
#include "game/world/fx.h"
#include "game/world/prop.h"

namespace grivvy {

namespace em = engine::math;
namespace ej = engine::json;
using engine::Color;
using glm::vec3;

namespace {

// Speeds of its walks (m/s).
constexpr float ENTER_SPEED = 2.2f, IDLE_SPEED = 1.5f, FETCH_SPEED = 2.4f, HIDE_SPEED = 4.5f,
                HOME_SPEED = 2.5f;
constexpr float ARRIVED = 0.25f;  // m
constexpr float TURN_RATE = 8.0f, FACE_RATE = 6.0f;
// The bob is the absolute value of a sine over milliseconds / 110, so one step lasts pi * 110,
// about 346 ms.
constexpr float BOB = 0.06f, BOB_PERIOD_MS = 110.0f;
// A laugh's hop of 0.25 m settles in about 0.21 s at this speed.
constexpr float LOOK_FALL_SPEED = 1.2f;  // m/s
// Ground rays, from above the roofline of the deck down below the lawn (m).
constexpr float RAY_TOP = 4.0f, RAY_BOTTOM = -2.0f;

// States' clocks (s).
constexpr float THROW_WAIT = 0.9f;
constexpr float AWAIT_RETURN = 20.0f;
/// A loose ball within reach counts only from this much of the return clock on (1.5 s in).
constexpr float NUDGE_FROM = 18.5f;
/// A pet that keeps the ball (or a ball out of reach) ends the fetch after this long.
constexpr float FETCH_GIVE_UP = 20.0f;
constexpr float TUG_TIME = 2.4f;
constexpr float COUNT_TIME = 1.5f;
constexpr float HIDE_TIME = 60.0f;
constexpr float FOUND_RANGE = 1.8f;   // m
constexpr float NUDGER_RANGE = 2.5f;  // m, the pet a nudged ball counts for
constexpr float HELLO_EVERY = 9.0f;
constexpr float PAT_TIME = 0.9f, PET_COOLDOWN = 6.0f, LAUGH_COOLDOWN = 5.0f;
constexpr float NEAR_WAG = 0.85f;

// Bond gains.
constexpr float BOND_PAT = 3.0f, BOND_LAUGH = 1.0f, BOND_FETCH = 5.0f, BOND_TUG = 4.0f,
                BOND_FOUND = 6.0f, BOND_NOT_FOUND = 1.0f;
constexpr int FETCH_BONES = 1, FOUND_BONES = 2;

// The arm (rad): its pitch lifts it toward the front of the kid.
constexpr float PAT_PITCH = -1.3f, PAT_SWING = 0.4f, PAT_RATE = 22.0f, THROW_PITCH = -2.6f;
constexpr float ARM_EASE = 5.0f;
// The throw.
constexpr float THROW_SPREAD = 0.6f;                                  // rad either way
constexpr float THROW_MIN = 6.0f, THROW_MAX = 8.0f, THROW_UP = 4.0f;  // m/s
constexpr float THROW_LIFT = 0.3f;                                    // above the hand (m)
constexpr float TOY_SPIN = 4.0f;                                      // rad/s, each axis
// Holding the rope toy.
constexpr float ROPE_BELOW_HAND = 0.1f;
// The rope swings between 0.3 - 0.12 = 0.18 m and 0.3 + 0.12 = 0.42 m in front of the hand.
constexpr float TUG_ROCK = 0.15f, TUG_RATE = 14.0f, TUG_REACH = 0.3f, TUG_SWAY = 0.12f;
// Hops of its look (m).
constexpr float LAUGH_HOP = 0.25f, FOUND_HOP = 0.3f;

const Color HOT_PINK = Color::hex("#ff69b4");
const Color LIGHT_PINK = Color::hex("#ffb6c1");
const Color GOLD = Color::hex("#ffd700");
const Color AQUA = Color::hex("#00ffff");
const Color YELLOW = Color::hex("#ffff00");
const Color ORANGE = Color::hex("#ffa500");
const Color HEART_PINK = Color::hex("#ff69b4");

// The share of the remaining way to cover this frame. At rate 8 and 1/60 s it is 0.13; a frame
// longer than 1/8 s is held at 1, so a slow frame lands on the goal instead of swinging past it.
float fraction(float rate, float dt) { return std::clamp(rate * dt, 0.0f, 1.0f); }

/// The plain material of one part of its look.
std::shared_ptr<engine::StandardMaterial3D> plain(const char* hex) {
    auto m = std::make_shared<engine::StandardMaterial3D>(Color::hex(hex));
    m->roughness = 0.85f;
    return m;
}

}  // namespace

Kid::Kid() : engine::CharacterBody3D("FamilyKid") {}

Kid::~Kid() = default;

// ---- set-up ----

void Kid::setup(FamilyKidSystem& sys) {
    // Kept for the list of pets and the bond. Without it nearest_pet() finds nobody and the bond
    // reads 0.
    system = &sys;
    set_name("FamilyKid");
    add_to_group("reactable");
    build_body();
    build_look();
    build_bubble();
}

void Kid::build_body() {
    // On the characters layer; it detects nothing and moves by setting its position.
    set_collision_layer(layers::CHARACTERS);
    set_collision_mask(0);
    auto* shape = make_child<engine::CollisionShape3D>(
        std::make_shared<engine::CapsuleShape3D>(0.24f, 1.15f), "Shape");
    // The kid's origin is at its feet, which lets walk_to() put the ground's height straight into
    // its position.
    shape->set_position({0.0f, 1.15f * 0.5f, 0.0f});
}

void Kid::build_look() {
    // The look hangs on a node of its own, so hops, bobbing and the tug's rocking move the picture
    // and leave the collision capsule in place.
    auto* v = make_child<engine::Node3D>("Visual");
    visual = v;
    auto part = [this](engine::Node3D& parent, std::shared_ptr<engine::Mesh> mesh, const char* hex,
                       vec3 at) {
        auto* m = parent.make_child<engine::MeshInstance3D>("Part");
        m->set_mesh(std::move(mesh));
        m->set_material_override(plain(hex));
        m->set_position(at);
        // Each part is remembered here, because set_sniff_highlight() has to put the overlay on
        // every mesh by itself.
        meshes_.emplace_back(m);
        return m;
    };
    const char* skin = "#f2c9a2";
    part(*v, std::make_shared<engine::CapsuleMesh>(0.22f, 0.6f, 12, 3), "#ff9a1f", {0, 0.62f, 0});
    for (float x : {-0.09f, 0.09f})
        part(*v, std::make_shared<engine::BoxMesh>(vec3(0.12f, 0.42f, 0.14f)), "#2f7fd6",
             {x, 0.2f, 0});
    part(*v, std::make_shared<engine::SphereMesh>(0.24f, 0.48f, 16, 8), skin, {0, 1.12f, 0});
    part(*v, std::make_shared<engine::SphereMesh>(0.25f, 0.36f, 16, 8), "#5a3a22",
         {0, 1.22f, 0.04f});
    // The mouth and the eyes sit at negative z: the look faces -z, and kid_forward() and the yaw
    // formulas below rely on that.
    part(*v, std::make_shared<engine::BoxMesh>(vec3(0.12f, 0.03f, 0.02f)), "#7a3a2a",
         {0, 1.08f, -0.235f});
    for (float x : {-0.08f, 0.08f})
        part(*v, std::make_shared<engine::SphereMesh>(0.03f, 0.06f, 8, 4), "#222222",
             {x, 1.16f, -0.21f});
    // One arm: a pivot at the shoulder, the arm hanging below it, the hand at its end.
    auto* pivot = v->make_child<engine::Node3D>("Arm");
    // Turning this pivot swings the whole arm from the shoulder and takes the hand with it, so a
    // toy placed at the hand follows each pat and throw.
    pivot->set_position({0.27f, 0.85f, 0.0f});
    arm = pivot;
    part(*pivot, std::make_shared<engine::BoxMesh>(vec3(0.09f, 0.4f, 0.09f)), skin, {0, -0.2f, 0});
    auto* h = pivot->make_child<engine::Node3D>("Hand");
    h->set_position({0.0f, -0.4f, -0.05f});
    hand = h;

    glow_ = std::make_shared<engine::StandardMaterial3D>(Color(1.0f, 0.55f, 0.85f, 0.55f));
    glow_->transparency = engine::StandardMaterial3D::Transparency::Alpha;
    glow_->emission_enabled = true;
    glow_->emission = Color(1.0f, 0.4f, 0.8f);
    // Drawn without a depth test, so the glow shows through whatever the kid hides behind.
    glow_->no_depth_test = true;
}

void Kid::build_bubble() {
    auto* b = make_child<engine::Label3D>("Bubble");
    b->set_position({0.0f, 1.65f, 0.0f});
    b->set_billboard(true);
    b->set_no_depth_test(true);
    b->set_font_size(40);
    b->set_outline_size(10);
    b->set_pixel_size(0.006f);
    b->set_modulate(Color::hex("#fff3a8"));
    b->hide();
    bubble = b;
}

void Kid::enter_tree() {
    // Its fetch ball, in its hand from the start.
    if (!ball)
        if (Prop* b = spawn_toy("ball")) {
            ball = b;
            hold(*b);
        }
}

void Kid::exit_tree() {
    // The toys are children of the kid's parent and would outlive it. Only those it still holds
    // go; a ball lying in the yard or held by a pet stays.
    for (Prop* toy : {ball.get(), rope.get()})
        if (toy && holds(toy)) toy->queue_free();
}

// ---- talking and naming ----

void Kid::say(const std::string& text, float seconds) {
    engine::Label3D* b = bubble.get();
    if (!b) return;
    b->set_text(text);
    b->show();
    // Outside the tree there is no timer to be had, so the text simply stays up.
    if (!tree()) return;
    // The timer hides the bubble only if it still shows this text. Otherwise the timer of a short
    // line would cut off a newer one said in the meantime.
    tree()->create_timer(seconds)->timeout.connect(this, [this, text] {
        if (engine::Label3D* label = bubble.get(); label && label->text() == text) label->hide();
    });
}

// A null pawn or a species with no display name gives the translated "friend". The result is in
// lower case because it goes into the middle of a sentence.
std::string Kid::pet_name(const PetPawn* pawn) {
    const std::string name = pawn ? ej::text(pawn->species(), "display_name") : "";
    return engine::utf8::lower(name.empty() ? tr("friend") : tr(name));
}

// ---- what the pets call ----

engine::RigidBody3D* Kid::offer_item(PetPawn& pawn) {
    // A tug starts only from idle and with a rope at hand. A bite at any other time, also in the
    // middle of a tug, just tickles and leaves the state alone.
    if (game == "tug" && state == "idle" && rope) {
        set_state("tug", TUG_TIME);
        say(tr("Tuuug! Hee hee!"), 2.0f);
        pawn.say(tr("rrrr-rr!"), 1.2f);
        play_sound("mmf", 0.9f, 0.0f);
    } else {
        say(tr("Hee hee, that tickles!"), 1.2f);
    }
    // The bite is handled: nothing is carried.
    return nullptr;
}

std::string Kid::offer_hint() {
    if (game == "tug" && state == "idle") return tr("[LMB / X] Tug the rope!");
    return tr("Wag to play!");
}

void Kid::on_wag(PetPawn& pawn) {
    // A wag during a running round is ignored; it would restart the clock and skip the rest of
    // that round.
    if (state != "idle") return;
    pat(pawn);
    if (game == "fetch") {
        _target_pawn = &pawn;
        // As long as the pat, 0.9 s, so the arm finishes patting on the frame in which the ball is
        // thrown. In the tug game a wag earns the pat alone, since that game starts with a bite.
        set_state("throw_wait", THROW_WAIT);
    } else if (game == "hide") {
        say(tr("Close your eyes! 1... 2... 3..."), 1.6f);
        set_state("count", COUNT_TIME);
    }
}

void Kid::on_slapstick(const std::string& event_name, PetPawn&) {
    // While it runs off to hide or is hidden, a laugh would give its place away by bubble, burst
    // and sound. During a tug it would talk over the round.
    if (_laugh_cd > 0.0f || state == "hide_go" || state == "hiding" || state == "tug") return;
    _laugh_cd = LAUGH_COOLDOWN;
    say(event_name == "play_dead" ? tr("Ha ha! So silly!")
        : event_name == "splash"  ? tr("Splashy! Hee hee!")
        : event_name == "zoomies" ? tr("Zoom zoom! Ha ha!")
                                  : tr("Ha ha ha!"),
        1.5f);
    look_y_ = LAUGH_HOP;
    if (engine::Node* parent = this->parent())
        Fx::burst(*parent, global_position() + vec3(0, 1.4f, 0), {YELLOW, ORANGE}, 8, 2.0f, 0.06f,
                  0.8f);
    play_sound("yip", 1.8f, -8.0f);
    emit("kid_laughed");
    add_bond(BOND_LAUGH);
}

void Kid::set_sniff_highlight(bool on) {
    for (const engine::Ref<engine::MeshInstance3D>& m : meshes_)
        if (engine::MeshInstance3D* mesh = m.get())
            mesh->set_material_overlay(on ? glow_ : nullptr);
}

// ---- every physics frame ----

void Kid::physics_process(double dt_d) {
    const float dt = float(dt_d);
    // The clocks run down.
    for (float* t : {&_state_t, &_pet_cd, &_laugh_cd, &_hello_cd, &_pat_t, &_hide_t})
        *t = std::max(*t - dt, 0.0f);
    // The look settles after a hop; the arm pats while patting, else comes down.
    look_y_ = em::move_toward(look_y_, 0.0f, LOOK_FALL_SPEED * dt);
    // Patting swings the pitch between -1.7 and -0.9. Afterwards the pitch is read back from the
    // stored rotation, hence the minus sign, and eased to 0, which also lowers an arm raised by a
    // throw.
    if (engine::Node3D* a = arm.get()) {
        vec3 rot = a->rotation();
        // The pitch lifts the arm toward the front: turned about x the other way round.
        const float pitch = _pat_t > 0.0f ? PAT_PITCH + std::sin(_pat_t * PAT_RATE) * PAT_SWING
                                          : em::lerp(-rot.x, 0.0f, fraction(ARM_EASE, dt));
        rot.x = -pitch;
        a->set_rotation(rot);
    }
    // Found once per frame, after the clocks and before the states, so the state that runs sees
    // one and the same pet throughout. Null when there are no pets.
    PetPawn* nearest = nearest_pet();

    if (state == "enter") {
        act_enter(dt);
    } else if (state == "idle") {
        act_idle(dt, nearest);
    } else if (state == "throw_wait") {
        if (PetPawn* p = _target_pawn.get()) face(p->global_position(), dt);
        if (_state_t <= 0.0f) throw_ball();
    } else if (state == "await_return") {
        act_await_return(dt, nearest);
    } else if (state == "fetch_ball") {
        act_fetch_ball(dt);
    } else if (state == "tug") {
        act_tug();
    } else if (state == "count") {
        if (_state_t <= 0.0f) {
            // The range includes its upper end, so the last index is the size less one.
            const int i = engine::os::global_random().randi_range(0, int(HIDE_SPOTS.size()) - 1);
            target = HIDE_SPOTS[size_t(i)];
            // The kid can be sniffed out from the moment it sets off; found() takes it out of the
            // group again.
            add_to_group("sniffable");
            set_state("hide_go");
        }
    } else if (state == "hide_go") {
        if (walk_to(target, HIDE_SPEED, dt)) {
            set_state("hiding");
            // Started on arrival, so the run to the spot does not use up any of the 60 s. Until
            // then act_hiding() is not called and no pet can find it.
            _hide_t = HIDE_TIME;
            say(tr("(giggle)"), 1.0f);
        }
    } else if (state == "hiding") {
        act_hiding(nearest);
    } else if (state == "come_home") {
        if (walk_to(HOME, HOME_SPEED, dt)) change_game();
    }

    // Placed after the states, because walk_to() sets this frame's bob_ in them.
    if (engine::Node3D* v = visual.get()) {
        vec3 p = v->position();
        p.y = look_y_ + bob_;
        v->set_position(p);
    }
    // Last of all: the arm and the kid have moved by now, and a toy placed earlier would trail the
    // hand.
    carry_toys();
}

void Kid::act_enter(float dt) {
    if (!walk_to(HOME, ENTER_SPEED, dt)) return;
    set_state("idle");
    say(tr("Hi! Let's play!"), 2.0f);
}

void Kid::act_idle(float dt, PetPawn* nearest) {
    // Also brings the kid back after a fetch that ended out in the yard. Once within 0.25 m of
    // home it stands still.
    walk_to(HOME, IDLE_SPEED, dt);
    if (!nearest || glm::length(nearest->global_position() - global_position()) > NEAR_RANGE)
        return;
    face(nearest->global_position(), dt);
    // Raises the wag but never lowers it, so a pet that already wags harder keeps its own value.
    nearest->wag_amount = std::max(nearest->wag_amount, NEAR_WAG);
    if (_hello_cd > 0.0f) return;
    _hello_cd = HELLO_EVERY;
    say(game == "tug"    ? tr("Tug-of-war! Grab the rope!")
        : game == "hide" ? tr("Hide and seek? Wag!")
                         : tr("Wanna play?"),
        2.0f);
    if (engine::Node* parent = this->parent())
        Fx::float_text(*parent, nearest->global_position() + vec3(0, 1.1f, 0), "\u2665", HEART_PINK,
                       40);
}

void Kid::act_await_return(float dt, PetPawn* nearest) {
    // Checked before the clock, so a ball brought back on the very last frame still counts.
    if (check_return(nearest)) return;
    if (nearest) face(nearest->global_position(), dt);
    if (_state_t > 0.0f) return;
    set_state("fetch_ball", FETCH_GIVE_UP);
    say(tr("I'll get it!"), 1.4f);
}

void Kid::act_fetch_ball(float dt) {
    // With no nearest pet given, only a ball in a pet's mouth can complete the fetch here; one
    // lying at the kid's feet is picked up below instead.
    if (check_return(nullptr)) return;
    Prop* b = ball.get();
    if (!b || b->is_queued_for_deletion()) {
        // The ball is gone (stored, freed): a new one, and back to waiting.
        if (Prop* fresh = spawn_toy("ball")) {
            ball = fresh;
            hold(*fresh);
        }
        // The game is left as it is, so the next wag throws the new ball.
        set_state("idle");
        return;
    }
    // A pet that keeps the ball (or a ball that keeps rolling away) ends the fetch in time:
    // the ball stays in the yard and the kid takes a new one.
    if (_state_t <= 0.0f) {
        // Let go of first: if no new ball can be made, the kid is left with none rather than still
        // claiming the old one. This limit comes before the wait for a holding pet, so a pet
        // cannot stall the round for longer than 20 s.
        ball.reset();
        if (Prop* fresh = spawn_toy("ball")) {
            ball = fresh;
            hold(*fresh);
        }
        change_game();
        return;
    }
    // A ball that a pet holds is waited for.
    if (b->held_by && b->held_by.get() != this) return;
    if (!walk_to(b->global_position(), FETCH_SPEED, dt)) return;
    hold(*b);
    say(tr("Got it! Wanna play again?"), 1.6f);
    change_game();
}

void Kid::act_tug() {
    // Driven by the time left, which ends at exactly 0, so the last frame's swing is sin(0) = 0
    // and the rocking ends upright.
    const float w = std::sin(_state_t * TUG_RATE);
    if (engine::Node3D* v = visual.get()) v->set_rotation({w * TUG_ROCK, 0.0f, 0.0f});
    if (Prop* r = rope.get(); r && holds(r) && hand)
        r->set_global_position(hand->global_position() +
                               kid_forward() * (TUG_REACH + TUG_SWAY * w));
    if (_state_t > 0.0f) return;
    if (engine::Node3D* v = visual.get()) v->set_rotation(vec3(0.0f));
    say(tr("You're so strong! Hee hee!"), 1.6f);
    if (engine::Node* parent = this->parent())
        Fx::burst(*parent, global_position() + vec3(0, 1.2f, 0), {HOT_PINK, GOLD}, 14, 2.5f);
    emit("kid_tug");
    // Given before change_game(), which reads the bond to decide what is on offer next.
    add_bond(BOND_TUG);
    change_game();
}

void Kid::act_hiding(PetPawn* nearest) {
    if (nearest && glm::length(nearest->global_position() - global_position()) < FOUND_RANGE) {
        found(nearest);
        return;
    }
    if (_hide_t <= 0.0f) found(nullptr);
}

// ---- what the states share ----

bool Kid::walk_to(vec3 to, float speed, float dt) {
    const vec3 pos = global_position();
    const glm::vec2 d(to.x - pos.x, to.z - pos.z);
    const float dist = glm::length(d);
    if (dist <= ARRIVED) {
        bob_ = 0.0f;
        return true;
    }
    // Never longer than the way left, so a long frame stops at the goal. At 2.4 m/s and 1/60 s a
    // step is 0.04 m. The division by dist below cannot meet zero, as anything up to 0.25 m has
    // already returned.
    const float step = std::min(speed * dt, dist);
    // Height 0 is what remains when there is no physics world or the ray hits nothing.
    vec3 next(pos.x + d.x / dist * step, 0.0f, pos.z + d.y / dist * step);
    // It stands on what lies below: the deck at the door, else the lawn.
    if (engine::PhysicsWorld* w = engine::PhysicsWorld::of(this)) {
        engine::QueryParams q;
        q.collision_mask = layers::WORLD;
        q.exclude = {this};
        if (auto hit = w->intersect_ray({next.x, RAY_TOP, next.z}, {next.x, RAY_BOTTOM, next.z}, q))
            next.y = hit->position.y;
    }
    set_global_position(next);
    vec3 rot = rotation();
    // The signs follow from a front at -z: a goal toward -z gives atan2(0, 1) = 0, one toward +x
    // gives atan2(-1, 0), a quarter turn to the right. lerp_angle takes the short way round.
    rot.y = em::lerp_angle(rot.y, std::atan2(-d.x, -d.y), fraction(TURN_RATE, dt));
    set_rotation(rot);
    bob_ = std::abs(std::sin(float(engine::os::ticks_msec()) / BOB_PERIOD_MS)) * BOB;
    return false;
}

void Kid::face(vec3 point, float dt) {
    const vec3 d = point - global_position();
    // A point straight above or below has no direction on the ground, and turning to it would
    // swing the kid to an arbitrary heading.
    if (glm::length(glm::vec2(d.x, d.z)) < 1e-4f) return;
    vec3 rot = rotation();
    rot.y = em::lerp_angle(rot.y, std::atan2(-d.x, -d.z), fraction(FACE_RATE, dt));
    set_rotation(rot);
}

void Kid::pat(PetPawn& pawn) {
    _pat_t = PAT_TIME;
    say(trf("Aww, good %s!", {pet_name(&pawn)}), 1.3f);
    const vec3 at = pawn.global_position();
    if (engine::Node* parent = this->parent()) {
        Fx::burst(*parent, at + vec3(0, 0.9f, 0), {HOT_PINK, LIGHT_PINK, engine::colors::WHITE}, 14,
                  2.0f, 0.08f, 1.0f);
        Fx::float_text(*parent, at + vec3(0, 1.2f, 0), "\u2665", HOT_PINK, 56);
    }
    pawn.squash(0.15f);
    play_sound("chime", 1.4f, -6.0f);
    emit("petted_by_kid");
    // Only the bond is limited, to one gain in 6 s. The words, hearts and event come with each
    // pat.
    if (_pet_cd <= 0.0f) {
        add_bond(BOND_PAT);
        _pet_cd = PET_COOLDOWN;
    }
}

void Kid::throw_ball() {
    Prop* b = ball.get();
    // A ball already marked for deletion still has a pointer but is gone by the next frames, so it
    // is replaced just like a missing one.
    if (!b || b->is_queued_for_deletion()) {
        b = spawn_toy("ball");
        ball = b;
        if (b) hold(*b);
    }
    if (b && hand) {
        auto& rng = engine::os::global_random();
        const float turn = float(rng.randf_range(-THROW_SPREAD, THROW_SPREAD));
        const vec3 f = kid_forward();
        const float c = std::cos(turn), s = std::sin(turn);
        // The forward direction turned about the vertical axis, its length unchanged. Facing (0,
        // 0, -1) with a turn of 0.6 it becomes about (-0.56, 0, -0.83).
        const vec3 dir(f.x * c + f.z * s, 0.0f, -f.x * s + f.z * c);
        b->set_global_position(hand->global_position() + vec3(0, THROW_LIFT, 0));
        let_go(*b, dir * float(rng.randf_range(THROW_MIN, THROW_MAX)) + vec3(0, THROW_UP, 0));
    }
    // Set after this frame's arm movement, so the raised arm is seen; the following frames ease it
    // down.
    if (engine::Node3D* a = arm.get()) a->set_rotation({-THROW_PITCH, 0.0f, 0.0f});
    say(tr("Go get it!"), 1.4f);
    play_sound("boing", 1.3f, -4.0f);
    emit("kid_threw");
    // Waits even if no ball could be made: act_fetch_ball() tries for a new one when the time is
    // up.
    set_state("await_return", AWAIT_RETURN);
}

// Looks for a returned ball in two ways, first in the mouth of a pet in range, then loose on the
// ground near the kid, and on success finishes the round itself. The caller must stop on true,
// because the state has changed by then.
bool Kid::check_return(PetPawn* nearest) {
    Prop* b = ball.get();
    if (!b || b->is_queued_for_deletion()) return false;
    const vec3 at = global_position();
    // From a pet's mouth: the pet drops it for the kid.
    if (system)
        for (PetPawn* pet : system->pawns()) {
            if (glm::length(pet->global_position() - at) > RETURN_RANGE) continue;
            auto* bite = pet->get_component_as<Bite>("bite");
            if (!bite || bite->held.get() != b || bite->held_id() != "ball") continue;
            // The pet has to let go before complete_fetch() marks the ball as the kid's, or both
            // would hold it.
            bite->drop();
            complete_fetch(*pet);
            return true;
        }
    // Nudged or dropped at its feet: it counts for the nearest pet close by.
    if (state != "await_return" || _state_t >= NUDGE_FROM || b->held_by) return false;
    // Reached only once the clock is below 18.5, that is 1.5 s after the throw, so a ball that has
    // just left the hand is not taken for a returned one.
    if (glm::length(b->global_position() - at) > RETURN_RANGE) return false;
    if (!nearest || glm::length(nearest->global_position() - at) > NUDGER_RANGE) return false;
    complete_fetch(*nearest);
    return true;
}

void Kid::complete_fetch(PetPawn& pawn) {
    // This only freezes and claims the ball; carry_toys() moves it to the hand at the end of the
    // frame.
    if (Prop* b = ball.get()) hold(*b);
    say(trf("Good %s! Again!", {pet_name(&pawn)}), 1.8f);
    if (engine::Node* parent = this->parent())
        Fx::burst(*parent, global_position() + vec3(0, 1.3f, 0), {GOLD, HOT_PINK, AQUA}, 18, 3.0f);
    play_sound("fanfare", 1.3f, -8.0f);
    emit("fetch_return");
    if (Game* g = Game::get()) g->add_bones(FETCH_BONES);
    add_bond(BOND_FETCH);
    change_game();
}

// Ends the hiding for both outcomes: a pet came close, or the time ran out and the argument is
// null. Bones and the event are for a real find, while the bond grows a little either way.
void Kid::found(PetPawn* by) {
    remove_from_group("sniffable");
    set_sniff_highlight(false);
    look_y_ = FOUND_HOP;
    if (by) {
        say(trf("You found me! Good %s!", {pet_name(by)}), 2.0f);
        if (engine::Node* parent = this->parent())
            Fx::burst(*parent, global_position() + vec3(0, 1.2f, 0), {HOT_PINK, GOLD, AQUA}, 20,
                      3.0f);
        play_sound("fanfare", 1.2f, -6.0f);
        emit("kid_found");
        if (Game* g = Game::get()) g->add_bones(FOUND_BONES);
        add_bond(BOND_FOUND);
    } else {
        say(tr("Peekaboo! Here I am!"), 2.0f);
        add_bond(BOND_NOT_FOUND);
    }
    set_state("come_home");
}

// The order of this list is the order in which next_game() goes round.
std::vector<std::string> Kid::games_on_offer(float bond) {
    std::vector<std::string> games{"fetch"};
    if (bond >= FamilyKidSystem::UNLOCKS[0]) games.emplace_back("tug");
    if (bond >= FamilyKidSystem::UNLOCKS[1]) games.emplace_back("hide");
    return games;
}

// Steps to the next game on offer and wraps at the end: with all three, fetch, tug, hide, fetch.
// With fetch alone it gives fetch again, and so it does for a game no longer on offer.
std::string Kid::next_game(const std::string& current, float bond) {
    const std::vector<std::string> games = games_on_offer(bond);
    auto it = std::find(games.begin(), games.end(), current);
    if (it == games.end()) return "fetch";
    ++it;
    return it == games.end() ? games.front() : *it;
}

void Kid::change_game() {
    game = next_game(game, bond());
    set_state("idle");
    if (game == "tug") {
        if (!rope)
            if (Prop* r = spawn_toy("rope_toy")) rope = r;
        // The rope is in hand only while tug is the game. Any other choice frees a rope the kid
        // holds, and the next tug round makes a new one.
        if (Prop* r = rope.get()) hold(*r);
    } else if (Prop* r = rope.get(); r && holds(r)) {
        r->queue_free();
        rope.reset();
    }
}

void Kid::set_state(const std::string& next, float seconds) {
    state = next;
    _state_t = seconds;
}

// ---- toys ----

Prop* Kid::spawn_toy(const char* item_id) {
    engine::Node* parent = this->parent();
    if (!parent) return nullptr;
    const vec3 at = hand ? hand->global_position() : global_position() + vec3(0, 0.5f, 0);
    return Prop::spawn(*parent, item_id, at);
}

// Frozen, the toy is not moved by physics against the position carry_toys() gives it. held_by is
// the mark that holds() tests.
void Kid::hold(Prop& toy) {
    toy.set_frozen(true);
    toy.held_by = this;
}

void Kid::let_go(Prop& toy, vec3 velocity) {
    toy.set_frozen(false);
    // Cleared at once, since carry_toys() runs later in the same frame and would pull a thrown
    // ball back to the hand.
    toy.held_by.reset();
    toy.set_linear_velocity(velocity);
    auto& rng = engine::os::global_random();
    auto spin = [&rng] { return float(rng.randf_range(-TOY_SPIN, TOY_SPIN)); };
    toy.set_angular_velocity({spin(), spin(), spin()});
}

// A pointer in ball or rope does not mean possession: the kid goes on tracking a thrown ball that
// lies in the yard or in a pet's mouth.
bool Kid::holds(const Prop* toy) const { return toy && toy->held_by.get() == this; }

void Kid::carry_toys() {
    const engine::Node3D* h = hand.get();
    if (!h) return;
    if (Prop* b = ball.get(); b && holds(b)) b->set_global_position(h->global_position());
    // During a tug the rope follows the tug instead.
    if (Prop* r = rope.get(); r && holds(r) && state != "tug")
        r->set_global_position(h->global_position() - vec3(0, ROPE_BELOW_HAND, 0));
}

// ---- small helpers ----

PetPawn* Kid::nearest_pet() const {
    if (!system) return nullptr;
    PetPawn* best = nullptr;
    float best_d = 0.0f;
    const vec3 at = global_position();
    for (PetPawn* pet : system->pawns()) {
        const float d = glm::length(pet->global_position() - at);
        // The first pet is taken whatever its distance, so best_d needs no large starting value.
        // On a tie the earlier one stays.
        if (!best || d < best_d) {
            best = pet;
            best_d = d;
        }
    }
    return best;
}

float Kid::bond() const { return system ? system->bond() : 0.0f; }

void Kid::add_bond(float n) {
    if (FamilyKidSystem* s = system.get()) s->add_bond(n);
}

void Kid::emit(const std::string& event_name) {
    if (Game* g = Game::get()) g->emit_event(event_name, Json::object());
}

vec3 Kid::kid_forward() const { return em::safe_normalize(-global_transform().basis[2]); }

void Kid::play_sound(const std::string& sound, float pitch, float volume_db) {
    if (Game* g = Game::get()) g->play_sfx(sound, global_position(), pitch, volume_db);
}

}  // namespace grivvy
