/*
 * Moves the yard's chickens, ducks and butterflies each physics frame and runs the herding game
 * around the chicken pen. Each kind lives in parallel arrays, so one index means the same animal
 * in every array with that prefix, and spawning has to fill them together. Positions are simulated
 * here in the ground plane and then written to the bodies, which are not read back for position.
 * Herding is a loop: `count_pen` finds the whole flock inside and calls `herd`, the `roost_t`
 * countdown shuts the birds in, and `release` lets them out, after which a bird outside arms the
 * next reward. Most changes of state reach the rest of the game as events, sounds and messages
 * through `Game`, and are skipped when there is none.
 */
#include "game/systems/critters.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/core/tween.h"
#include "engine/io/json.h"
#include "engine/os/random.h"
#include "engine/scene/label3d.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/critters/coop_pen.h"
#include "game/critters/critter_body.h"
#include "game/critters/critter_looks.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/backyard.h"
#include "game/world/fx.h"

namespace grivvy {

namespace ej = engine::json;
namespace math = engine::math;
using engine::Color;
using glm::vec2;
using glm::vec3;

namespace {

/// Saved herd counts are taken within the bones bound only.
constexpr double HERD_COUNT_MAX = 1e9;

// Chickens: fleeing, keeping apart, walking, hopping (m, s, m/s).
constexpr float FLEE_RADIUS = 3.2f, FLEE_PUSH = 3.0f, FLEE_SPEED = 3.1f;
// The push grows with the overlap: two chickens 0.25 m apart each get (0.55 - 0.25) * 4 = 1.2,
// before the summed wish is cut to length 1.
constexpr float APART_RADIUS = 0.55f, APART_PUSH = 4.0f;
constexpr float WALK_SPEED = 0.75f, STEER_RATE = 6.0f, ARRIVED = 0.25f;
constexpr float CLUCK_CHANCE = 1.5f, CLUCK_TIME = 1.0f, FLAP_CLUCK_TIME = 1.3f;
constexpr float HOP_GRAVITY = 14.0f, ON_GROUND = 0.02f, BARK_PUSH = 3.0f;
constexpr float MOVING = 0.15f, BOB = 0.05f, TURN_RATE = 10.0f;
constexpr float YARD_EDGE = 16.2f, LEFT_PEN_Z = -9.6f;
// Lies just beyond LEFT_PEN_Z (-9.4 against -9.6), so a chicken walking to it crosses the line
// that ends its leaving.
constexpr vec2 GATE_EXIT{13.5f, -9.4f};
constexpr double PEN_COUNT_EVERY = 0.25;

// Ducks.
constexpr float DUCK_CIRCLE = 0.9f, DUCK_CIRCLE_SPEED = 0.35f, DUCK_CALM_SPEED = 0.6f;
// Chances like this one are per second and get multiplied by the frame time: 0.04 gives a silent
// duck about one quack in 25 s.
constexpr float DUCK_TURN_RATE = 6.0f, QUACK_CHANCE = 0.04f;
constexpr float SWIM_REACH_X = 2.6f, SWIM_REACH_Z = 2.0f;
constexpr double PARADE_AFTER = 3.0;

// Butterflies.
constexpr float CHASE_RADIUS = 1.2f, LIFT_MAX = 2.0f, LIFT_UP = 3.0f, LIFT_DOWN = 0.6f;
// A butterfly must sink below LIFT_RESET before a pet can startle it again. From the full 2.0 m at
// 0.6 m/s that takes about (2.0 - 0.4) / 0.6 = 2.7 s.
constexpr float LIFT_RESET = 0.4f, RISE_TIME = 3.0f;

const Color HERD_GOLD = Color::hex("#ffd23f");
const Color CREAM = Color::hex("#fff3c4");

engine::os::Random& rng() { return engine::os::global_random(); }
float rand_range(float lo, float hi) { return float(rng().randf_range(lo, hi)); }

// Ground points are vec2 throughout: x is world x, and y holds world z, not height.
vec2 ground(const engine::Node3D& n) {
    const vec3 p = n.global_position();
    return {p.x, p.z};
}

/// A count lerped by comfort, halves going up: 5, 3 and 4 at comfort 1.
int count_for(float lo, float hi, float c) { return int(std::floor(math::lerp(lo, hi, c) + 0.5f)); }

}  // namespace

Critters::Critters() : engine::Node3D("Critters") {}

Critters::~Critters() = default;

// May be null, so callers test it before using the pets or the effects.
Backyard* Critters::world() const { return world_.get(); }

// ---- attach ----

void Critters::attach(Backyard& w) {
    world_ = &w;
    // Comes before the spawning, because `comfort` decides how many animals of each kind are made.
    read_save();
    gate_ = coop_pen::build(*this);
    spawn_chickens(count_for(2.0f, 5.0f, comfort));
    spawn_ducks(count_for(1.0f, 3.0f, comfort));
    spawn_butterflies(count_for(1.0f, 4.0f, comfort));
    // Set last: `physics_process` does nothing until the gate and all three kinds are in place.
    attached_ = true;
}

// Without a `Game`, `comfort` and `herd_count` keep the values they already have.
void Critters::read_save() {
    Game* game = Game::get();
    if (!game) return;
    const Json& extra = game->extra();
    // The setting from the pause menu's record, the herds from our own; a section that is no
    // object counts as absent.
    comfort = float(ej::clamped(ej::object(extra, "settings"), "critter_comfort", 1.0, 0.0, 1.0));
    const double herded = ej::num(ej::object(extra, "critters"), "herded", 0.0);
    // The range is tested before the cast, since converting a double that does not fit an int is
    // undefined. A negative, huge or NaN count becomes 0.
    herd_count = herded >= 0.0 && herded <= HERD_COUNT_MAX ? int(herded) : 0;
}

// Each pass pushes exactly one element to every `ch` array. A new per-chicken field needs its push
// here too, or the indices used by `steer_chicken` run past its end.
void Critters::spawn_chickens(int n) {
    for (int i = 0; i < n; ++i) {
        auto* body = make_child<CritterBody>("Chicken" + std::to_string(i), "chicken", i);
        body->sys = this;
        body->add_to_group("reactable");
        body->add_to_group("critter");
        critter_looks::ChickenParts parts = critter_looks::build_chicken(*body);
        const vec2 p{rand_range(7.0f, 14.0f), rand_range(-7.5f, -1.5f)};
        ch.emplace_back(body);
        ch_head.emplace_back(parts.head);
        ch_label.emplace_back(parts.label);
        ch_pos.push_back(p);
        ch_vel.push_back(vec2(0.0f));
        // The target is the start point, so once the first pause runs out the chicken counts as
        // arrived, rests again and only then picks a place to walk to.
        ch_target.push_back(p);
        ch_pause.push_back(rand_range(0.0f, 2.0f));
        ch_hop.push_back(0.0f);
        ch_hopv.push_back(0.0f);
        ch_say.push_back(0.0f);
        ch_leaving.push_back(false);
        body->set_position({p.x, 0.0f, p.y});
    }
}

void Critters::spawn_ducks(int n) {
    for (int i = 0; i < n; ++i) {
        auto* body = make_child<CritterBody>("Duck" + std::to_string(i), "duck", i);
        body->sys = this;
        body->add_to_group("critter");
        engine::Label3D* label = critter_looks::build_duck(*body);
        // Spreads the ducks evenly round the circle: three of them start at 0, 120 and 240
        // degrees. The same angle is stored, so calm circling goes on from the spawn point without
        // a jump.
        const float ang = math::TAU * float(i) / float(n);
        const vec2 p = POOL_C + vec2(std::cos(ang), std::sin(ang)) * DUCK_CIRCLE;
        dk.emplace_back(body);
        dk_label.emplace_back(label);
        dk_pos.push_back(p);
        dk_ang.push_back(ang);
        dk_say.push_back(0.0f);
        body->set_position({p.x, WATER_Y, p.y});
    }
}

void Critters::spawn_butterflies(int n) {
    for (int i = 0; i < n; ++i) {
        auto* body = make_child<engine::Node3D>("Butterfly" + std::to_string(i));
        body->add_to_group("critter");
        critter_looks::ButterflyParts parts = critter_looks::build_butterfly(*body, i);
        // Homes go round the flower beds in turn, starting over when there are more butterflies
        // than beds. The random offset keeps two on one bed apart.
        const vec2 home =
            BEDS[size_t(i) % BEDS.size()] + vec2(rand_range(-1.2f, 1.2f), rand_range(-0.3f, 0.3f));
        bf.emplace_back(body);
        bf_wing_l.emplace_back(parts.wing_l);
        bf_wing_r.emplace_back(parts.wing_r);
        bf_home.push_back(home);
        bf_phase.push_back(rand_range(0.0f, math::TAU));
        bf_lift.push_back(0.0f);
        bf_lift_t.push_back(0.0f);
    }
}

// ---- every physics frame ----

void Critters::physics_process(double dt) {
    if (!attached_) return;
    // One clock feeds the sine waves of all three kinds; an index or a stored phase added to it
    // keeps the animals out of step.
    time_ += dt;
    update_chickens(float(dt));
    update_ducks(float(dt));
    update_butterflies(float(dt));
}

// The edges are exclusive: a point exactly on the boundary counts as outside.
bool Critters::in_pen(vec2 p) {
    return PEN_X0 < p.x && p.x < PEN_X1 && PEN_Z0 < p.y && p.y < PEN_Z1;
}

// Whether a chicken may step from `a` to `b`. The solid blocks are tested at the end point only;
// the pen boundary compares both ends, so walking about wholly inside or wholly outside passes.
bool Critters::step_blocked(vec2 a, vec2 b, bool roosting) {
    // The yard fence, the house block, the coop hut, the pool block.
    if (std::abs(b.x) > YARD_EDGE || std::abs(b.y) > YARD_EDGE) return true;
    if (-9.6f < b.x && b.x < 9.6f && b.y < -8.9f) return true;
    if (b.x > COOP_MIN.x && b.y < -14.2f) return true;
    if (2.0f < b.y && b.y < 6.0f && 4.4f < b.x && b.x < 9.6f) return true;
    // The pen's boundary: never while roosting, else only through the gate opening.
    if (in_pen(a) != in_pen(b)) {
        if (roosting) return true;
        // The crossing is judged by the middle of the step's x, and must stay 0.1 m clear of
        // either end of the opening.
        const float mid = (a.x + b.x) * 0.5f;
        if (mid < GATE_X0 + 0.1f || mid > GATE_X1 - 0.1f) return true;
    }
    return false;
}

void Critters::update_chickens(float dt) {
    // The roost runs out.
    if (roost_t > 0.0) {
        roost_t -= dt;
        if (roost_t <= 0.0) release();
    }
    // Read after the countdown, so in the frame `release` runs the chickens already steer as free
    // birds and may use the gate.
    const bool roosting = roost_t > 0.0;
    // Positions change in place, so a later chicken keeps its distance from where the earlier ones
    // have just moved. The pen count follows, on finished positions.
    for (int i = 0; i < int(ch.size()); ++i) steer_chicken(i, dt, roosting);
    // The pen is counted four times a second.
    herd_check_ -= dt;
    if (herd_check_ <= 0.0) {
        herd_check_ = PEN_COUNT_EVERY;
        count_pen();
    }
}

// Sums the pushes and the pull of the target into a wish, eases the velocity toward it, tries the
// step against the obstacles, then poses the body from the result.
void Critters::steer_chicken(int i, float dt, bool roosting) {
    const auto k = size_t(i);
    const vec2 p = ch_pos[k];
    // Away from pets (unless shut in) and from each other.
    vec2 wish(0.0f);
    bool fleeing = false;
    if (!roosting && world()) {
        for (const engine::Ref<PetPawn>& pet : world()->pawns) {
            if (!pet) continue;
            const vec2 q = ground(*pet);
            const float d = glm::length(p - q);
            // A pet right on top gives no direction to divide by, and one beyond the radius has no
            // effect.
            if (d <= 0.01f || d >= FLEE_RADIUS) continue;
            // The push falls linearly with distance: 1.6 m away gives (3.2 - 1.6) / 3.2 * 3 = 1.5.
            // As the wish is limited to 1 later, a lone pet nearer than about 2.1 m already causes
            // full speed.
            wish += (p - q) / d * ((FLEE_RADIUS - d) / FLEE_RADIUS * FLEE_PUSH);
            fleeing = true;
        }
    }
    for (size_t j = 0; j < ch.size(); ++j) {
        if (j == k) continue;
        const float d = glm::length(p - ch_pos[j]);
        if (d > 0.001f && d < APART_RADIUS)
            wish += (p - ch_pos[j]) / d * ((APART_RADIUS - d) * APART_PUSH);
    }
    // Fleeing runs and clucks; calm walks to its target between pauses.
    const float calm = math::lerp(0.55f, 1.0f, comfort);
    float speed;
    if (fleeing) {
        speed = FLEE_SPEED * calm;
        // Drawn again in every fleeing frame, so once the pets are gone the chicken stands for 0.3
        // to 1 s before it walks on.
        ch_pause[k] = rand_range(0.3f, 1.0f);
        // The running label blocks a new cluck. At 1/60 s a frame the chance is 1.5 / 60, or 2.5
        // %.
        if (ch_say[k] <= 0.0f && rng().randf() < dt * CLUCK_CHANCE) cluck(i, CLUCK_TIME);
    } else {
        speed = WALK_SPEED;
        ch_pause[k] -= dt;
        if (ch_pause[k] <= 0.0f) {
            const vec2 to = ch_target[k] - p;
            const float d = glm::length(to);
            if (d < ARRIVED) {
                // Must come before `pick_target`, which sets the pause back to 0 for a leaving
                // chicken so that it does not rest on its way out.
                ch_pause[k] = rand_range(1.0f, 3.0f);
                pick_target(i);
            } else {
                // The distance is at least ARRIVED here, so the division cannot be by zero.
                wish += to / d;
            }
        }
    }
    // The velocity eases toward the wish.
    const vec2 wanted = math::limit_length(wish, 1.0f) * speed;
    // The cap at 1 keeps a long frame from overshooting the wanted velocity. At 1/60 s a tenth of
    // the gap closes per frame.
    ch_vel[k] += (wanted - ch_vel[k]) * std::min(1.0f, dt * STEER_RATE);
    // The whole step, else along x, else along z, else none.
    const vec2 step = ch_vel[k] * dt;
    vec2 next = p;
    // Trying the axes separately lets a chicken slide along a wall it meets at an angle instead of
    // stopping at it.
    if (!step_blocked(p, p + step, roosting)) {
        next = p + step;
    } else if (!step_blocked(p, p + vec2(step.x, 0.0f), roosting)) {
        next = p + vec2(step.x, 0.0f);
    } else if (!step_blocked(p, p + vec2(0.0f, step.y), roosting)) {
        next = p + vec2(0.0f, step.y);
    } else {
        // Stuck on both axes: a calm chicken picks a new target, or it would keep walking at the
        // same obstacle. A fleeing one is steered by the pets.
        ch_vel[k] = vec2(0.0f);
        if (!fleeing) pick_target(i);
    }
    ch_pos[k] = next;
    // Out of the pen and past the gate: done leaving.
    if (ch_leaving[k] && !in_pen(next) && next.y > LEFT_PEN_Z) {
        // Cleared before `pick_target`, which then chooses an ordinary stroll near the chicken
        // instead of another exit target.
        ch_leaving[k] = false;
        pick_target(i);
    }
    // A hop falls back to the ground.
    if (ch_hopv[k] != 0.0f || ch_hop[k] > 0.0f) {
        // A launch at 4.5 m/s peaks at about 4.5² / (2 * 14) = 0.72 m.
        ch_hopv[k] -= HOP_GRAVITY * dt;
        ch_hop[k] = std::max(0.0f, ch_hop[k] + ch_hopv[k] * dt);
        // Zeroing the speed on landing ends the hop; otherwise the fall would go on gathering
        // speed on the ground.
        if (ch_hop[k] <= 0.0f) ch_hopv[k] = 0.0f;
    }
    pose_chicken(i, dt, fleeing);
    // The label's text runs out.
    if (ch_say[k] > 0.0f) {
        ch_say[k] -= dt;
        if (ch_say[k] <= 0.0f && ch_label[k]) ch_label[k]->set_text("");
    }
}

void Critters::pose_chicken(int i, float dt, bool fleeing) {
    const auto k = size_t(i);
    CritterBody* body = ch[k].get();
    // A missing body skips only the pose; the chicken is still simulated and counted in the pen.
    if (!body) return;
    const vec2 v = ch_vel[k];
    const float t = float(time_);
    float bob = 0.0f, pitch;
    if (glm::length(v) > MOVING) {
        // Walking bobs, turns toward the motion and nods.
        bob = std::abs(std::sin(t * (fleeing ? 16.0f : 9.0f) + float(i))) * BOB;
        // Yaw 0 faces -z, hence the negated parts: moving along -z gives atan2(0, 1) = 0, and
        // along +x gives -90 degrees.
        const float yaw = std::atan2(-v.x, -v.y);
        body->set_rotation(
            {0.0f, math::lerp_angle(body->rotation().y, yaw, std::min(1.0f, dt * TURN_RATE)),
             0.0f});
        pitch = std::sin(t * 9.0f + float(i)) * 0.15f;
    } else {
        // Standing pecks at the grass.
        pitch = -std::max(0.0f, std::sin(t * 5.0f + 1.7f * float(i))) * 0.9f;
    }
    // Negative pitch tips the head down. When standing, the half of the wave that would raise it
    // is cut to 0, so the head rests between pecks.
    if (engine::Node3D* head = ch_head[k].get()) head->set_rotation({pitch, 0.0f, 0.0f});
    body->set_position({ch_pos[k].x, ch_hop[k] + bob, ch_pos[k].y});
}

// Chooses by state: a leaving chicken heads for the gate, then the lawn; one in the pen stays in
// it; the others stroll up to 3 m along each axis.
void Critters::pick_target(int i) {
    const auto k = size_t(i);
    const vec2 p = ch_pos[k];
    if (ch_leaving[k]) {
        ch_target[k] =
            in_pen(p) ? GATE_EXIT : vec2(rand_range(7.0f, 14.5f), rand_range(-7.5f, -1.5f));
        ch_pause[k] = 0.0f;
    } else if (in_pen(p)) {
        ch_target[k] = {rand_range(11.0f, 14.0f), rand_range(-14.5f, -11.0f)};
    } else {
        const vec2 t = p + vec2(rand_range(-3.0f, 3.0f), rand_range(-3.0f, 3.0f));
        // Keeps strolls inside the yard fence and short of z = -8.9, where the house block begins.
        ch_target[k] = {std::clamp(t.x, -15.0f, 15.0f), std::clamp(t.y, -8.5f, 15.0f)};
    }
}

void Critters::cluck(int i, float seconds) {
    const auto k = size_t(i);
    if (engine::Label3D* label = ch_label[k].get()) label->set_text(tr("bawk!"));
    // A cluck during another one restarts the time of the label.
    ch_say[k] = seconds;
    if (Game* game = Game::get())
        game->play_sfx("yip", vec3(ch_pos[k].x, 0.3f, ch_pos[k].y), rand_range(2.6f, 3.1f), -14.0f);
}

// ---- herding ----

void Critters::count_pen() {
    // An empty flock would otherwise count as wholly inside, 0 of 0.
    if (roost_t > 0.0 || ch.empty()) return;
    const auto in = std::count_if(ch_pos.begin(), ch_pos.end(), [](vec2 p) { return in_pen(p); });
    // One herd needs the flock to have been out of the pen in between.
    if (size_t(in) < ch.size()) {
        // One bird outside is enough: in a flock of five, four inside arms the reward and the
        // fifth brings it. Birds that linger inside after a release earn nothing more.
        herd_armed = true;
        return;
    }
    if (herd_armed) herd();
}

void Critters::herd() {
    // Shut in for the roost; each picks a spot inside.
    herd_armed = false;
    roost_t = ROOST_TIME;
    // Stops at the bound that `read_save` accepts, so a saved total is never thrown away as too
    // large.
    herd_count = std::min(herd_count + 1, int(HERD_COUNT_MAX));
    for (size_t k = 0; k < ch.size(); ++k) {
        // A chicken still marked as leaving would be sent to the gate by `pick_target`.
        ch_leaving[k] = false;
        pick_target(int(k));
    }
    // This is the visible swing; `step_blocked` holds the chickens in by the roost timer, not by
    // the gate's angle.
    swing_gate(0.0f, 0.5, true);
    // Confetti, the words and a fanfare over the pen.
    const vec3 at{PEN_CENTER.x, 1.0f, PEN_CENTER.y};
    if (Backyard* w = world()) {
        Fx::burst(*w, at, {CREAM, Color::hex("#ff6b6b"), HERD_GOLD}, 36, 5.0f);
        Fx::float_text(*w, at + vec3(0.0f, 1.0f, 0.0f), tr("All home to roost!"), HERD_GOLD, 48);
    }
    Game* game = Game::get();
    // Without a `Game` the flock still roosts and the total still rises, but nothing is paid or
    // saved.
    if (!game) return;
    game->play_sfx("fanfare", at, 1.0f, -2.0f);
    // The reward, then the running total of herds, saved.
    game->add_bones(HERD_BONES);
    game->say(trf("Chickens herded! +%d Bones", {HERD_BONES}), HERD_GOLD);
    game->emit_event("chickens_herded", Json{{"count", herd_count}});
    // Replaces the whole section, so another saved value for the critters has to be added to this
    // object. It is written before `save_game` so that the save includes this herd.
    game->extra()["critters"] = Json{{"herded", herd_count}};
    game->save_game();
}

void Critters::release() {
    // The countdown usually ends slightly below zero; this brings it to exactly 0.
    roost_t = 0.0;
    swing_gate(coop_pen::GATE_OPEN_DEG, 0.8, false);
    if (Game* game = Game::get())
        game->say(tr("The coop gate creaks open... the chickens wander out!"), CREAM);
    // They walk out one by one.
    for (size_t k = 0; k < ch.size(); ++k) {
        ch_leaving[k] = true;
        pick_target(int(k));
        // Set after `pick_target`, which has just zeroed the pause. The different delays are what
        // spreads the birds out at the gate.
        ch_pause[k] = rand_range(0.0f, 2.5f);
    }
}

void Critters::swing_gate(float degrees, double seconds, bool overshoot) {
    engine::Node3D* gate = gate_.get();
    if (!gate) return;
    // An earlier swing may still be running, and two tweens would fight over the same yaw.
    if (gate_tween_) gate_tween_->kill();
    // The gate's own tween.
    gate_tween_ = gate->create_tween();
    auto& swing = gate_tween_->tween_property<float>([gate] { return gate->rotation().y; },
                                                     [gate](float yaw) {
                                                         gate->set_rotation({0.0f, yaw, 0.0f});
                                                     },
                                                     math::deg_to_rad(degrees), seconds);
    if (overshoot)
        swing.set_trans(engine::Trans::Back).set_ease(engine::Ease::Out);
    else
        swing.set_trans(engine::Trans::Sine).set_ease(engine::Ease::InOut);
}

void Critters::critter_barked(const std::string& kind, int i, float strength, vec3 origin) {
    if (kind != "chicken" || i < 0 || i >= int(ch.size())) return;
    const auto k = size_t(i);
    // Strength sets the height of the hop but not the push. The launch runs from 2.5 * 0.6 = 1.5
    // m/s at strength and comfort 0 to 4.5 m/s at 1, and only from the ground, so repeated barks
    // cannot stack in the air.
    strength = math::clamp01(strength);
    // A hop from the ground.
    if (ch_hop[k] <= ON_GROUND)
        ch_hopv[k] = math::lerp(2.5f, 4.5f, strength) * math::lerp(0.6f, 1.0f, comfort);
    // A push away from the bark, unless shut in.
    const vec2 away = ch_pos[k] - vec2(origin.x, origin.z);
    const float d = glm::length(away);
    // Added straight to the velocity, so the shove is felt at once and `steer_chicken` eases it
    // away over the next frames.
    if (roost_t <= 0.0 && d > 0.01f)
        ch_vel[k] += away / d * (BARK_PUSH * math::lerp(0.5f, 1.0f, comfort));
    cluck(i, FLAP_CLUCK_TIME);
    if (Game* game = Game::get()) game->emit_event("chicken_flap");
}

// ---- ducks ----

void Critters::update_ducks(float dt) {
    // The swimmer: the first pet in the water among the ducks.
    const PetPawn* swimmer = nullptr;
    if (world()) {
        for (const engine::Ref<PetPawn>& pet : world()->pawns) {
            if (!pet || pet->in_water <= 0) continue;
            const vec2 q = ground(*pet);
            if (std::abs(q.x - POOL_C.x) < SWIM_REACH_X &&
                std::abs(q.y - POOL_C.y) < SWIM_REACH_Z) {
                swimmer = pet.get();
                break;
            }
        }
    }
    Game* game = Game::get();
    // A swimmer scares them once per swim.
    if (swimmer && !ducks_scared) {
        // Holds until no pet is among the ducks, so a second pet taking over without a gap does
        // not scare them again.
        ducks_scared = true;
        for (size_t k = 0; k < dk.size(); ++k) {
            if (dk_label[k]) dk_label[k]->set_text(tr("quack!"));
            dk_say[k] = 1.4f;
        }
        if (game) {
            game->play_sfx("yip", vec3(POOL_C.x, WATER_Y, POOL_C.y), 1.5f, -10.0f);
            game->emit_event("ducks_scattered");
        }
    } else if (!swimmer) {
        ducks_scared = false;
    }
    // Three seconds of swimming among them is a parade.
    if (swimmer) {
        swim_with_ducks += dt;
        if (swim_with_ducks >= PARADE_AFTER && !duck_parade_done) {
            // Keeps the parade to one per swim, though the timer runs on. Both start over when the
            // water is empty.
            duck_parade_done = true;
            if (game) game->emit_event("duck_parade");
            if (Backyard* w = world())
                Fx::float_text(*w, swimmer->global_position() + vec3(0.0f, 1.2f, 0.0f),
                               tr("Duck parade!"), HERD_GOLD, 40);
        }
    } else {
        swim_with_ducks = 0.0;
        duck_parade_done = false;
    }
    for (size_t k = 0; k < dk.size(); ++k) {
        const vec2 p = dk_pos[k];
        vec2 target;
        float speed;
        if (swimmer) {
            // Away from the swimmer to the water's edge; circling resumes from there.
            const vec2 s = ground(*swimmer);
            vec2 heading = p - s;
            const float d = glm::length(heading);
            // With the swimmer practically on the duck there is no direction to flee in, so its
            // own circle angle serves instead.
            heading = d < 0.05f ? vec2(std::cos(dk_ang[k]), std::sin(dk_ang[k])) : heading / d;
            const float reach = std::min(POOL_HALF.x / std::max(std::abs(heading.x), 0.001f),
                                         POOL_HALF.y / std::max(std::abs(heading.y), 0.001f));
            // `reach` is how far the heading runs from the pool's centre before it meets the
            // nearer side. For half sizes of 2 and 1 and a heading of (0.6, 0.8), it is min(3.33,
            // 1.25) = 1.25. The floor of 0.001 avoids dividing by zero on a heading along one
            // axis.
            target = POOL_C + heading * reach;
            speed = math::lerp(1.2f, 2.4f, comfort);
            dk_ang[k] = std::atan2(p.y - POOL_C.y, p.x - POOL_C.x);
        } else {
            dk_ang[k] += DUCK_CIRCLE_SPEED * dt;
            // The point on the circle moves at 0.35 * 0.9 = 0.315 m/s, slower than a calm duck, so
            // a scattered duck catches up with it.
            target = POOL_C + vec2(std::cos(dk_ang[k]), std::sin(dk_ang[k])) * DUCK_CIRCLE;
            speed = DUCK_CALM_SPEED;
        }
        CritterBody* body = dk[k].get();
        const vec2 to = target - p;
        const float d = glm::length(to);
        vec2 next = p;
        if (d > 0.02f) {
            // Never steps past the target, which would make the duck swing back and forth around
            // it.
            next = p + to / d * std::min(speed * dt, d);
            if (body) {
                const float yaw = std::atan2(-to.x, -to.y);
                body->set_rotation(
                    {0.0f,
                     math::lerp_angle(body->rotation().y, yaw, std::min(1.0f, dt * DUCK_TURN_RATE)),
                     0.0f});
            }
        }
        next = glm::clamp(next, POOL_C - POOL_HALF, POOL_C + POOL_HALF);
        dk_pos[k] = next;
        if (body)
            body->set_position(
                {next.x, WATER_Y + std::sin(float(time_) * 2.0f + float(k)) * 0.02f, next.y});
        // The label: a running text runs out; calm ducks quack now and then.
        engine::Label3D* label = dk_label[k].get();
        if (dk_say[k] > 0.0f) {
            dk_say[k] -= dt;
            if (dk_say[k] <= 0.0f && label) label->set_text("");
        } else if (!swimmer && rng().randf() < dt * QUACK_CHANCE) {
            if (label) label->set_text(tr("quack!"));
            dk_say[k] = 1.0f;
        }
    }
}

// ---- butterflies ----

void Critters::update_butterflies(float dt) {
    const float t = float(time_);
    for (size_t k = 0; k < bf.size(); ++k) {
        const float ph = bf_phase[k];
        const vec2 h = bf_home[k];
        // The drift depends only on the clock, the home and the phase; the lift is the part
        // carried from frame to frame.
        const vec3 base{h.x + std::sin(0.7f * t + ph) * 1.3f,
                        0.6f + std::sin(1.9f * t + ph) * 0.18f,
                        h.y + std::cos(0.5f * t + ph) * 0.6f};
        // Rising while its timer runs, else sinking back; a pet near starts a rise.
        const bool rising = bf_lift_t[k] > 0.0f;
        if (rising) {
            bf_lift_t[k] -= dt;
            bf_lift[k] = math::move_toward(bf_lift[k], LIFT_MAX, LIFT_UP * dt);
        } else {
            bf_lift[k] = math::move_toward(bf_lift[k], 0.0f, LIFT_DOWN * dt);
            if (bf_lift[k] < LIFT_RESET && world()) {
                for (const engine::Ref<PetPawn>& pet : world()->pawns) {
                    // Measured on the ground from the unlifted spot, so height does not matter.
                    if (!pet || math::flat_distance(pet->global_position(), base) >= CHASE_RADIUS)
                        continue;
                    // The timer stops this search while it runs, so a pet that stays near causes
                    // one event per rise, not one per frame.
                    bf_lift_t[k] = RISE_TIME;
                    if (Game* game = Game::get()) game->emit_event("butterfly_chase");
                    break;
                }
            }
        }
        engine::Node3D* body = bf[k].get();
        if (!body) continue;
        body->set_position(base + vec3(0.0f, bf_lift[k], 0.0f));
        body->set_rotation({0.0f, 0.7f * t + ph, 0.0f});
        const float flap = std::sin(t * (rising ? 26.0f : 16.0f) + ph) * 0.9f;
        if (bf_wing_l[k]) bf_wing_l[k]->set_rotation({0.0f, 0.0f, -flap});
        if (bf_wing_r[k]) bf_wing_r[k]->set_rotation({0.0f, 0.0f, flap});
    }
}

// ---- self-check hooks ----

void Critters::debug_set_chicken(int i, vec2 p) {
    if (i < 0 || i >= int(ch.size())) return;
    const auto k = size_t(i);
    ch_pos[k] = p;
    ch_vel[k] = vec2(0.0f);
    // Target and pause make the chicken stand for 2 s unless a pet or a neighbour pushes it. A hop
    // under way and the leaving mark are left as they are.
    ch_target[k] = p;
    ch_pause[k] = 2.0f;
    if (CritterBody* body = ch[k].get()) body->set_position({p.x, ch_hop[k], p.y});
}

void Critters::debug_pen_all() {
    for (int i = 0; i < int(ch.size()); ++i) {
        // Rows of three, 0.7 m apart, which is more than APART_RADIUS, so the birds do not push
        // each other. Chicken 4 lands at (0, 0.3) from the centre.
        debug_set_chicken(
            i, PEN_CENTER + vec2(float(i % 3) * 0.7f - 0.7f, float(i / 3) * 0.7f - 0.4f));
        ch_leaving[size_t(i)] = false;
    }
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::Critters);
