/*
 * Builds the gardener, keeps his held props in place and turns the pets' verbs into short moods. A
 * physics frame runs down the timers, places the sausage and hat, asks state_move for a flat
 * velocity and hands it to move, which adds gravity, turning and the slide. The verb handlers do
 * not move him directly: they set state, timer, target and upward speed, and the next frame acts
 * on them. Moods end by timer: a startle leads to "chase" while a target is set and otherwise to
 * "walk", a chase leads to "laugh", and "laugh" and "petting" lead to "walk".
 */
#include "game/world/gardener.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/core/scene_tree.h"
#include "engine/os/random.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/shape.h"
#include "engine/scene/mesh_instance3d.h"
#include "game/core/collision_layers.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/actor_kit.h"
#include "game/world/fx.h"
#include "game/world/prop.h"
#include "game/world/speech_bubble.h"

namespace grivvy {

namespace em = engine::math;
using glm::vec3;

namespace {

constexpr float BODY_RADIUS = 0.3f, BODY_HEIGHT = 1.7f;
constexpr vec3 HAND_AT{0.38f, 1.0f, -0.2f};
// Just above the head sphere, whose top is at 1.68 + 0.2 = 1.88 m.
constexpr vec3 HEAD_TOP_AT{0.0f, 1.9f, 0.0f};
constexpr float BUBBLE_HEIGHT = 2.35f;
constexpr float HAT_SPAWN_ABOVE = 2.0f;
// Moods and their timers (s).
constexpr float STARTLE_TIME = 0.7f, STARTLE_CHASE_TIME = 2.5f;
constexpr float OFFER_CHASE_TIME = 3.0f, LAUGH_TIME = 1.6f, PETTING_TIME = 1.6f;
constexpr float SPLASH_LAUGH_TIME = 1.4f;
// A startle: the hop, and how strong it must be to cost the sausage and the hat.
constexpr float HOP_SPEED = 3.5f, HOP_PER_STRENGTH = 2.0f, SPLASH_HOP = 3.0f;
// Both limits are exclusive: a pounce (0.8) costs the sausage but not the hat, a bump (0.5) costs
// neither.
constexpr float DROP_SAUSAGE_ABOVE = 0.55f, LOSE_HAT_ABOVE = 0.9f;
constexpr float SAUSAGE_THROW_AHEAD = 2.0f, SAUSAGE_THROW_UP = 4.0f;
constexpr float HAT_FLY_UP = 6.0f, HAT_FLY_SIDE = 2.0f;
constexpr float RELEASE_SPIN = 5.0f;  // rad/s at most per axis
// Barks: a weak one from far off is not heard.
constexpr float BARK_WEAK = 0.3f, BARK_NEAR = 3.0f, BARK_LOUD = 0.9f;
constexpr float BUMP_SPEED = 8.0f;  // m/s of flat speed that startles
// Moving: turning, bobbing and rocking.
constexpr float TURN_RATE = 6.0f, MOVING = 0.1f;
// Divides the time inside a sine, so it is not the full cycle: the bob uses the absolute value and
// repeats every pi x 150, about 471 ms.
constexpr float BOB_PERIOD_MS = 150.0f, BOB_HEIGHT = 0.05f;
// Used the same way but with the sign kept, so one rock to both sides takes 2 pi x 80, about 503
// ms.
constexpr float ROCK_PERIOD_MS = 80.0f, ROCK_ANGLE = 0.06f;

engine::os::Random& rng() { return engine::os::global_random(); }
float spin() { return float(rng().randf_range(-RELEASE_SPIN, RELEASE_SPIN)); }

vec3 flat(vec3 v) { return {v.x, 0.0f, v.z}; }

}  // namespace

Gardener::Gardener() : engine::CharacterBody3D("Gardener") {}

Gardener::~Gardener() = default;

// ---- set-up ----

void Gardener::setup(const std::vector<vec3>& points) {
    waypoints = points;
    set_name("Gardener");
    add_to_group("reactable");
    set_collision_layer(layers::CHARACTERS);
    // Props are in the mask, which is why hold() needs a collision exception for what he carries.
    set_collision_mask(layers::WORLD | layers::PROPS | layers::PETS);
    auto* shape = make_child<engine::CollisionShape3D>(
        std::make_shared<engine::CapsuleShape3D>(BODY_RADIUS, BODY_HEIGHT), "Shape");
    // Raised by half its height so that the body's origin is at his feet.
    shape->set_position({0.0f, BODY_HEIGHT * 0.5f, 0.0f});
    build_look();
    // A child of the body, not of the visual, so the text does not bob or rock with him.
    auto* b = make_child<SpeechBubble>("Bubble");
    b->set_position({0.0f, BUBBLE_HEIGHT, 0.0f});
    bubble = b;
}

void Gardener::build_look() {
    namespace kit = actor_kit;
    auto* v = make_child<engine::Node3D>("Visual");
    kit::capsule(*v, 0.3f, 0.9f, {0.0f, 1.05f, 0.0f}, "#4f9a4a");
    kit::box(*v, {0.16f, 0.7f, 0.18f}, {-0.12f, 0.35f, 0.0f}, "#3b5f8f");
    kit::box(*v, {0.16f, 0.7f, 0.18f}, {0.12f, 0.35f, 0.0f}, "#3b5f8f");
    kit::sphere(*v, 0.2f, {0.0f, 1.68f, 0.0f}, "#f0c8a0");
    kit::box(*v, {0.18f, 0.04f, 0.02f}, {0.0f, 1.72f, -0.19f}, "#3a2a1a");
    // Both markers hang under the visual, so whatever is placed on them follows its bobbing and
    // rocking.
    auto* h = v->make_child<engine::Node3D>("Hand");
    h->set_position(HAND_AT);
    auto* top = v->make_child<engine::Node3D>("HeadTop");
    top->set_position(HEAD_TOP_AT);
    visual = v;
    hand = h;
    head_top = top;
}

void Gardener::enter_tree() {
    engine::CharacterBody3D::enter_tree();
    // Turning starts from the rotation he was placed with; move() overwrites the body's rotation
    // from this value.
    yaw_ = rotation().y;
    stuck_from_ = global_position();
    engine::Node* world = parent();
    if (!world) return;
    // Props he still refers to are kept when he enters a tree again. They are spawned under his
    // parent, not under him, so letting go needs no reparenting.
    if (!sausage) _give_sausage();
    if (!hat) {
        Prop* h = Prop::spawn(*world, "hat", global_position() + vec3(0, HAT_SPAWN_ABOVE, 0));
        hold(*h);
        hat = h;
    }
}

void Gardener::_give_sausage() {
    engine::Node* world = parent();
    if (!world) return;
    const vec3 at = hand ? hand->global_position() : global_position();
    Prop* s = Prop::spawn(*world, "sausage", at);
    hold(*s);
    sausage = s;
}

// ---- holding and letting go ----

bool Gardener::holds(const engine::Ref<Prop>& prop) const {
    // The reference alone is not enough: a prop may be waiting for deletion, or another holder may
    // have taken it over without telling him.
    return prop && !prop->is_queued_for_deletion() && prop->held_by.get() == this;
}

void Gardener::hold(Prop& prop) {
    // Frozen, the prop is left to keep_held, which writes its transform every physics frame.
    prop.set_frozen(true);
    prop.held_by = this;
    add_collision_exception_with(&prop);
}

void Gardener::release(Prop& prop, vec3 velocity) {
    // Clears only his own claim, never that of another holder.
    if (prop.held_by.get() == this) prop.held_by.reset();
    prop.set_frozen(false);
    prop.set_linear_velocity(velocity);
    const float sx = spin(), sy = spin(), sz = spin();
    prop.set_angular_velocity({sx, sy, sz});
    // He walks into it again a little later: the delay goes with the prop, and does nothing
    // when he is gone by then.
    engine::Ref<Gardener> self(this);
    // Both ends are captured as references and tested when the delay fires, since either may be
    // gone by then. Until then the exception stays, so a prop leaving his hand does not collide
    // with him at once.
    engine::Ref<Prop> let_go(&prop);
    actor_kit::after(prop, REGRAB_DELAY, [self, let_go] {
        if (self && let_go) self->remove_collision_exception_with(let_go.get());
    });
}

void Gardener::lose_sausage() {
    // Only forgets the prop and starts the wait; it does not unfreeze it. Callers that still have
    // to release it must fetch the pointer before calling this.
    sausage.reset();
    respawn = SAUSAGE_RESPAWN;
}

void Gardener::keep_held(float dt) {
    engine::Node3D* v = visual.get();
    // The sausage stays in his hand, turned like him and lying across it.
    if (holds(sausage)) {
        // The quarter turn about x is applied first, in his own space, and his world rotation
        // after it, so the prop's up axis ends up along his front-back line.
        if (v && hand) {
            glm::mat3 b =
                v->global_transform().basis * engine::basis::from_euler({em::PI * 0.5f, 0, 0});
            sausage->set_global_transform({b, hand->global_position()});
        }
    } else if (sausage) {
        lose_sausage();  // gone, or someone else holds it now
    }
    // A new one from the grill, only while he is walking.
    if (!sausage) {
        // Runs on below zero in other moods, so a wait that ends during a chase is made good on
        // the first walking frame.
        respawn -= dt;
        if (respawn <= 0.0f && state == "walk") {
            _give_sausage();
            say(tr("Back from the grill!"));
        }
    }
    // A lost hat has no countdown like the sausage's: a new one comes only from enter_tree.
    if (holds(hat) && v && head_top)
        hat->set_global_transform({v->global_transform().basis, head_top->global_position()});
}

// ---- every physics frame ----

void Gardener::physics_process(double dt_d) {
    const float dt = float(dt_d);
    // Timers.
    timer -= dt;
    // Stops at zero, while the mood timer may run below it; the moods only test that for zero or
    // less.
    pet_cooldown = std::max(pet_cooldown - dt, 0.0f);
    // The sausage and the hat.
    keep_held(dt);
    // The state decides the move.
    const vec3 move_to = state_move();
    move(move_to, dt);
}

vec3 Gardener::state_move() {
    const vec3 at = flat(global_position());
    if (state == "walk") {
        if (waypoints.empty()) return vec3(0.0f);
        // The list and the index are public, so the index is brought back into range before use.
        waypoint = std::clamp(waypoint, 0, int(waypoints.size()) - 1);
        vec3 to = flat(waypoints[size_t(waypoint)]) - at;
        // The next point is aimed at in the same frame, so he does not pause at a corner.
        if (glm::length(to) < WAYPOINT_NEAR) {
            waypoint = (waypoint + 1) % int(waypoints.size());
            to = flat(waypoints[size_t(waypoint)]) - at;
        }
        return em::safe_normalize(to) * WALK_SPEED;
    }
    if (state == "startled") {
        if (timer <= 0.0f) {
            // A startle does not clear the target, so one during a chase, or during the laugh
            // after it, resumes the chase with a fresh 2.5 s.
            state = target ? "chase" : "walk";
            timer = STARTLE_CHASE_TIME;
        }
        return vec3(0.0f);
    }
    if (state == "chase") {
        vec3 move(0.0f);
        // With the target gone he stands still until the timer ends the chase.
        if (engine::Node3D* t = target.get()) {
            const vec3 to = flat(t->global_position()) - at;
            if (glm::length(to) > CHASE_NEAR) move = em::safe_normalize(to) * CHASE_SPEED;
        }
        if (timer <= 0.0f) {
            state = "laugh";
            timer = LAUGH_TIME;
            say(trf("Ha ha! You're too fast, %s!", {_pet_name(target.get())}));
        }
        return move;
    }
    // "laugh" and "petting": rocking on the spot.
    engine::Node3D* v = visual.get();
    // Ending the mood before the roll is worked out sets him upright in this same pass; he starts
    // walking on the next frame.
    if (timer <= 0.0f) {
        state = "walk";
        target.reset();
    }
    if (v) {
        const float ms = float(tree() ? tree()->physics_time() * 1000.0 : 0.0);
        const vec3 r = v->rotation();
        const float roll = state == "walk" ? 0.0f : std::sin(ms / ROCK_PERIOD_MS) * ROCK_ANGLE;
        v->set_rotation({r.x, r.y, roll});
    }
    return vec3(0.0f);
}

void Gardener::move(vec3 flat_move, float dt) {
    // Only the flat part is replaced; the vertical speed carries over between frames, so hops and
    // falls continue.
    velocity.x = flat_move.x;
    velocity.z = flat_move.z;
    if (!is_on_floor()) {
        const engine::PhysicsWorld* world = engine::PhysicsWorld::of(this);
        velocity += (world ? world->gravity() : vec3(0, -9.8f, 0)) * dt;
    } else if (velocity.y < 0.0f) {
        // Only downward speed is cancelled: a hop set by a verb while he stands on the floor is
        // positive and must survive to the slide below.
        velocity.y = 0.0f;
    }
    const float speed = glm::length(flat_move);
    engine::Node3D* v = visual.get();
    if (speed > MOVING) {
        // His front is -z, hence the negated parts: moving along -z gives yaw 0, moving along +x
        // gives -pi/2. Below the MOVING speed he keeps his last facing.
        const float want = std::atan2(-flat_move.x, -flat_move.z);
        // Closes a share of the remaining angle, 0.1 per frame at 60 frames per second; the cap at
        // 1 prevents overshoot on a long frame.
        yaw_ = em::lerp_angle(yaw_, want, std::min(1.0f, TURN_RATE * dt));
        set_rotation({0.0f, yaw_, 0.0f});
        if (v) {
            const float ms = float(tree() ? tree()->physics_time() * 1000.0 : 0.0);
            vec3 p = v->position();
            v->set_position({p.x, std::abs(std::sin(ms / BOB_PERIOD_MS)) * BOB_HEIGHT, p.z});
        }
    } else if (v) {
        vec3 p = v->position();
        v->set_position({p.x, 0.0f, p.z});
    }
    move_and_slide();
    watch_stuck(flat_move, dt);
}

void Gardener::watch_stuck(vec3 flat_move, float dt) {
    const vec3 at = global_position();
    // The anchor moves along whenever he stands on purpose or gets 0.3 m away from it. Walking
    // freely at 1.4 m/s he does so about every 0.2 s, so the 3 s are reached only when he is
    // blocked.
    if (glm::length(flat_move) <= MOVING || em::flat_distance(at, stuck_from_) > STUCK_DISTANCE) {
        stuck_from_ = at;
        stuck_time_ = 0.0f;
        return;
    }
    stuck_time_ += dt;
    if (stuck_time_ < STUCK_TIME) return;
    // Something stands in his way for good: on to the next point of the loop, with a hop.
    if (!waypoints.empty()) waypoint = (waypoint + 1) % int(waypoints.size());
    // Takes effect in the next frame's move, as this one has already slid.
    if (is_on_floor()) velocity.y = HOP_SPEED;
    stuck_from_ = at;
    stuck_time_ = 0.0f;
}

// Taken from the body, which move() turns by yaw alone, so the visual's rocking has no influence.
vec3 Gardener::forward() const { return em::safe_normalize(flat(-global_transform().basis[2])); }

// ---- speaking ----

void Gardener::say(const std::string& text, float seconds) {
    if (SpeechBubble* b = bubble.get()) b->say(text, seconds);
}

std::string Gardener::_pet_name(const engine::Node* pet) const { return actor_kit::pet_word(pet); }

// ---- the pets' verbs ----

void Gardener::startle(const std::string& text, float strength) {
    // A startle cannot be restarted or stacked, so a burst of barks costs one hop and one yelp.
    if (state == "startled") return;
    state = "startled";
    timer = STARTLE_TIME;
    // A pounce of 0.8 gives 3.5 + 0.8 x 2 = 5.1 m/s.
    if (is_on_floor()) velocity.y = HOP_SPEED + strength * HOP_PER_STRENGTH;
    say(text, 1.0f);
    if (Game* game = Game::get()) game->play_sfx("yelp", global_position());
    // A strong one: the sausage flies from his hand, forward and up.
    if (strength > DROP_SAUSAGE_ABOVE && holds(sausage)) {
        // Fetched first, because lose_sausage empties the reference.
        Prop* s = sausage.get();
        lose_sausage();
        release(*s, forward() * SAUSAGE_THROW_AHEAD + vec3(0, SAUSAGE_THROW_UP, 0));
    }
    // A very strong one: the hat too.
    if (strength > LOSE_HAT_ABOVE && holds(hat)) {
        Prop* h = hat.get();
        hat.reset();
        const float sx = float(rng().randf_range(-HAT_FLY_SIDE, HAT_FLY_SIDE));
        const float sz = float(rng().randf_range(-HAT_FLY_SIDE, HAT_FLY_SIDE));
        release(*h, {sx, HAT_FLY_UP, sz});
        say(tr("My hat!"), 1.2f);
    }
}

void Gardener::on_bark(float strength, vec3 origin, engine::Node*) {
    // Ignored only when both weak and far: strength 0.2 startles him from 2 m but not from 4 m.
    if (strength < BARK_WEAK && glm::length(origin - global_position()) >= BARK_NEAR) return;
    // At exactly 0.9 he shouts the loud line yet keeps his hat, since losing it needs more than
    // 0.9.
    startle(tr(strength < BARK_LOUD ? "Eep!" : "WAAH!"), strength);
}

void Gardener::on_pounce(engine::Node*) { startle(tr("Whoa there!"), 0.8f); }

void Gardener::on_bumped(PetPawn&, vec3 v) {
    // Only flat speed counts, so a pet dropping onto him from above does not startle him by its
    // fall.
    if (state == "walk" && glm::length(flat(v)) > BUMP_SPEED) startle(tr("Whoa!"), 0.5f);
}

void Gardener::on_wag(PetPawn& pet) {
    if (state != "walk") return;
    state = "petting";
    timer = PETTING_TIME;
    say(trf("Who's a good %s?", {_pet_name(&pet)}));
    if (engine::Node* world = parent())
        Fx::burst(*world, global_position() + vec3(0, 1.2f, 0),
                  {engine::Color::hex("#ff69b4"), engine::Color::hex("#ffb6c1")}, 12, 2.5f, 0.08f,
                  1.0f);
    // The petting, line and burst come with each accepted wag; the bone and the event at most once
    // per 8 s.
    if (pet_cooldown > 0.0f) return;
    pet_cooldown = PET_COOLDOWN;
    if (Game* game = Game::get()) {
        game->add_bones(1);
        game->emit_event("petted");
    }
}

void Gardener::on_splashed(PetPawn&) {
    // Other moods keep their state and timer, so a splash does not cut a chase short; the line,
    // hop, sound and event follow regardless.
    if (state == "walk") {
        state = "laugh";
        timer = SPLASH_LAUGH_TIME;
    }
    say(tr("Hey! I'm soaked! Ha ha!"), 1.4f);
    if (is_on_floor()) velocity.y = SPLASH_HOP;
    Game* game = Game::get();
    if (!game) return;
    game->play_sfx("yelp", global_position(), 1.2f);
    game->emit_event("splashed_gardener");
}

engine::RigidBody3D* Gardener::offer_item(PetPawn& pet) {
    if (!holds(sausage)) return nullptr;
    Prop* s = sausage.get();
    lose_sausage();
    // Let go without any push, so the caller receives an unfrozen prop that he no longer claims.
    release(*s, vec3(0.0f));
    // Replaces whatever mood he was in, even a startle.
    state = "chase";
    timer = OFFER_CHASE_TIME;
    target = &pet;
    say(tr("Oh! You want it? Okay, it's yours!"), 1.5f);
    if (Game* game = Game::get()) game->play_sfx("yelp", global_position(), 0.8f);
    return s;
}

std::string Gardener::offer_hint() {
    return holds(sausage) ? tr("[LMB / X] grab the sausage!") : std::string();
}

}  // namespace grivvy
