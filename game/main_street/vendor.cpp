/*
 * Runs a stall character as a timed state machine that hands out, drops and replaces one sausage.
 * Calls from pets (bark, bite, wag, splash) set the state and its timer _t, and physics_process
 * counts that timer down, lets walk_velocity pick the next state and moves the body. The sausage
 * counts as held while its held_by points back here, so another holder can take it by changing
 * that link, and the next physics frame notices. setup must run before the node enters the tree,
 * because entering spawns the first sausage at the hand that setup builds.
 */
#include "game/main_street/vendor.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/io/json.h"
#include "engine/io/utf8.h"
#include "engine/os/os.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/shape.h"
#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/primitives/capsule_mesh.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/primitives/sphere_mesh.h"
#include "engine/scene/standard_material3d.h"
#include "engine/scene/transform.h"
#include "game/core/collision_layers.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/fx.h"
#include "game/world/prop.h"

namespace grivvy {

namespace ej = engine::json;
namespace em = engine::math;
using engine::Color;
using glm::vec3;

namespace {

// Its collider: a capsule standing on its feet.
constexpr float RADIUS = 0.3f, HEIGHT = 1.6f;
// Relative to the feet, on the -z side, which is the front here: the apron sits at negative z too,
// and turn_toward points -z along the walk.
constexpr vec3 HAND_AT{0.36f, 0.95f, -0.22f};
constexpr float BUBBLE_UP = 2.25f;
// A bark: too weak and too far is not heard.
constexpr float WEAK_BARK = 0.3f, WEAK_BARK_RANGE = 3.0f;
constexpr float BIG_BARK = 0.9f;
constexpr float STARTLE_TIME = 0.7f, CHASE_TIME = 2.5f;
constexpr float HOP_SPEED = 3.0f, HOP_PER_STRENGTH = 2.0f;
constexpr float DROP_AHEAD = 2.0f, DROP_UP = 3.5f;  // m/s of a knocked-loose sausage
// How long each answer lasts (s).
constexpr float LAUGH_AFTER_CHASE = 1.6f, LAUGH_AFTER_GIFT = 1.8f, LAUGH_AFTER_SPLASH = 1.4f;
constexpr float PETTING_TIME = 1.6f;
// Laughing and petting rock the look about its forward axis.
constexpr double ROCK_PERIOD_MS = 80.0;
// Radians at the peak of the sine. With the 80 ms divisor a full swing takes about 2π * 80 = 503
// ms.
constexpr float ROCK_ANGLE = 0.06f;
constexpr float TURN_RATE = 6.0f;
// Below this speed the heading is left alone. A standing vendor has a zero walk, and atan2 of
// zeros would give a yaw unrelated to where it was looking.
constexpr float TURN_MIN_SPEED = 0.1f;

std::shared_ptr<engine::StandardMaterial3D> plain(const char* hex) {
    return std::make_shared<engine::StandardMaterial3D>(Color::hex(hex));
}

// Height is ignored, so a pet on a table is as near as one on the ground below it: (3, 5, 4) is 5
// m from the origin.
float flat_distance(vec3 a, vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

}  // namespace

Vendor::Vendor() : engine::CharacterBody3D("StallVendor") {}

Vendor::~Vendor() = default;

void Vendor::setup(vec3 at_home) {
    home = at_home;
    set_name("StallVendor");
    add_to_group("reactable");
    set_collision_layer(layers::CHARACTERS);
    // PROPS is in the mask, so the sausage in hand needs the collision exception that _restock
    // adds.
    set_collision_mask(layers::WORLD | layers::PROPS | layers::PETS);
    auto* shape = make_child<engine::CollisionShape3D>(
        std::make_shared<engine::CapsuleShape3D>(RADIUS, HEIGHT), "Shape");
    // The capsule is centred on its node, so it is raised by half its height, 0.8 m, to put the
    // feet at the vendor's origin.
    shape->set_position({0, HEIGHT * 0.5f, 0});

    // The look: body, head, hair, apron and the hand that holds the sausage.
    auto* look = make_child<engine::Node3D>("Visual");
    auto part = [look](const char* name, std::shared_ptr<engine::PrimitiveMesh> mesh,
                       const char* hex, vec3 at) {
        mesh->set_material(plain(hex));
        auto* m = look->make_child<engine::MeshInstance3D>(name);
        m->set_mesh(std::move(mesh));
        m->set_position(at);
    };
    part("Body", std::make_shared<engine::CapsuleMesh>(0.3f, 1.1f), "#e0607e", {0, 0.95f, 0});
    part("Head", std::make_shared<engine::SphereMesh>(0.2f, 0.4f), "#c99a72", {0, 1.6f, 0});
    part("Hair", std::make_shared<engine::SphereMesh>(0.21f, 0.3f), "#3a2a1a", {0, 1.72f, 0.05f});
    part("Apron", std::make_shared<engine::BoxMesh>(vec3(0.4f, 0.5f, 0.04f)), "#ffffff",
         {0, 1.05f, -0.28f});
    // A child of the look, so the sausage sways along when laughing or petting rocks it.
    auto* marker = look->make_child<engine::Node3D>("Hand");
    marker->set_position(HAND_AT);
    visual = look;
    hand = marker;

    auto* b = make_child<engine::Label3D>("Bubble");
    b->set_position({0, BUBBLE_UP, 0});
    b->set_font_size(44);
    b->set_outline_size(10);
    b->set_pixel_size(0.006f);
    b->set_billboard(true);
    b->set_no_depth_test(true);
    b->hide();
    bubble = b;
}

// The spawn needs a parent to put the sausage under. Entering the tree again while still holding
// one adds no second, since _restock returns early.
void Vendor::enter_tree() {
    engine::CharacterBody3D::enter_tree();
    _restock();
}

// ---- the sausage ----

bool Vendor::holds_sausage() const {
    // False when the sausage was never set, has been freed, or has been given another holder; in
    // the last case the ref still points at it.
    const Prop* s = sausage.get();
    return s && s->held_by.get() == this;
}

void Vendor::_restock() {
    if (holds_sausage() || !parent()) return;
    const vec3 at = hand ? hand->global_position() : global_position();
    Prop* made = Prop::spawn(*parent(), "sausage", at);
    // A failed spawn leaves had_sausage_ false and the restock timer at zero, so physics_process
    // tries again on the next idle frame.
    if (!made) return;
    // Frozen, it stays under the control of keep_sausage_in_hand, which places it anew each frame;
    // release undoes this.
    made->set_frozen(true);
    made->held_by = this;
    add_collision_exception_with(made);
    sausage = made;
    had_sausage_ = true;
    keep_sausage_in_hand();
}

// Clears the ref, so a caller that still needs the sausage must take its pointer first, as on_bark
// and offer_item do. Collision exceptions are left to the caller.
void Vendor::lose_sausage() {
    sausage.reset();
    had_sausage_ = false;
    _restock_t = RESTOCK_TIME;
}

void Vendor::release(Prop& prop, vec3 v) {
    prop.set_frozen(false);
    prop.held_by.reset();
    prop.set_linear_velocity(v);
    // It flies clear of the vendor before they collide again; the delay dies with the vendor.
    engine::Ref<Prop> ref(&prop);
    // The callback holds a ref rather than a pointer because the sausage may be freed during the
    // half second. Outside a tree there is no timer to wait on, so the exception ends at once.
    if (engine::SceneTree* t = tree())
        t->create_timer(RELEASE_GRACE, false, true)->timeout.connect(this, [this, ref] {
            if (Prop* p = ref.get()) remove_collision_exception_with(p);
        });
    else
        remove_collision_exception_with(&prop);
}

void Vendor::keep_sausage_in_hand() {
    Prop* s = sausage.get();
    engine::Node3D* marker = hand.get();
    if (!s || !marker) return;
    // Orthonormalizing drops any scale, so the sausage takes over the look's rotation alone; the
    // extra quarter turn about x then tips it over.
    const glm::mat3 look = visual ? visual->global_transform().orthonormalized().basis
                                  : global_transform().orthonormalized().basis;
    s->set_global_transform(
        {look * engine::basis::from_euler({em::PI * 0.5f, 0.0f, 0.0f}), marker->global_position()});
}

// ---- talking ----

void Vendor::say(const std::string& text, float seconds) {
    engine::Label3D* b = bubble.get();
    if (!b) return;
    b->set_text(text);
    b->show();
    // A newer text overwrites the remaining time, so the earlier one cannot hide it too soon.
    bubble_left_ = seconds;
}

std::string Vendor::_pet_name(const engine::Node* pet) const {
    std::string word;
    // A null or non-pet node fails the cast and leaves the word empty, which becomes "friend".
    // Translation comes before lowercasing, so the lookup sees the original key.
    if (auto* p = dynamic_cast<const PetPawn*>(pet)) word = ej::text(p->species(), "display_name");
    return engine::utf8::lower(tr(word.empty() ? "friend" : word));
}

// ---- every physics frame ----

void Vendor::physics_process(double dt_d) {
    const float dt = float(dt_d);
    // 1. Timers.
    _t = std::max(_t - dt, 0.0f);
    _pet_cooldown = std::max(_pet_cooldown - dt, 0.0f);
    if (bubble_left_ > 0.0f) {
        bubble_left_ -= dt;
        if (bubble_left_ <= 0.0f && bubble) bubble->hide();
    }
    // 2. The sausage stays in hand; one that is gone or taken is lost.
    if (holds_sausage()) {
        keep_sausage_in_hand();
    } else if (had_sausage_) {
        // Reached when something else took or freed the sausage. One that still exists must lose
        // its exception here, before lose_sausage drops the ref to it.
        if (Prop* s = sausage.get()) remove_collision_exception_with(s);
        lose_sausage();
    }
    // 3. A new one a while later, once it is idle again.
    if (!had_sausage_) {
        _restock_t = std::max(_restock_t - dt, 0.0f);
        // The countdown runs in every state but the spawn waits for idle: if it reaches zero
        // during a chase, the new sausage comes after the laugh that follows.
        if (_restock_t <= 0.0f && state == "idle") {
            _restock();
            say(tr("Fresh sausages!"));
        }
    }
    // 4-5. The state's walk, gravity, the turn and the slide.
    const vec3 walk = walk_velocity();
    // Only x and z are replaced. y carries over between frames, so a bark's hop and the fall after
    // it play out.
    velocity.x = walk.x;
    velocity.z = walk.z;
    if (!is_on_floor()) {
        engine::PhysicsWorld* world = engine::PhysicsWorld::of(this);
        velocity.y -=
            (world ? glm::length(world->gravity()) : engine::PhysicsWorld::DEFAULT_GRAVITY) * dt;
    }
    turn_toward(walk, dt);
    move_and_slide();
}

// Advances the state as well as returning the walk, so it must run once per physics frame, after
// _t has been counted down.
vec3 Vendor::walk_velocity() {
    const vec3 at = global_position();
    auto toward = [&](vec3 target, float speed) {
        vec3 d = target - at;
        d.y = 0.0f;
        return em::safe_normalize(d) * speed;
    };
    if (state == "idle") {
        if (flat_distance(at, home) > HOME_REACH) return toward(home, HOME_SPEED);
    } else if (state == "startled") {
        if (_t <= 0.0f) {
            // A target is left over when a bark interrupts the laugh after a gift: a bite sets
            // _target, a bark 1 s later startles for 0.7 s, then the 2.5 s chase begins. With no
            // target it goes back to idle.
            state = _target ? "chase" : "idle";
            _t = CHASE_TIME;
        }
    } else if (state == "chase") {
        vec3 walk(0.0f);
        if (engine::Node3D* target = _target.get();
            target && flat_distance(at, target->global_position()) > CHASE_REACH)
            walk = toward(target->global_position(), CHASE_SPEED);
        // Time ends the chase, not catching the pet; within CHASE_REACH the vendor just stands.
        // _target is kept for the name here and cleared when the laugh ends.
        if (_t <= 0.0f) {
            state = "laugh";
            _t = LAUGH_AFTER_CHASE;
            say(trf("Ha ha! Enjoy it, %s!", {_pet_name(_target.get())}));
        }
        return walk;
    } else if (state == "laugh" || state == "petting") {
        engine::Node3D* look = visual.get();
        vec3 rot = look ? look->rotation() : vec3(0.0f);
        if (_t <= 0.0f) {
            state = "idle";
            _target.reset();
            // Sets the look upright again, since the sine may stop at any angle.
            rot.z = 0.0f;
        } else {
            rot.z = float(std::sin(double(engine::os::ticks_msec()) / ROCK_PERIOD_MS)) * ROCK_ANGLE;
        }
        if (look) look->set_rotation(rot);
    }
    return vec3(0.0f);
}

void Vendor::turn_toward(vec3 walk, float dt) {
    if (glm::length(glm::vec2(walk.x, walk.z)) <= TURN_MIN_SPEED) return;
    vec3 rot = rotation();
    // With -z as the front, walking along +x gives a yaw of -90 degrees. At 60 frames a second
    // each step closes a tenth of the gap; the cap at 1 stops a frame longer than 1/6 s from
    // overshooting.
    rot.y = em::lerp_angle(rot.y, std::atan2(-walk.x, -walk.z), std::min(dt * TURN_RATE, 1.0f));
    set_rotation(rot);
}

// ---- the pets' verbs ----

void Vendor::on_bark(float strength, vec3 origin, engine::Node*) {
    // 1. Not heard, or still startled.
    if (strength < WEAK_BARK && glm::length(origin - global_position()) > WEAK_BARK_RANGE) return;
    // Any other state is interrupted, but a second bark cannot restart the timer or stack another
    // hop.
    if (state == "startled") return;
    // 2. A hop and a yelp.
    state = "startled";
    _t = STARTLE_TIME;
    // Only from the floor, so no hop starts in mid-air. A strength of 0.5 gives 3 + 2 * 0.5 = 4
    // m/s upward.
    if (is_on_floor()) velocity.y = HOP_SPEED + HOP_PER_STRENGTH * strength;
    say(tr(strength < BIG_BARK ? "Oh my!" : "Whoopsie! My sausages!"), 1.0f);
    if (Game* game = Game::get()) game->play_sfx("yelp", global_position(), 1.2f);
    // 3. The sausage flies out of its hand, forward and up.
    if (!holds_sausage()) return;
    Prop* dropped = sausage.get();
    lose_sausage();
    const vec3 ahead = em::safe_normalize(-global_transform().basis[2]);
    release(*dropped, ahead * DROP_AHEAD + vec3(0, DROP_UP, 0));
    last_dropped = dropped;
    if (Game* game = Game::get()) game->emit_event("vendor_dropped");
}

engine::RigidBody3D* Vendor::offer_item(PetPawn& pet) {
    if (!holds_sausage()) return nullptr;
    Prop* given = sausage.get();
    lose_sausage();
    release(*given);
    // Replaces whatever state was running, even a chase. Setting _target lets a bark during this
    // laugh turn into a chase after the same pet.
    state = "laugh";
    _t = LAUGH_AFTER_GIFT;
    _target = &pet;
    say(tr("Oh! You want one? Okay, just one!"), LAUGH_AFTER_GIFT);
    const vec3 at = global_position();
    if (Game* game = Game::get()) game->play_sfx("boing", at, 1.3f);
    if (engine::Node* fx_parent = parent())
        Fx::burst(*fx_parent, at + vec3(0, 1.4f, 0), {Color::hex("#ffd166"), Color::hex("#ff8fb8")},
                  12, 2.5f, 0.08f, 1.0f);
    return given;
}

std::string Vendor::offer_hint() { return holds_sausage() ? tr("[LMB / X] grab a sausage!") : ""; }

void Vendor::on_wag(PetPawn&) {
    if (state != "idle") return;
    state = "petting";
    _t = PETTING_TIME;
    say(tr("Aww, hello sweetie!"));
    if (engine::Node* fx_parent = parent())
        Fx::burst(*fx_parent, global_position() + vec3(0, 1.2f, 0),
                  {Color::hex("#ff69b4"), Color::hex("#ffb6c1")}, 12, 2.5f, 0.08f, 1.0f);
    // The greeting and hearts come with each wag that finds it idle; the cooldown holds back just
    // the bone and the event. Petting lasts 1.6 s against 8 s, so several greetings can pass
    // between two bones.
    if (_pet_cooldown > 0.0f) return;
    _pet_cooldown = PET_COOLDOWN;
    if (Game* game = Game::get()) {
        game->add_bones(1);
        game->emit_event("petted");
    }
}

void Vendor::on_splashed(PetPawn&) {
    // A chase, startle or petting goes on undisturbed; the text below shows in any state.
    if (state == "idle") {
        state = "laugh";
        _t = LAUGH_AFTER_SPLASH;
    }
    say(tr("Splashy! Ha ha!"), LAUGH_AFTER_SPLASH);
}

}  // namespace grivvy
