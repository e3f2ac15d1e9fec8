#include "game/components/autonomy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/plugins.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/io/json.h"
#include "engine/os/random.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/node3d.h"
#include "game/autotest/autotest.h"
#include "game/components/mouth_carry.h"
#include "game/components/needs.h"
#include "game/core/collision_layers.h"
#include "game/core/i18n.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/actor_kit.h"
#include "game/world/fx.h"
#include "game/world/need_station.h"
#include "game/world/prop.h"
#include "game/world/squirrel.h"

namespace grivvy {

namespace ej = engine::json;
using glm::vec2;
using glm::vec3;

namespace {

constexpr std::array<const char*, 3> TOYS = {"stick", "ball", "sock"};
// Where a wandering pet may head: x and z ranges of the lawn (m).
constexpr float SPOT_X = 10.0f, SPOT_Z_MIN = -6.0f, SPOT_Z_MAX = 12.0f;
constexpr float NAP_SPIN = 0.2f;
// Mouse wheel "buttons" are momentary: they poke, they are never held.
constexpr int WHEEL_FIRST = 4, WHEEL_LAST = 7;

/// Every input event the tree delivers, seen before any node can take it: what is held down
/// (keys, mouse buttons, joypad buttons, fingers) and whether the mouse was moved.
class InputWatch : public engine::TreeServer {
  public:
    explicit InputWatch(engine::SceneTree&) {}

    void input_event(const engine::InputEvent& e) override {
        using engine::InputType;
        switch (e.type) {
            case InputType::Key:
                if (!e.echo) hold(0, e.device, e.key, e.pressed);
                break;
            case InputType::MouseButton:
                if (e.button >= WHEEL_FIRST && e.button <= WHEEL_LAST)
                    poked_ = poked_ || e.pressed;
                else
                    hold(1, e.device, e.button, e.pressed);
                break;
            case InputType::JoypadButton:
                hold(2, e.device, e.button, e.pressed);
                break;
            case InputType::Touch:
                hold(3, e.device, e.finger, e.pressed);
                break;
            case InputType::MouseMotion:
                if (glm::length(e.relative) > Autonomy::POKE_PIXELS) poked_ = true;
                break;
            default:
                break;
        }
    }
    bool any_held() const { return !held_.empty(); }
    /// Whether the mouse moved since the last call.
    bool take_poked() { return std::exchange(poked_, false); }

  private:
    void hold(int kind, int device, int code, bool pressed) {
        const auto id = std::make_tuple(kind, device, code);
        if (pressed)
            held_.insert(id);
        else
            held_.erase(id);
    }
    std::set<std::tuple<int, int, int>> held_;
    bool poked_ = false;
};

float flat_distance(vec3 a, vec3 b) { return glm::length(vec2(a.x - b.x, a.z - b.z)); }

/// The yaw that faces `at` from `from` on the ground plane (the pet faces its -z).
float yaw_toward(vec3 from, vec3 at) { return std::atan2(from.x - at.x, from.z - at.z); }

/// `v` turned about the up axis by `yaw`.
vec3 turned(vec3 v, float yaw) {
    const float c = std::cos(yaw), s = std::sin(yaw);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

}  // namespace

Autonomy::Autonomy() : engine::Node("Autonomy") {}

Autonomy::~Autonomy() = default;

void Autonomy::enter_tree() {
    pawn = dynamic_cast<PetPawn*>(parent());
    enabled = !Autotest::active();
    // The watch lives with the tree, so it has seen every press since the first pet came.
    if (engine::SceneTree* t = tree()) t->server<InputWatch>();
}

// ---- every physics frame ----

bool Autonomy::touched() {
    engine::SceneTree& t = *tree();
    auto& watch = t.server<InputWatch>();
    const bool poked = watch.take_poked();
    if (poked || watch.any_held()) return true;
    const auto& in = engine::InputMap::of(t);
    for (const std::string& action : in.actions())
        if (in.is_action_pressed(action)) return true;
    return in.get_vector("look_left", "look_right", "look_up", "look_down") != vec2(0.0f);
}

void Autonomy::physics_process(double dt_d) {
    PetPawn* pet = pawn.get();
    if (!enabled || !pet || !tree()) return;
    const float dt = float(dt_d);

    // Any input, or building, hands the pet back at once.
    if (touched() || pet->build_mode) {
        if (!goal.empty()) {
            stop();
            pet->say(tr("!"), 0.4f);
        }
        idle = 0.0f;
        return;
    }
    // Locked (a dig, a menu, a flop): start over, but a nap goes on while the pet lies down.
    if (pet->control_locked) {
        if (!goal.empty() && goal != "nap") stop();
        idle = 0.0f;
        return;
    }
    // Up again after a nap.
    if (goal == "nap") {
        stop();
        idle = 0.0f;
        return;
    }
    idle += dt;
    if (idle < IDLE_SECONDS) return;
    if (goal.empty()) {
        pick();
        return;
    }
    // The goal runs out, or what it heads for is gone.
    act_time -= dt;
    engine::Node3D* at = target.get();
    if (!at || at->is_queued_for_deletion() || act_time <= 0.0f) {
        stop();
        return;
    }
    steer(*at);
}

void Autonomy::steer(engine::Node3D& at) {
    PetPawn& pet = *pawn;
    const vec3 to = at.global_position() - pet.global_position();
    const bool reached =
        flat_distance(at.global_position(), pet.global_position()) <= ARRIVE_DISTANCE ||
        (goal == "bowl" && bite_reaches(at));
    if (reached) {
        arrive();
        return;
    }
    // Head straight for it: the world direction turned into the camera's frame, which the
    // pet's own movement turns back by the camera yaw.
    const vec2 dir = glm::normalize(vec2(to.x, to.z));
    const float c = std::cos(pet.cam_yaw), s = std::sin(pet.cam_yaw);
    pet.bot_input = vec2(dir.x * c - dir.y * s, dir.x * s + dir.y * c);
    pet.bot_zoomies = goal == "squirrel";
}

void Autonomy::arrive() {
    PetPawn& pet = *pawn;
    pet.bot_input = vec2(0.0f);
    pet.bot_zoomies = false;
    auto* bite = pet.get_component_as<Bite>("bite");
    if (goal == "fetch" && bite && !bite->is_carrying()) {
        // A toy that got away is given up rather than paraded with an empty mouth.
        if (!bite->try_bite()) {
            stop();
            return;
        }
        pet.say(tr("mine!"), 0.8f);
        set_goal("parade", random_spot(), PARADE_TIME);
        return;
    }
    if (goal == "bowl" && bite) {
        // It turns to the station, as a player would, and bites it: the station refills.
        if (engine::Node3D* station = target.get()) {
            vec3 rot = pet.rotation();
            rot.y = yaw_toward(pet.global_position(), station->global_position());
            pet.set_rotation(rot);
        }
        bite->try_bite();
    }
    stop();
}

bool Autonomy::bite_reaches(const engine::Node3D& station) const {
    const PetPawn& pet = *pawn;
    const engine::PhysicsWorld* physics = engine::PhysicsWorld::of(&pet);
    const engine::Node3D* mouth = pet.mouth.get();
    if (!physics || !mouth) return false;
    // The bite's sphere as it would be with the pet turned to the station: pressed against
    // the deck while sliding along it, the pet may face along the edge.
    const vec3 pos = pet.global_position();
    const float yaw = yaw_toward(pos, station.global_position());
    const vec3 centre = pos + turned(pet.to_local(mouth->global_position()), yaw) +
                        turned({0.0f, 0.0f, -1.0f}, yaw) * Bite::GRAB_AHEAD;
    for (const engine::Node* n : Fx::overlap_sphere(*physics, centre, Bite::GRAB_RADIUS,
                                                    layers::PROPS | layers::CHARACTERS, {&pet}))
        if (n == &station) return true;
    return false;
}

void Autonomy::stop() {
    goal.clear();
    target.reset();
    if (PetPawn* pet = pawn.get()) {
        pet->bot_input = vec2(0.0f);
        pet->bot_zoomies = false;
    }
    if (idle >= IDLE_SECONDS) idle = IDLE_AFTER_GOAL;
}

// ---- picking a goal ----

void Autonomy::pick() {
    PetPawn& pet = *pawn;
    auto* needs = pet.get_component_as<Needs>("needs");
    auto* play_dead = pet.get_component_as<PlayDeadHooks>("play_dead");
    auto* bite = pet.get_component_as<Bite>("bite");
    const bool bites = bite != nullptr;

    // Tired: a nap, for a pet that can lie down; one that cannot goes on to play instead of
    // yawning on the spot for ever.
    if (needs && play_dead && needs->level(needs->nap_motive) < NAP_BELOW) {
        play_dead->flop(NAP_SPIN);
        goal = "nap";
        target.reset();
        pet.say(tr("*snore*"), 1.5f);
        return;
    }
    // The options; the ones a bite does need no pet without a mouth.
    std::vector<std::pair<std::string, engine::Node3D*>> options;
    if (needs && bites)
        if (engine::Node3D* station = station_for_needs()) options.emplace_back("bowl", station);
    if (engine::Node* world = pet.parent())
        if (auto* squirrel = dynamic_cast<Squirrel*>(world->find_child("Squirrel"));
            squirrel && squirrel->state == "wander")
            options.emplace_back("squirrel", squirrel);
    // A full mouth cannot fetch: the goal would end where it starts, over and over.
    if (bites && !bite->is_carrying())
        if (engine::Node3D* toy = free_toy()) options.emplace_back("fetch", toy);
    if (options.empty()) options.emplace_back("wander", random_spot());

    auto [name, at] = options[engine::os::global_random().randi_range(0, int(options.size()) - 1)];
    set_goal(name, at, ACT_TIME);
    engine::console::log(engine::console::Level::Info, "Autonomy", "idle -> goal: " + name);
    const char* line = name == "bowl"       ? "snack time?"
                       : name == "squirrel" ? "SQUIRREL!"
                       : name == "fetch"    ? "ooh!"
                                            : "sniff sniff";
    pet.say(tr(line), 1.0f);
}

void Autonomy::set_goal(const std::string& name, engine::Node3D* at, float seconds) {
    goal = name;
    target = at;
    act_time = seconds;
}

engine::Node3D* Autonomy::station_for_needs() const {
    const PetPawn& pet = *pawn;
    const auto* needs = pet.get_component_as<Needs>("needs");
    const engine::Node* world = pet.parent();
    if (!needs || !world) return nullptr;
    std::vector<NeedStation*> stations;
    for (const auto& child : world->children())
        if (auto* s = dynamic_cast<NeedStation*>(child.get()); s && s->adverts().is_object())
            stations.push_back(s);
    if (stations.empty()) return nullptr;

    // The low motives, lowest first; the first one some station refills decides.
    std::vector<Needs::Motive> low;
    for (const Needs::Motive& m : needs->motives)
        if (m.level < NEED_BELOW) low.push_back(m);
    std::stable_sort(low.begin(), low.end(), [](const Needs::Motive& a, const Needs::Motive& b) {
        return a.level < b.level;
    });
    const vec3 from = pet.global_position();
    for (const Needs::Motive& m : low) {
        NeedStation* best = nullptr;
        float best_d = std::numeric_limits<float>::max();
        for (NeedStation* s : stations) {
            if (ej::num(s->adverts(), m.name, 0.0) <= 0.0) continue;
            const float d = glm::length(s->global_position() - from);
            if (d < best_d) {
                best = s;
                best_d = d;
            }
        }
        if (best) return best;
    }
    return nullptr;
}

engine::Node3D* Autonomy::free_toy() const {
    const PetPawn& pet = *pawn;
    const engine::Node* world = pet.parent();
    if (!world) return nullptr;
    for (const auto& child : world->children()) {
        auto* prop = dynamic_cast<Prop*>(child.get());
        if (!prop || prop->held_by || prop->is_queued_for_deletion()) continue;
        if (std::find(TOYS.begin(), TOYS.end(), prop->item_id) == TOYS.end()) continue;
        if (glm::length(prop->global_position() - pet.global_position()) < FETCH_RANGE) return prop;
    }
    return nullptr;
}

engine::Node3D* Autonomy::random_spot() {
    engine::Node* world = pawn->parent();
    if (!world) return nullptr;
    auto& rng = engine::os::global_random();
    auto* spot = world->make_child<engine::Node3D>("AutonomySpot");
    spot->set_global_position({float(rng.randf_range(-SPOT_X, SPOT_X)), 0.0f,
                               float(rng.randf_range(SPOT_Z_MIN, SPOT_Z_MAX))});
    // The marker frees itself; a goal still aiming at it then stops.
    actor_kit::after(*spot, SPOT_LIFE, [spot] { spot->queue_free(); });
    return spot;
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::Autonomy);
