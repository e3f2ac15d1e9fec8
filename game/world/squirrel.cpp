/*
 * Runs the squirrel as a state machine, one step per physics frame: wander, flee, climb, taunt,
 * descend and back to wander. A bark and a close pet both go through `flee`, which acts only while
 * it wanders. Wandering and taunting share `timer`, so each sets it on entry.
 */
#include "game/world/squirrel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/core/scene_tree.h"
#include "engine/os/random.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/world/actor_kit.h"

namespace grivvy {

namespace em = engine::math;
using glm::vec3;

namespace {

constexpr const char* FUR = "#8c6a4f";
// Wander targets: x in -12..12, z in -6..13; 2 to 4 s each.
constexpr float WANDER_X = 12.0f, WANDER_Z_MIN = -6.0f, WANDER_Z_MAX = 13.0f;
constexpr float WANDER_TIME_MIN = 2.0f, WANDER_TIME_MAX = 4.0f;
constexpr float TARGET_NEAR = 0.3f, FOOT_NEAR = 0.3f, STEP_MIN = 0.05f;
// The period is a divisor inside the sine, not the length of a hop: |sin(ms / 60)| repeats every
// 60 * pi, about 188 ms.
constexpr float HOP_ABOVE_SPEED = 3.0f, HOP_PERIOD_MS = 60.0f, HOP_HEIGHT = 0.08f;
constexpr float TAIL_PERIOD_MS = 70.0f, TAIL_SWING = 0.3f;
constexpr float TOP_MARGIN = 0.01f, GROUND_REACHED = 0.01f;

engine::os::Random& rng() { return engine::os::global_random(); }

}  // namespace

Squirrel::Squirrel() : engine::Node3D("Squirrel") {}

Squirrel::~Squirrel() = default;

void Squirrel::setup(const std::vector<vec3>& tree_positions) {
    trees = tree_positions;
    set_name("Squirrel");
    add_to_group("reactable");
    build_look();
    pick_target();
}

void Squirrel::build_look() {
    auto* v = make_child<engine::Node3D>("Body");
    actor_kit::box(*v, {0.14f, 0.14f, 0.26f}, {0.0f, 0.09f, 0.0f}, FUR);
    // The tail behind it: its nose, which leads when it runs and climbs, is +z.
    auto* pivot = v->make_child<engine::Node3D>("Tail");
    // The pivot sits at the tail's root and the box is offset from it, so turning the pivot swings
    // the tail from its base.
    pivot->set_position({0.0f, 0.14f, -0.12f});
    actor_kit::box(*pivot, {0.12f, 0.28f, 0.1f}, {0.0f, 0.12f, -0.04f}, FUR);
    tail = pivot;
    visual = v;
    auto* l = make_child<engine::Label3D>("Label");
    l->set_font_size(32);
    l->set_outline_size(8);
    l->set_pixel_size(0.006f);
    l->set_billboard(true);
    // Up a tree its cry is among the leaves: drawn over them.
    l->set_no_depth_test(true);
    l->set_cast_shadow(false);
    l->set_position({0.0f, 0.6f, 0.0f});
    label = l;
}

double Squirrel::ms() const { return tree() ? tree()->physics_time() * 1000.0 : 0.0; }

void Squirrel::pick_target() {
    const float x = float(rng().randf_range(-WANDER_X, WANDER_X));
    const float z = float(rng().randf_range(WANDER_Z_MIN, WANDER_Z_MAX));
    wander_target = {x, 0.0f, z};
    timer = float(rng().randf_range(WANDER_TIME_MIN, WANDER_TIME_MAX));
}

// An empty list gives `from` back. The strict comparison keeps the earlier of two equally near
// trees.
vec3 Squirrel::nearest_tree(vec3 from) const {
    vec3 best = trees.empty() ? from : trees.front();
    float best_d = glm::length(best - from);
    for (const vec3& t : trees)
        if (float d = glm::length(t - from); d < best_d) {
            best = t;
            best_d = d;
        }
    return best;
}

vec3 Squirrel::tree_foot(vec3 tree_at, vec3 from) {
    vec3 away = from - tree_at;
    away.y = 0.0f;
    // Height is dropped before normalizing, so the foot lies the full 0.4 m out: tree {5, 0, 0}
    // seen from {2, 0, 4} gives {4.76, 0, 0.32}.
    return tree_at + em::safe_normalize(away) * TREE_FOOT;
}

bool Squirrel::step_toward(vec3 p, float speed, float dt, float reach) {
    vec3 at = position();
    vec3 to = p - at;
    to.y = 0.0f;
    const float d = glm::length(to);
    // Guards the division by `d` and keeps the yaw from flipping about when it is almost on the
    // spot.
    if (d > STEP_MIN) {
        // Capped at the distance left, so a fast step cannot overshoot the goal.
        const vec3 step = to / d * std::min(speed * dt, d);
        at += step;
        // Nose (+z) along the step: the yaw that points -z at the goal, plus half a turn.
        set_rotation({0.0f, std::atan2(-step.x, -step.z) + em::PI, 0.0f});
    }
    // Height is set outright, with the ground at 0. Only speeds above 3 m/s hop, so fleeing hops
    // and wandering stays flat.
    at.y = speed > HOP_ABOVE_SPEED ? float(std::abs(std::sin(ms() / HOP_PERIOD_MS))) * HOP_HEIGHT
                                   : 0.0f;
    set_position(at);
    // `d` was measured before this step, so a step that ends within reach is reported on the next
    // call.
    return d <= reach;
}

void Squirrel::flee() {
    // A bark while it flees, climbs or taunts changes neither the state nor the chosen tree.
    if (state != "wander") return;
    state = "flee";
    if (label) label->set_text("!");
    flee_tree = nearest_tree(position());
}

void Squirrel::on_bark(float, vec3, engine::Node*) { flee(); }

void Squirrel::physics_process(double dt_d) {
    const float dt = float(dt_d);
    timer -= dt;
    if (tail) tail->set_rotation({float(std::sin(ms() / TAIL_PERIOD_MS)) * TAIL_SWING, 0.0f, 0.0f});
    engine::SceneTree* t = tree();
    engine::Node3D* watched =
        t ? dynamic_cast<engine::Node3D*>(t->first_node_in_group("player_pet")) : nullptr;

    if (state == "wander") {
        const bool there = step_toward(wander_target, WANDER_SPEED, dt, TARGET_NEAR);
        // The timer cuts long walks short: at 2 m/s and 4 s at most it covers about 8 m, less than
        // the way to many targets.
        if (timer <= 0.0f || there) pick_target();
        if (watched && glm::length(watched->global_position() - global_position()) <= SCARE_RANGE)
            flee();
    } else if (state == "flee") {
        // The foot is worked out afresh from the current position each step. Climbing may start
        // 0.3 m short of it, so up to 0.7 m from the trunk's centre.
        if (step_toward(tree_foot(flee_tree, position()), FLEE_SPEED, dt, FOOT_NEAR))
            state = "climb";
    } else if (state == "climb") {
        // Nose up: a quarter turn about its x axis turns +z to point up.
        if (visual) visual->set_rotation({-em::PI * 0.5f, 0.0f, 0.0f});
        vec3 p = position();
        p.y = em::move_toward(p.y, TREE_TOP, CLIMB_SPEED * dt);
        set_position(p);
        if (p.y >= TREE_TOP - TOP_MARGIN) {
            state = "taunt";
            // The timer kept falling during the run and the climb; without a new value the taunt
            // could end on the next frame.
            timer = TAUNT_TIME;
            if (label) label->set_text(tr("chk chk chk!"));
            if (Game* game = Game::get()) {
                game->play_sfx("yip", global_position(), 2.4f, -6.0f);
                game->emit_event("treed_squirrel");
            }
        }
    } else if (state == "taunt") {
        if (timer <= 0.0f) {
            state = "descend";
            if (label) label->set_text("");
        }
    } else if (state == "descend") {
        vec3 p = position();
        p.y = em::move_toward(p.y, 0.0f, DESCEND_SPEED * dt);
        set_position(p);
        // Up to 0.01 m of height may remain here; the next `step_toward` sets it to 0.
        if (p.y <= GROUND_REACHED) {
            if (visual) visual->set_rotation(vec3(0.0f));
            state = "wander";
            pick_target();
        }
    }
}

}  // namespace grivvy
