/*
 * Runs a bird as a small state machine that steals props from the ground and carries them to its
 * nest. setup fixes the nest's place and the cooldowns, and build_nest must then run before
 * physics_process does anything. Each physics frame counts timers down, checks that the loot is
 * still the bird's, lets run_state move it one step, then places the loot under it. The state
 * string, goal, timer and theft_cooldown link the steps: perch, fly, swoop, carry and back to
 * perch, with flee or home as ways out. Barks arrive from outside through on_bark and can change
 * the state between frames.
 */
#include "game/world/magpie.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/core/scene_tree.h"
#include "engine/io/json.h"
#include "engine/os/random.h"
#include "engine/physics/bodies.h"
#include "engine/physics/shape.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "game/core/collision_layers.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/actor_kit.h"
#include "game/world/prop.h"

namespace grivvy {

namespace em = engine::math;
using glm::vec3;

namespace {

constexpr const char* BLACK = "#1d1f26";
constexpr const char* WHITE = "#f2f2f2";
constexpr const char* BEAK = "#e0b030";
constexpr const char* TWIG = "#8a6a3e";
// The nest: 0.85 m out from its tree, its box 0.12 m thick, the bird perched 0.15 m above.
constexpr float NEST_OUT = 0.85f, NEST_THICK = 0.12f, NEST_SIZE = 0.9f, PERCH_ABOVE = 0.15f;
// An item counts as loot within 0.8 m of the nest but is refused as a target within 1.5 m, so one
// that rolls off the edge is not stolen again at once.
constexpr float NEST_DROP_ABOVE = 0.55f, NEST_LOOT_RANGE = 0.8f, NEST_KEEP_OFF = 1.5f;
// Speeds (m/s) by state, and the wing beat (rad/s of the beat's phase).
constexpr float HOME_SPEED = 3.5f, FLY_SPEED = 3.0f, SWOOP_SPEED = 5.0f, CARRY_SPEED = 3.2f;
constexpr float FLEE_SPEED = 6.0f;
constexpr float FLAP_PERCH = 3.0f, FLAP_FLY = 14.0f, FLAP_SWOOP = 18.0f, FLAP_CARRY = 20.0f;
constexpr float FLAP_FLEE = 22.0f, WING_ROLL = 0.9f, WING_ROLL_PERCHED = 0.05f;
// Flying: arrival, turning, bobbing and the flat reach within which a minimum height ends.
constexpr float ARRIVED = 0.15f, TURN_RATE = 8.0f, TURN_MIN = 0.05f;
// BOB_PERIOD_MS divides the time inside a sine, so a full bob takes 2π times 300 ms, about 1.9 s.
constexpr float BOB_PERIOD_MS = 300.0f, BOB_HEIGHT = 0.4f, LOW_REACH = 1.2f;
// Loot: what a borrowable prop may be, where it rides, how it is dropped.
constexpr float LOOT_MAX_HEIGHT = 2.5f, LOOT_MAX_SPEED = 1.0f, SWOOP_ABOVE = 0.25f;
// SITE_RADIUS stands in for build sites that are not a DepositSite and so cannot give a radius
// themselves.
constexpr float CARRY_BELOW = 0.22f, SITE_MARGIN = 0.5f, SITE_RADIUS = 2.4f;
constexpr float FOIL_PUSH = 1.2f, FOIL_UP = 1.0f, DROP_SPIN = 2.0f;
// Timers (s) and chances.
constexpr float FIRST_PERCH = 3.0f, HOME_PERCH = 2.0f, LOOT_PERCH_MIN = 4.0f, LOOT_PERCH_MAX = 7.0f;
constexpr float SEARCH_AGAIN = 2.0f, HOME_CHANCE = 0.25f;
// Wander points and flight away.
constexpr float WANDER_X = 11.0f, WANDER_Z_MIN = -7.0f, WANDER_Z_MAX = 12.0f;
constexpr float WANDER_UP_MIN = -0.5f, WANDER_UP_MAX = 1.0f;
constexpr float FLEE_REACH = 6.0f, FLEE_ABOVE = 1.5f;
constexpr float FLEE_X = 12.0f, FLEE_Z_MIN = -8.0f, FLEE_Z_MAX = 13.0f;

engine::os::Random& rng() { return engine::os::global_random(); }
float rand_range(float lo, float hi) { return float(rng().randf_range(lo, hi)); }

bool borrowing_on() {
    // Without a Game the bird still borrows; raise and play below then do nothing.
    Game* game = Game::get();
    return !game || game->borrowers_enabled;
}

void raise(const std::string& name, const Json& data) {
    if (Game* game = Game::get()) game->emit_event(name, data);
}

void play(const char* sound, vec3 at, float pitch, float volume_db = 0.0f) {
    if (Game* game = Game::get()) game->play_sfx(sound, at, pitch, volume_db);
}

}  // namespace

Magpie::Magpie() : engine::Node3D("Magpie") {}

Magpie::~Magpie() = default;

// ---- set-up ----

void Magpie::setup(vec3 tree, vec3 toward, float cool_min, float cool_max) {
    set_name("Magpie");
    add_to_group("reactable");
    set_up_ = true;
    cooldown_min = std::max(cool_min, 0.0f);
    // A maximum below the minimum is lifted to it, so the random range cannot be reversed.
    cooldown_max = std::max(cool_max, cooldown_min);
    // The first theft comes after half a normal wait: limits of 20 and 40 give 10 to 20 seconds.
    theft_cooldown = rand_range(cooldown_min, cooldown_max) * 0.5f;
    vec3 side = toward - tree;
    side.y = 0.0f;
    // When toward lies straight above or below the tree there is no flat direction to normalise,
    // so the nest goes to the -z side. Otherwise, with the tree at the origin and toward at x 4, z
    // 3, the side is (0.8, 0, 0.6) and the nest sits at x 0.68, z 0.51.
    side = glm::length(side) > 0.0f ? glm::normalize(side) : vec3(0.0f, 0.0f, -1.0f);
    nest_pos = tree + side * NEST_OUT + vec3(0.0f, NEST_HEIGHT, 0.0f);
    // The label doubles as the sign that the look exists, so calling setup again adds no second
    // set of boxes.
    if (!label) build_look();
    goal = wander_point();
    // A bird already in the tree gets its nest now; one that is not gets it through enter_tree.
    if (is_inside_tree()) build_nest();
}

void Magpie::build_look() {
    namespace kit = actor_kit;
    kit::box(*this, {0.16f, 0.16f, 0.3f}, {0.0f, 0.0f, 0.0f}, BLACK);
    kit::box(*this, {0.12f, 0.08f, 0.2f}, {0.0f, -0.06f, 0.0f}, WHITE);
    kit::box(*this, {0.13f, 0.13f, 0.13f}, {0.0f, 0.08f, -0.17f}, BLACK);
    kit::box(*this, {0.04f, 0.04f, 0.09f}, {0.0f, 0.07f, -0.27f}, BEAK);
    kit::box(*this, {0.08f, 0.03f, 0.26f}, {0.0f, 0.02f, 0.26f}, BLACK);
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? 1.0f : -1.0f;
        auto* pivot = make_child<engine::Node3D>(i == 0 ? "WingRight" : "WingLeft");
        pivot->set_position({side * 0.08f, 0.04f, 0.0f});
        // The pivot sits at the body's side and the box is shifted by half its length, so the wing
        // hinges at its inner edge. The stored sign lets physics_process roll the two wings in
        // opposite directions.
        pivot->set_meta("side", side);
        kit::box(*pivot, {0.28f, 0.025f, 0.18f}, {side * 0.14f, 0.0f, 0.0f},
                 i == 0 ? WHITE : BLACK);
        wings[size_t(i)] = pivot;
    }
    auto* l = make_child<engine::Label3D>("Label");
    l->set_font_size(36);
    l->set_outline_size(8);
    l->set_pixel_size(0.006f);
    l->set_billboard(true);
    l->set_cast_shadow(false);
    l->set_position({0.0f, 0.5f, 0.0f});
    label = l;
}

void Magpie::enter_tree() {
    engine::Node3D::enter_tree();
    // Set up before it entered: its nest goes up at the end of this frame.
    if (!set_up_) return;
    engine::Ref<Magpie> self(this);
    // By the time the call runs the bird may have left the tree or been freed, hence both tests.
    tree()->call_deferred([self] {
        if (self && self->is_inside_tree()) self->build_nest();
    });
}

// The nest is a child of the bird's parent, so it stays put while the bird flies. It is built
// once: with a nest standing, or no parent, nothing happens. Building it also moves the bird onto
// its perch and restarts the state machine.
void Magpie::build_nest() {
    engine::Node* world = parent();
    if (nest || !world) return;
    auto* body = world->make_child<engine::StaticBody3D>("MagpieNest");
    body->set_collision_layer(layers::WORLD);
    body->make_child<engine::CollisionShape3D>(
        std::make_shared<engine::BoxShape3D>(vec3(NEST_SIZE, NEST_THICK, NEST_SIZE)));
    actor_kit::box(*body, {NEST_SIZE, NEST_THICK, NEST_SIZE}, vec3(0.0f), TWIG);
    actor_kit::box(*body, {0.1f, 0.08f, 0.9f}, {0.0f, 0.1f, 0.4f}, TWIG);
    actor_kit::box(*body, {0.1f, 0.08f, 0.9f}, {0.0f, 0.1f, -0.4f}, TWIG);
    actor_kit::box(*body, {0.9f, 0.08f, 0.1f}, {0.4f, 0.1f, 0.0f}, TWIG);
    actor_kit::box(*body, {0.9f, 0.08f, 0.1f}, {-0.4f, 0.1f, 0.0f}, TWIG);
    // The body is centred half a thickness lower so that nest_pos is the top of the floor, where
    // loot comes to rest.
    body->set_global_position(nest_pos - vec3(0.0f, NEST_THICK * 0.5f, 0.0f));
    nest = body;
    set_global_position(nest_pos + vec3(0.0f, PERCH_ABOVE, 0.0f));
    state = "perch";
    timer = FIRST_PERCH;
}

void Magpie::exit_tree() {
    // A bird that leaves lets go: nothing stays frozen in mid-air, held by nobody.
    if (Prop* p = carried.get()) {
        carried.reset();
        if (p->held_by.get() == this) p->held_by.reset();
        p->set_frozen(false);
    }
    // Covers loot dropped a moment ago too, whose delayed release may no longer find the bird.
    for (auto& [prop, pet] : exceptions_)
        if (prop && pet) pet->remove_collision_exception_with(prop.get());
    exceptions_.clear();
    engine::Node3D::exit_tree();
}

// ---- small helpers ----

double Magpie::seconds() const { return tree() ? tree()->physics_time() : 0.0; }

void Magpie::say(const std::string& text, float secs) {
    if (label) label->set_text(text);
    label_timer_ = secs;
}

vec3 Magpie::wander_point() const {
    return {rand_range(-WANDER_X, WANDER_X), FLY_HEIGHT + rand_range(WANDER_UP_MIN, WANDER_UP_MAX),
            rand_range(WANDER_Z_MIN, WANDER_Z_MAX)};
}

// Moves one step towards p and returns true once within ARRIVED, without moving in that frame.
// While p is more than LOW_REACH away on the flat, the aim is kept at min_height or above, so a
// carrying bird stays high and sinks only at the end.
bool Magpie::fly_to(vec3 p, float speed, float dt, bool bob, float min_height) {
    const vec3 at = global_position();
    vec3 g = p;
    if (em::flat_distance(p, at) > LOW_REACH) g.y = std::max(p.y, min_height);
    vec3 d = g - at;
    // The bob shifts the point aimed at, not the bird, so it also counts in the arrival distance.
    if (bob) d.y += float(std::sin(seconds() * 1000.0 / BOB_PERIOD_MS)) * BOB_HEIGHT;
    const float dist = glm::length(d);
    if (dist < ARRIVED) return true;
    // The step is capped at the remaining distance, so a long frame cannot overshoot.
    set_global_position(at + d / dist * std::min(speed * dt, dist));
    if (glm::length(glm::vec2(d.x, d.z)) > TURN_MIN) {
        const vec3 r = rotation();
        // The beak points along local -z, so flying towards -z gives yaw 0 and towards +x gives
        // -π/2. Nearly vertical moves skip the turn because their flat direction means little.
        const float want = std::atan2(-d.x, -d.z);
        set_rotation({r.x, em::lerp_angle(r.y, want, std::min(1.0f, dt * TURN_RATE)), r.z});
    }
    return false;
}

// ---- loot ----

bool Magpie::nest_has_loot() const {
    for (engine::Node* n : tree()->nodes_in_group("carryable"))
        if (auto* p = dynamic_cast<Prop*>(n);
            p && !p->held_by && glm::length(p->global_position() - nest_pos) <= NEST_LOOT_RANGE)
            return true;
    return false;
}

// Used both to choose a target and again in each swoop frame, so a prop that is picked up,
// guarded, moved fast or freed on the way ends the swoop. Null is accepted and refused as a
// target.
bool Magpie::borrowable(const Prop* prop) const {
    if (!prop || prop->is_queued_for_deletion() || !prop->is_inside_tree()) return false;
    if (std::find(SHINY.begin(), SHINY.end(), prop->item_id) == SHINY.end()) return false;
    if (prop->held_by || prop->frozen()) return false;
    const vec3 at = prop->global_position();
    if (at.y > LOOT_MAX_HEIGHT || glm::length(prop->linear_velocity()) > LOOT_MAX_SPEED)
        return false;
    if (glm::length(at - nest_pos) < NEST_KEEP_OFF) return false;
    for (PetPawn* pet : actor_kit::pets(*tree()))
        if (glm::length(pet->global_position() - at) <= GUARD_RANGE) return false;
    for (engine::Node* n : tree()->nodes_in_group("build_site")) {
        auto* site = dynamic_cast<engine::Node3D*>(n);
        if (!site) continue;
        auto* deposit = dynamic_cast<DepositSite*>(n);
        // Items brought to a build site are left alone: a deposit radius of 2.4 m keeps the bird
        // off within 2.9 m, measured flat.
        const float reach = (deposit ? deposit->deposit_radius() : SITE_RADIUS) + SITE_MARGIN;
        if (em::flat_distance(site->global_position(), at) <= reach) return false;
    }
    return true;
}

Prop* Magpie::pick_target() const {
    // One piece of loot in the nest is enough; the bird looks for more only after it has been
    // taken away.
    if (!tree() || nest_has_loot()) return nullptr;
    Prop* best = nullptr;
    float best_d = 0.0f;
    const vec3 at = global_position();
    for (engine::Node* n : tree()->nodes_in_group("carryable")) {
        auto* p = dynamic_cast<Prop*>(n);
        if (!borrowable(p)) continue;
        const float d = glm::length(p->global_position() - at);
        if (!best || d < best_d) {
            best = p;
            best_d = d;
        }
    }
    return best;
}

void Magpie::grab(Prop& prop) {
    carried = &prop;
    target.reset();
    // The id is kept apart from the prop because the events raised after drop still need it.
    last_item = prop.item_id;
    // Holding and freezing go together: held_by is how physics_process notices that someone else
    // took the loot, and the frozen prop is moved by hand each frame.
    prop.held_by = this;
    prop.set_frozen(true);
    for (PetPawn* pet : actor_kit::pets(*tree())) {
        pet->add_collision_exception_with(&prop);
        exceptions_.emplace_back(&prop, pet);
    }
    state = "carry";
    play("pop", prop.global_position(), 1.8f, -6.0f);
    raise("magpie_grab", Json{{"item", last_item}});
}

// Ends the pass-through for one prop and also clears pairs whose prop has been freed. Passing null
// therefore clears only those dead pairs and leaves living props alone.
void Magpie::let_pets_collide(Prop* prop) {
    std::erase_if(exceptions_, [&](auto& e) {
        if (e.first && e.first.get() != prop) return false;
        if (e.first && e.second) e.second->remove_collision_exception_with(prop);
        return true;
    });
}

int Magpie::exceptions_with(const PetPawn* pet, const Prop* prop) const {
    int n = 0;
    for (const auto& [p, who] : exceptions_) n += p && p.get() == prop && who.get() == pet;
    return n;
}

void Magpie::drop(vec3 push) {
    Prop* p = carried.get();
    carried.reset();
    if (!p) return;
    // If another holder has already taken the prop, its claim must stay.
    if (p->held_by.get() == this) p->held_by.reset();
    p->set_frozen(false);
    p->set_linear_velocity(push);
    const float s = glm::length(push);
    const float sx = rand_range(-DROP_SPIN, DROP_SPIN), sy = rand_range(-DROP_SPIN, DROP_SPIN),
                sz = rand_range(-DROP_SPIN, DROP_SPIN);
    // Spin scales with the push: a drop without push falls without spin, while a foiled one,
    // pushed at about 1.56 m/s, turns at up to about 3.1 rad/s on each axis.
    p->set_angular_velocity(vec3(sx, sy, sz) * s);
    // The pets pass through it a moment longer; the delay goes with the prop and does nothing
    // once the bird is gone.
    engine::Ref<Magpie> self(this);
    engine::Ref<Prop> let_go(p);
    actor_kit::after(*p, RELEASE_GRACE, [self, let_go] {
        if (self && let_go) self->let_pets_collide(let_go.get());
    });
}

void Magpie::squawk() {
    say(tr("SQUAWK!"), 1.4f);
    play("yelp", global_position(), 2.0f);
}

// Does not let go of loot, so callers that carry something must drop it first. The fresh cooldown
// makes a scared bird wait a full turn before it steals again.
void Magpie::flee() {
    state = "flee";
    target.reset();
    const vec3 at = global_position();
    goal = {std::clamp(at.x + rand_range(-FLEE_REACH, FLEE_REACH), -FLEE_X, FLEE_X),
            FLY_HEIGHT + FLEE_ABOVE,
            std::clamp(at.z + rand_range(-FLEE_REACH, FLEE_REACH), FLEE_Z_MIN, FLEE_Z_MAX)};
    theft_cooldown = rand_range(cooldown_min, cooldown_max);
}

void Magpie::foil(const std::string& how) {
    const float a = rand_range(0.0f, em::TAU);
    drop(vec3(std::cos(a), 0.0f, std::sin(a)) * FOIL_PUSH + vec3(0.0f, FOIL_UP, 0.0f));
    squawk();
    raise("magpie_foiled", Json{{"item", last_item}, {"how", how}});
    flee();
}

void Magpie::on_bark(float, vec3 origin, engine::Node*) {
    const bool near = glm::length(origin - global_position()) <= BARK_RANGE;
    if (state == "carry") {
        if (near) foil("barked");
    } else if (state == "swoop") {
        squawk();
        flee();
    } else if (state == "perch" && near) {
        say(tr("SQUAWK!"), 1.0f);
        play("yelp", global_position(), 2.2f, -4.0f);
        // A perched bird is only startled: it flies off without flee, so its theft cooldown keeps
        // running.
        state = "flee";
        goal = wander_point() + vec3(0.0f, 1.0f, 0.0f);
    }
}

// ---- every physics frame ----

void Magpie::physics_process(double dt_d) {
    if (!nest) return;  // not placed until its nest stands
    const float dt = float(dt_d);
    // Timers.
    timer -= dt;
    theft_cooldown -= dt;
    if (label_timer_ > 0.0f && (label_timer_ -= dt) <= 0.0f && label) label->set_text("");
    // Wings.
    const float beat = float(std::sin(seconds() * flap_speed)) * WING_ROLL *
                       (state == "perch" ? WING_ROLL_PERCHED : 1.0f);
    for (auto& wing : wings)
        if (engine::Node3D* w = wing.get()) {
            const Json* side = w->meta("side");
            w->set_rotation(
                {0.0f, 0.0f, float(side ? engine::json::as_num(*side, 1.0) : 1.0) * beat});
        }
    // The loot is gone, or someone else holds it now.
    if (carried && (carried->is_queued_for_deletion() || carried->held_by.get() != this)) {
        Prop* p = carried.get();
        carried.reset();
        let_pets_collide(p);
        if (state == "carry") {
            squawk();
            raise("magpie_foiled", Json{{"item", ""}, {"how", "snatched"}});
            flee();
        }
    } else if (!carried && state == "carry") {
        // Freed outright.
        let_pets_collide(nullptr);
        squawk();
        raise("magpie_foiled", Json{{"item", ""}, {"how", "snatched"}});
        flee();
    }
    // Borrowing switched off: drop it and go home.
    if (!borrowing_on()) {
        // Runs every frame while borrowing is off and does nothing with an empty beak. A fleeing
        // bird finishes its flight first and is sent home once it is back in fly.
        drop();
        if (state != "perch" && state != "flee") {
            goal = nest_pos + vec3(0.0f, PERCH_ABOVE, 0.0f);
            state = "home";
        }
    }
    run_state(dt);
    // The loot rides under it.
    if (Prop* p = carried.get())
        p->set_global_transform(
            {global_transform().basis, global_position() - vec3(0.0f, CARRY_BELOW, 0.0f)});
}

void Magpie::run_state(float dt) {
    if (state == "perch") {
        flap_speed = FLAP_PERCH;
        if (timer <= 0.0f && borrowing_on()) {
            state = "fly";
            goal = wander_point();
        }
    } else if (state == "home") {
        flap_speed = FLAP_FLY;
        if (fly_to(goal, HOME_SPEED, dt, false)) {
            state = "perch";
            timer = HOME_PERCH;
        }
    } else if (state == "fly") {
        flap_speed = FLAP_FLY;
        if (fly_to(goal, FLY_SPEED, dt, true)) {
            goal = wander_point();
            if (rng().randf() < HOME_CHANCE) {
                state = "home";
                goal = nest_pos + vec3(0.0f, PERCH_ABOVE, 0.0f);
                // Leaves before the theft check, which could otherwise turn the trip home into a
                // swoop.
                return;
            }
        }
        if (theft_cooldown <= 0.0f) {
            // Set before the search, so a fruitless one is repeated after two seconds and not in
            // every frame.
            theft_cooldown = SEARCH_AGAIN;
            if (Prop* p = pick_target()) {
                target = p;
                state = "swoop";
                say(tr("ooh, shiny!"), 1.5f);
            }
        }
    } else if (state == "swoop") {
        flap_speed = FLAP_SWOOP;
        Prop* p = target.get();
        if (!borrowable(p)) {
            target.reset();
            state = "fly";
            goal = wander_point();
        } else if (fly_to(p->global_position() + vec3(0.0f, SWOOP_ABOVE, 0.0f), SWOOP_SPEED, dt,
                          false)) {
            grab(*p);
        }
    } else if (state == "carry") {
        flap_speed = FLAP_CARRY;
        const vec3 at = global_position();
        PetPawn* pet = actor_kit::nearest_pet(*tree(), at);
        // Tested before the flight step, so a pet close to the nest can still foil the theft in
        // the frame of arrival.
        if (pet && em::flat_distance(pet->global_position(), at) <= SPOOK_RANGE) {
            foil("chased");
        } else if (fly_to(nest_pos + vec3(0.0f, NEST_DROP_ABOVE, 0.0f), CARRY_SPEED, dt, false,
                          CARRY_HEIGHT)) {
            // The loot hangs 0.22 m below a bird that is 0.55 m above the nest, so it falls about
            // 0.33 m onto the floor, well inside the range nest_has_loot checks.
            drop();
            say(tr("mine!"), 1.5f);
            raise("magpie_borrowed", Json{{"item", last_item}});
            state = "perch";
            timer = rand_range(LOOT_PERCH_MIN, LOOT_PERCH_MAX);
            theft_cooldown = rand_range(cooldown_min, cooldown_max);
        }
    } else if (state == "flee") {
        flap_speed = FLAP_FLEE;
        if (fly_to(goal, FLEE_SPEED, dt, true)) {
            state = "fly";
            goal = wander_point();
        }
    }
}

}  // namespace grivvy
