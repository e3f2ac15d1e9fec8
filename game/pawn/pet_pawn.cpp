/*
 * Runs a player's pet: setup copies a species record and builds collision shapes, look, speech
 * bubble, camera rig and verb components from it, in that order. Each physics step then turns
 * stick input and camera yaw into velocity, slides the body, shoves what it hit and notes
 * landings. Each frame animates the rig parts, moves the camera and ages the bubble. The two loops
 * meet in `velocity` and `prev_velocity_`: the step saves the velocity from before the slide, and
 * the animation reads the difference as the acceleration that swings ears and tail. Barks and
 * pounces from others change the velocity and hand over to the play-dead component.
 */
#include "game/pawn/pet_pawn.h"

#include <algorithm>
#include <cmath>

#include "engine/app/window.h"
#include "engine/core/math.h"
#include "engine/core/plugins.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/input/input_map.h"
#include "engine/io/json.h"
#include "engine/os/os.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/shape.h"
#include "engine/physics/spring_arm_3d.h"
#include "engine/scene/animation_tree.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/standard_material3d.h"
#include "game/core/collision_layers.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/registry.h"
#include "game/pawn/pet_look.h"
#include "game/pawn/pet_model.h"

namespace grivvy {

namespace ej = engine::json;
namespace em = engine::math;
using engine::Node;
using engine::Node3D;
using glm::vec2;
using glm::vec3;

namespace {

// Body sizes when the species has none (m).
constexpr float DEFAULT_LENGTH = 0.9f;
constexpr float DEFAULT_HEIGHT = 0.42f;
constexpr float DEFAULT_WIDTH = 0.42f;
constexpr float DEFAULT_LEG_LENGTH = 0.3f;
constexpr float MIN_SIZE = 0.05f;  // a body record's sizes are kept within these (m)
constexpr float MAX_SIZE = 5.0f;

// Physics.
constexpr float FLOOR_SNAP = 0.3f;
constexpr float FLOOR_MAX_ANGLE_DEG = 50.0f;
constexpr float TURN_MIN_SPEED = 0.3f;   // slower than this the pet keeps its facing (m/s)
constexpr float SWIM_RISE_SPEED = 1.2f;  // m/s
constexpr float SWIM_DEPTH = 0.15f;      // how far under the surface the pet floats (m)
// Share of the vertical speed gap closed per second: in a step of 1/60 s, 4 / 60 or about 7% of
// it.
constexpr float SWIM_EASE = 4.0f;
constexpr float ZOOMIES_EVENT_SPEED = 7.0f;  // m/s
constexpr float ZOOMIES_EVENT_TIME = 2.0f;   // s
constexpr float LANDING_SPEED = 3.0f;        // falls faster than this thud (m/s)
// Shoves grow with a body's mass only up to this, so heavier things gain less and less speed.
constexpr float PUSH_MASS_MAX = 3.0f;        // kg
constexpr float SQUASH_KICK = 12.0f;

// Knocked over by others.
constexpr float BARK_KNOCK_STRENGTH = 0.9f;
constexpr float BARK_KNOCK_RANGE = 4.0f;  // m

// Camera.
constexpr float CAM_FOCUS_UP = 0.6f;
constexpr float CAM_RAGDOLL_FOCUS_UP = 0.4f;
constexpr float CAM_FOLLOW = 10.0f;
constexpr float CAM_YAW_SPEED = 2.6f;    // rad/s at full stick
constexpr float CAM_PITCH_SPEED = 1.8f;  // rad/s at full stick
constexpr float SPRING_LENGTH = 5.0f;
constexpr float SPRING_LENGTH_ZOOMIES = 6.5f;
constexpr float SPRING_MARGIN = 0.2f;
constexpr float FOV = 70.0f;
constexpr float FOV_ZOOMIES = 82.0f;
constexpr float MOUSE_YAW = 0.004f;    // rad per pixel
constexpr float MOUSE_PITCH = 0.003f;  // rad per pixel

// Speech bubble.
constexpr float BUBBLE_HEIGHT = 1.45f;

// Animation.
constexpr float PUFF_EVERY = 0.05f;  // s
constexpr float PUFF_LIFE = 0.5f;    // s
constexpr float PUFF_RADIUS = 0.12f;
constexpr float PUFF_MIN_SPEED = 6.0f;  // m/s
constexpr float SHAKE_FADE = 0.25f;     // s
// The animation's springs: stiffness pulls back toward rest (1/s^2), damping slows (1/s).
constexpr float SQUASH_STIFFNESS = 180.0f, SQUASH_DAMPING = 14.0f;
constexpr float EAR_FORCE_GAIN = 9.0f;  // how hard the body's acceleration swings the ears
constexpr float EAR_STIFFNESS = 90.0f, EAR_DAMPING = 7.0f;
constexpr float TAIL_SWAY_PUSH = 0.01f * 6.0f;  // sideways acceleration into tail sway
constexpr float TAIL_STIFFNESS = 60.0f, TAIL_DAMPING = 6.0f;

// The share of a gap to close in this step. At rate 10 a step of 0.016 s closes 0.16 of it; a
// stall of 0.2 s gives 1 and lands on the target, where an unclamped 2 would overshoot.
float fraction(float rate, float dt) { return std::clamp(rate * dt, 0.0f, 1.0f); }

float flat_speed(vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

/// Whether the touch controls are in use, which take the camera from the mouse.
bool touch_in_use(engine::Window* window) {
    return engine::os::has_arg("--touch") ||
           (Game::is_phone() && window && window->has_touch_screen());
}

/// `section` of `record` as an object, replacing a missing or malformed one with {}.
Json& ensure_object(Json& record, const char* section) {
    // The subscript adds a missing key, so the section exists in the record afterwards. `record`
    // must itself be an object.
    Json& s = record[section];
    if (!s.is_object()) s = Json::object();
    return s;
}

}  // namespace

Locomotion Locomotion::from(const Json& r) {
    // A mod's negative or absurd value must not send the pet flying: keep each in a sane range.
    Locomotion l;
    // The fallback passed in is the field's own default, read before the assignment replaces it.
    // With a limit of 100, a speed of 250 becomes 100 and one of -3 becomes 0.
    auto f = [&](const char* key, float fallback, float hi) {
        return float(ej::clamped(r, key, fallback, 0.0, hi));
    };
    l.walk_speed = f("walk_speed", l.walk_speed, 100.0f);
    l.zoomies_speed = f("zoomies_speed", l.zoomies_speed, 100.0f);
    l.swim_speed = f("swim_speed", l.swim_speed, 100.0f);
    l.ground_accel = f("ground_accel", l.ground_accel, 1000.0f);
    l.zoomies_accel = f("zoomies_accel", l.zoomies_accel, 1000.0f);
    l.air_accel = f("air_accel", l.air_accel, 1000.0f);
    l.turn_rate = f("turn_rate", l.turn_rate, 1000.0f);
    l.zoomies_turn_rate = f("zoomies_turn_rate", l.zoomies_turn_rate, 1000.0f);
    l.jump_velocity = f("jump_velocity", l.jump_velocity, 100.0f);
    l.double_jump_velocity = f("double_jump_velocity", l.double_jump_velocity, 100.0f);
    l.gravity_scale = f("gravity_scale", l.gravity_scale, 20.0f);
    l.push_strength = f("push_strength", l.push_strength, 20.0f);
    return l;
}

// The record starts as an empty object, so the queries that read it, such as `has_verb` and
// `loco`, have something to look in before `setup` has run.
PetPawn::PetPawn() : CharacterBody3D("PetPawn"), species_(std::make_unique<Json>(Json::object())) {}

PetPawn::~PetPawn() = default;

// Creates the section when it is absent, so callers can write to it. The physics step parses this
// section anew each time, so a changed value counts from the next step on.
Json& PetPawn::loco() { return ensure_object(*species_, "locomotion"); }

const Json& PetPawn::loco() const { return ej::object(*species_, "locomotion"); }

// ---- setup ----

void PetPawn::setup(const std::string& species_id, int index) {
    // 1. The species copy.
    player_index = std::max(index, 0);
    // Without a registry the pet still gets built, from an empty record and the default sizes.
    Registry* reg = Registry::get();
    *species_ = reg ? reg->get_species(species_id) : Json::object();
    if (!species_->is_object()) *species_ = Json::object();

    // 2. Players 2 to 4 wear a coat of their own.
    if (player_index > 0) {
        // Coats count from the first joiner: index 1 takes coat 0, and the modulo starts over when
        // the coats run out. This has to come before the look is built, because the look is given
        // this same body record.
        Json* body = species_->contains("body") ? &(*species_)["body"] : nullptr;
        if (body && body->is_object())
            (*body)["coat_color"] = PLAYER_COATS[size_t(player_index - 1) % PLAYER_COATS.size()];
    }
    // The standard sections exist from here on, so that references to them stay valid.
    for (const char* section : {"body", "locomotion", "mouth", "sounds"})
        ensure_object(*species_, section);

    // 3-4. Name, groups, physics.
    set_name("Player_" + ej::text(*species_, "id", "pet"));
    add_to_group("player_pet");
    add_to_group("reactable");
    set_collision_layer(layers::PETS);
    set_collision_mask(layers::WORLD | layers::PROPS | layers::PETS | layers::CHARACTERS);
    floor_snap_length = FLOOR_SNAP;
    floor_max_angle = em::deg_to_rad(FLOOR_MAX_ANGLE_DEG);

    // 5. Body, look, bubble, camera.
    const Json& body = ej::object(*species_, "body");
    // A size of 0 in the record becomes 0.05 m, so no shape below is built with a zero or negative
    // radius.
    auto size = [&](const char* key, float fallback) {
        return float(ej::clamped(body, key, fallback, MIN_SIZE, MAX_SIZE));
    };
    const float L = size("length", DEFAULT_LENGTH);
    const float H = size("height", DEFAULT_HEIGHT);
    const float W = size("width", DEFAULT_WIDTH);
    const float G = size("leg_length", DEFAULT_LEG_LENGTH);
    build_shapes(L, H, W, G);
    // Both look builders work under this node, so it has to exist before them.
    visual = make_child<Node3D>("Visual");
    // The model builder gives up only before it has added anything, so after a false the plush
    // look starts from an empty "Visual".
    if (!build_model_body(body, L, H, W, G)) PetLook::build(*this, body, L, H, W, G);
    build_bubble();
    build_camera_rig();

    // 6-9. Components.
    add_components();
}

// With the default sizes the torso capsule has radius 0.231 and length 1.068, centred 0.49 m up,
// so its underside is at about 0.26 m. The paws reach from the ground to 0.405 m and so overlap
// it, leaving no gap between them.
void PetPawn::build_shapes(float L, float H, float W, float G) {
    // A capsule lying along the pet's length, and two paws that carry it over bumps.
    auto torso = std::make_shared<engine::CapsuleShape3D>(W * 0.55f, L + W * 0.4f);
    auto* t = make_child<engine::CollisionShape3D>(torso, "TorsoShape");
    t->set_position({0, G + H * 0.5f - 0.02f, 0});
    // A quarter turn about x lays the capsule along z, the axis the pet faces along.
    t->set_rotation({em::PI * 0.5f, 0, 0});
    const float paw_r = (G + H * 0.25f) * 0.5f;
    auto paw = std::make_shared<engine::SphereShape3D>(paw_r);
    for (float z : {-L * 0.3f, L * 0.3f}) {
        auto* p = make_child<engine::CollisionShape3D>(paw, "PawShape");
        // Raised by its own radius, each paw touches y = 0, which makes the pet's origin its
        // ground point.
        p->set_position({0, paw_r, z});
    }
}

// False tells `setup` to build the plush look instead.
bool PetPawn::build_model_body(const Json& body, float L, float H, float W, float G) {
    return PetModel::build(*this, body, L, H, W, G);
}

void PetPawn::build_bubble() {
    auto* b = make_child<engine::Label3D>("Bubble");
    b->set_position({0, BUBBLE_HEIGHT, 0});
    b->set_font_size(48);
    b->set_outline_size(12);
    b->set_pixel_size(0.006f);
    b->set_billboard(true);
    b->set_no_depth_test(true);
    b->hide();
    bubble = b;
}

void PetPawn::build_camera_rig() {
    auto* rig = make_child<Node3D>("CameraRig");
    // Top level detaches the rig from the pet's transform, so a turning pet does not swing the
    // view. `update_camera` has to move the rig itself for the same reason. Yaw sits on the rig,
    // pitch on its child and distance on the arm, so each can change alone.
    rig->set_top_level(true);
    rig->set_rotation({0, cam_yaw, 0});
    auto* pitch = rig->make_child<Node3D>("Pitch");
    pitch->set_rotation({cam_pitch, 0, 0});
    auto* arm = pitch->make_child<engine::SpringArm3D>("SpringArm");
    arm->set_spring_length(SPRING_LENGTH);
    // Only the world shortens the arm; props, pets and characters passing behind the pet do not
    // pull the camera in.
    arm->set_collision_mask(layers::WORLD);
    arm->set_margin(SPRING_MARGIN);
    auto* cam = arm->make_child<engine::Camera3D>("Camera");
    cam->set_fov(FOV);
    // Player 1's view is the main one: a joiner's camera is current only where no other is
    // (until the split-screen layout gives each its own view).
    if (player_index == 0) cam->make_current();
    cam_rig = rig;
    cam_pitch_node_ = pitch;
    spring_arm_ = arm;
    camera = cam;
}

// Runs last in `setup`, so components are created for a pet that already has its shapes, look and
// camera. A script that does not exist or yields nothing is skipped, and the pet goes without it.
void PetPawn::add_components() {
    auto add = [this](const char* script, const std::string& name) {
        if (!engine::Plugins::exists(script)) return;
        std::unique_ptr<Node> c = engine::Plugins::create(script);
        if (!c) return;
        c->set_name(name);
        add_child(std::move(c));
    };
    // The name has to be the pascal case of the verb, since `get_component` finds a component by
    // exactly that name.
    for (const ComponentScript& c : COMPONENTS)
        if (has_verb(c.verb)) add(c.script, engine::Plugins::pascal_case(c.verb));
    add(ELEMENT_STATE_SCRIPT, "ElementState");
    if (species_->contains("needs")) add(NEEDS_SCRIPT, "Needs");
    for (const std::string& script : Registry::scripts_in(EXTRA_FOLDER)) {
        std::unique_ptr<Node> c = engine::Plugins::create(script);
        if (!c) continue;
        // The filter is asked before the component joins the tree, so a refused one never becomes
        // a child. Components without a filter are always added.
        if (auto* filter = dynamic_cast<PetComponentFilter*>(c.get());
            filter && !filter->applies(*this))
            continue;  // refused: freed here
        c->set_name(engine::Plugins::pascal_case(engine::Plugins::base_name(script)));
        add_child(std::move(c));
    }
    if (player_index == 0) add(AUTONOMY_SCRIPT, "Autonomy");
}

// ---- queries and small operations ----

std::string PetPawn::act(std::string_view action) const {
    // Player 1 uses the plain action names; the others get a prefix counted from 2, so index 1
    // turns "jump" into "p2_jump".
    if (player_index <= 0) return std::string(action);
    std::string name = std::to_string(player_index + 1);
    name.insert(name.begin(), 'p');
    name += '_';
    name += action;
    return name;
}

bool PetPawn::has_verb(std::string_view verb) const {
    // Entries that are not strings are passed over, so a malformed list costs only its bad
    // entries.
    for (const Json& v : ej::array(*species_, "verbs"))
        if (v.is_string() && v.get_ref<const std::string&>() == verb) return true;
    return false;
}

Node* PetPawn::get_component(std::string_view verb) const {
    return find_child(engine::Plugins::pascal_case(verb));
}

// The pet faces its local -z; the turn in `physics_process` and the puffs behind the pet rely on
// the same convention.
vec3 PetPawn::forward() const { return em::safe_normalize(-global_transform().basis[2]); }

// Kicks the speed of the squash spring rather than the squash itself, so the shape swings into it
// over the next frames. Positive amounts flatten the pet, negative ones stretch it.
void PetPawn::squash(float amount) { squash_speed_ += amount * SQUASH_KICK; }

void PetPawn::launch(vec3 v) {
    velocity = v;
    // No jumps in mid-flight: the count is refilled only by a physics step that starts on the
    // floor or swimming.
    jumps_left_ = 0;
}

void PetPawn::say(const std::string& text, float seconds) {
    if (!bubble) return;
    bubble->set_text(text);
    bubble->show();
    bubble_left_ = seconds;
}

vec2 PetPawn::move_input() const {
    // A bot's direction wins over the stick; a zero one leaves control with the player.
    if (bot_input != vec2(0.0f)) return bot_input;
    if (!tree()) return vec2(0.0f);
    const auto& in = engine::InputMap::of(*tree());
    return in.get_vector(act("move_left"), act("move_right"), act("move_forward"),
                         act("move_back"));
}

void PetPawn::play_sound(const std::string& sound, float pitch, float volume_db) {
    if (Game* g = Game::get()) g->play_sfx(sound, global_position(), pitch, volume_db);
}

PlayDeadHooks* PetPawn::play_dead() const { return get_component_as<PlayDeadHooks>("play_dead"); }

// Null both for a pet without the play-dead component and when that component has no ragdoll at
// present, so callers can use it as the test for being flopped.
engine::RigidBody3D* PetPawn::flopped_torso() const {
    PlayDeadHooks* pd = play_dead();
    return pd ? pd->ragdoll() : nullptr;
}

float PetPawn::water_surface() const {
    if (!tree()) return 0.0f;
    // The first node of the group that can tell its surface decides; with none the surface is
    // taken to be at 0.
    for (Node* n : tree()->nodes_in_group("water"))
        if (auto* w = dynamic_cast<WaterSurface*>(n)) return w->surface_y();
    return 0.0f;
}

// ---- the physics step ----

void PetPawn::physics_process(double dt_d) {
    // 1. Locked: the pet stays exactly where it is, also in mid-air.
    if (control_locked || !tree()) return;
    const float dt = float(dt_d);
    const Locomotion lc = Locomotion::from(loco());
    auto& in = engine::InputMap::of(*tree());
    const bool on_floor = is_on_floor();

    // 2. The wish direction, relative to the camera.
    vec2 stick = move_input();
    vec3 local(stick.x, 0.0f, stick.y);
    const float c = std::cos(cam_yaw), s = std::sin(cam_yaw);
    // Turns the stick by the camera's yaw: at a yaw of 90 degrees, forward (0, 0, -1) becomes (-1,
    // 0, 0). The limit keeps a diagonal from being faster than straight ahead but leaves a
    // half-tilted stick at half speed.
    vec3 wish =
        em::limit_length(vec3(local.x * c + local.z * s, 0.0f, -local.x * s + local.z * c), 1.0f);

    // 3-4. Modes.
    zoomies = (in.is_action_pressed(act("zoomies")) || bot_zoomies) && has_verb("zoomies") &&
              in_water == 0;
    // Never true together with `zoomies`, which needs the pet out of the water. A pet in water
    // without the verb keeps walking speed and gravity.
    const bool swimming = in_water > 0 && has_verb("swim");

    // 5-6. Top speed and acceleration.
    float top = zoomies ? lc.zoomies_speed : swimming ? lc.swim_speed : lc.walk_speed;
    top *= speed_mult * mood_mult;
    float accel = zoomies ? lc.zoomies_accel : lc.ground_accel;
    // In the air this replaces the zoomies acceleration as well.
    if (!on_floor && !swimming) accel = lc.air_accel;

    // 7. Horizontal velocity.
    const vec3 flat = em::move_toward(vec3(velocity.x, 0.0f, velocity.z), wish * top, accel * dt);
    // Only x and z are written back, which leaves falling and jumping to the next part. The change
    // per step is capped: 30 m/s² over 1/60 s allows 0.5 m/s, and a released stick brakes at that
    // same rate because the wish is then zero.
    velocity.x = flat.x;
    velocity.z = flat.z;

    // 8. Vertical velocity.
    if (swimming) {
        // With the surface at 2.0, a pet below 1.85 rises toward 1.2 m/s; from there up its
        // vertical speed eases to zero. Gravity is not applied in this branch.
        float target = global_position().y < water_surface() - SWIM_DEPTH ? SWIM_RISE_SPEED : 0.0f;
        velocity.y = em::lerp(velocity.y, target, fraction(SWIM_EASE, dt));
    } else if (!on_floor) {
        engine::PhysicsWorld* world = engine::PhysicsWorld::of(this);
        // Only the strength of the world's gravity is used; the pull is straight down whatever its
        // direction.
        float g = world ? glm::length(world->gravity()) : engine::PhysicsWorld::DEFAULT_GRAVITY;
        velocity.y -= g * lc.gravity_scale * dt;
    }

    // 9-10. Jumps.
    if (on_floor || swimming) jumps_left_ = has_verb("double_jump") ? 2 : 1;
    if (in.is_action_just_pressed(act("jump")) && has_verb("jump") && !build_mode)
        _try_jump(swimming);

    // 11. Turn toward the direction of travel.
    const float h = flat_speed(velocity);
    if (h > TURN_MIN_SPEED) {
        vec3 rot = rotation();
        // Matches the -z facing: travel along -z gives 0, travel along +x gives minus a quarter
        // turn.
        float target = std::atan2(-velocity.x, -velocity.z);
        float rate = zoomies ? lc.zoomies_turn_rate : lc.turn_rate;
        rot.y = em::lerp_angle(rot.y, target, fraction(rate, dt));
        set_rotation(rot);
    }

    // 12. One "zoomies" event per run of zoomies at full tilt.
    if (!zoomies) {
        zoomies_time_ = 0.0f;
        zoomies_spent_ = false;
    } else if (h > ZOOMIES_EVENT_SPEED && !zoomies_spent_) {
        // Counts only steps above the event speed. Slowing down pauses the count, and only the end
        // of the zoomies resets it and allows another event.
        zoomies_time_ += dt;
        if (zoomies_time_ > ZOOMIES_EVENT_TIME) {
            zoomies_spent_ = true;
            if (Game* g = Game::get()) g->emit_event("zoomies");
        }
    }

    // 13. Move and shove.
    prev_velocity_ = velocity;
    // The slide may change `velocity`, so the copy taken just before it is what the shove, the
    // landing test and the animation use.
    move_and_slide();
    push_bodies(lc.push_strength);

    // 14. Landing.
    const bool now_on_floor = is_on_floor();
    if (now_on_floor && !was_on_floor_ && prev_velocity_.y < -LANDING_SPEED) {
        // A landing at 6 m/s squashes by 0.5; from 7.2 m/s on it stays at 0.6.
        squash(std::clamp(-prev_velocity_.y / 12.0f, 0.1f, 0.6f));
        play_sound("thud", 1.4f, -10.0f);
    }
    // Updated after the test above, so a landing thuds once and not on each step spent on the
    // floor.
    was_on_floor_ = now_on_floor;
}

void PetPawn::_try_jump(bool swimming) {
    if (jumps_left_ <= 0) return;
    const Locomotion lc = Locomotion::from(loco());
    // Still the floor state of the previous slide, since the jump is decided before this step's
    // move.
    const bool first = is_on_floor() || swimming;
    velocity.y = first ? lc.jump_velocity : lc.double_jump_velocity;
    --jumps_left_;
    squash(-0.35f);
    play_sound("boing", first ? 1.0f : 1.4f, -6.0f);
    if (!first) say(tr("hup!"), 0.5f);
}

void PetPawn::push_bodies(float push) {
    // Callbacks may move things around: work from a copy of this slide's contacts.
    const std::vector<engine::SlideCollision> contacts = slide_collisions();
    // The speed from before the slide, because hitting the body may already have taken it away.
    const float speed = flat_speed(prev_velocity_);
    for (const engine::SlideCollision& contact : contacts) {
        Node* n = contact.collider.get();
        if (!n) continue;
        if (auto* body = dynamic_cast<engine::RigidBody3D*>(n); body && !body->frozen()) {
            vec3 dir = -contact.normal;
            // A pet standing on a body has a contact direction pointing down; that part is
            // dropped, so its weight does not hammer the body, and 0.1 adds a slight lift.
            dir.y = std::max(dir.y, 0.0f) + 0.1f;
            // At 8 m/s with a push of 1, a 2 kg body gets an impulse of about 4 and leaves at 2
            // m/s. A 6 kg one counts as 3 kg, gets 6 and leaves at 1 m/s.
            vec3 impulse = dir * speed * push * std::min(body->mass(), PUSH_MASS_MAX) * 0.25f;
            body->apply_impulse(impulse, contact.position - body->global_position());
        }
        // Separate from the shove: a body that is also a reactor gets both, and a frozen one still
        // hears of the bump. The collider is looked up afresh instead of reusing the earlier
        // pointer.
        if (auto* bumped = dynamic_cast<BumpReactor*>(contact.collider.get()))
            bumped->on_bumped(*this, prev_velocity_);
    }
}

// ---- hooks ----

void PetPawn::on_bark(float strength, vec3 origin, Node* from) {
    if (from == this || strength < BARK_KNOCK_STRENGTH) return;
    const vec3 pos = global_position();
    if (glm::length(pos - origin) > BARK_KNOCK_RANGE) return;
    PlayDeadHooks* pd = play_dead();
    if (!pd || control_locked) return;
    // Added to the pet's own motion, where a pounce replaces it. It is set before `flop`, so the
    // knocked velocity is in place when the flop begins.
    velocity += em::safe_normalize(pos - origin) * 4.0f + vec3(0, 2.0f, 0);
    pd->flop(1.5f);
}

void PetPawn::on_pounce(Node* from) {
    if (from == this) return;
    PlayDeadHooks* pd = play_dead();
    if (!pd || control_locked) return;
    // Stays zero when the pouncer is not a character body; the pet is then only tossed upward.
    vec3 theirs(0.0f);
    if (auto* body = dynamic_cast<engine::CharacterBody3D*>(from)) theirs = body->velocity;
    velocity = theirs * 0.6f + vec3(0, 3.0f, 0);
    pd->flop(2.0f);
    if (Game* g = Game::get()) g->emit_event("dogpile");
}

// ---- frames: animation, camera, bubble ----

void PetPawn::process(double dt_d) {
    const float dt = float(dt_d);
    animate(dt);
    update_camera(dt);
    age_bubble(dt);
}

void PetPawn::update_camera(float dt) {
    if (!tree()) return;
    // 1. The look stick.
    const auto& in = engine::InputMap::of(*tree());
    vec2 look =
        in.get_vector(act("look_left"), act("look_right"), act("look_up"), act("look_down"));
    // Yaw may grow without bound, while pitch is clamped so that the view cannot tip over.
    cam_yaw -= look.x * CAM_YAW_SPEED * dt;
    cam_pitch = std::clamp(cam_pitch - look.y * CAM_PITCH_SPEED * dt, PITCH_MIN, PITCH_MAX);

    // 2-3. Follow the pet (or its ragdoll).
    vec3 focus = global_position() + vec3(0, CAM_FOCUS_UP, 0);
    if (engine::RigidBody3D* torso = flopped_torso())
        focus = torso->global_position() + vec3(0, CAM_RAGDOLL_FOCUS_UP, 0);
    if (Node3D* rig = cam_rig.get()) {
        // The position trails the focus smoothly, but the yaw below is set at once, so looking
        // around has no lag.
        rig->set_global_position(em::lerp(rig->global_position(), focus, fraction(CAM_FOLLOW, dt)));
        rig->set_global_rotation({0, cam_yaw, 0});
    }
    if (Node3D* pitch = cam_pitch_node_.get()) pitch->set_rotation({cam_pitch, 0, 0});

    // 4. Pull back and widen the view during zoomies.
    if (engine::SpringArm3D* arm = spring_arm_.get())
        arm->set_spring_length(em::lerp(
            arm->spring_length(), zoomies ? SPRING_LENGTH_ZOOMIES : SPRING_LENGTH, dt * 2.0f));
    if (engine::Camera3D* cam = camera.get())
        cam->set_fov(em::lerp(cam->fov(), zoomies ? FOV_ZOOMIES : FOV, dt * 3.0f));
}

void PetPawn::unhandled_input(const engine::InputEvent& event) {
    // Mouse look is player 1's, and only while the touch controls leave the mouse alone.
    if (player_index != 0 || !tree()) return;
    engine::Window* window = tree()->find_server<engine::Window>();
    if (!window || !window->is_open() || touch_in_use(window)) return;
    if (event.type == engine::InputType::MouseMotion && window->mouse_captured()) {
        // Mouse movement is already a distance, so it is not multiplied by the frame time: 100
        // pixels turn the view by 0.4 rad.
        cam_yaw -= event.relative.x * MOUSE_YAW;
        cam_pitch = std::clamp(cam_pitch - event.relative.y * MOUSE_PITCH, PITCH_MIN, PITCH_MAX);
    } else if (event.type == engine::InputType::MouseButton && event.pressed &&
               !window->mouse_captured()) {
        window->set_mouse_captured(true);
    }
}

void PetPawn::age_bubble(float dt) {
    // At zero the bubble is already dealt with, so the hiding below happens once per message.
    if (bubble_left_ <= 0.0f) return;
    bubble_left_ -= dt;
    if (bubble_left_ <= 0.0f) {
        bubble_left_ = 0.0f;
        if (bubble) bubble->hide();
    }
}

void PetPawn::animate(float dt) {
    // 1-2. Gait.
    const float h = flat_speed(velocity);
    const bool on_ground = is_on_floor() || control_locked;
    // The phase keeps running at rest, at 4 rad/s, and reaches 15 rad/s at 5 m/s. A standing pet's
    // legs stay still because `amp` is then zero; walking at 2.5 m/s gives 0.5 * 0.8 = 0.4.
    gait_phase_ += dt * (4.0f + h * 2.2f);
    const float amp = em::clamp01(h / 5.0f) * (zoomies ? 1.3f : 0.8f);

    // 3. A flopped pet's look rides its ragdoll.
    if (flopped_torso()) return;

    // 4. A model's walk blend follows the speed.
    if (engine::AnimationTree* blend = anim_blend.get())
        blend->blend_position = std::clamp(h, 0.0f, anim_top_speed);

    // 5. Legs: a trot, a bound during zoomies, tucked in the air, paddling while digging.
    if (legs.size() == 4) {
        const float P = em::PI;
        // Legs 0 and 1 are the front pair, 2 and 3 the back. The trot moves the diagonals 0 with 3
        // and 1 with 2; the bound moves front and back pairs in turn.
        const float trot[4] = {0.0f, P, P, 0.0f};
        const float bound[4] = {0.0f, 0.0f, P, P};
        for (int i = 0; i < 4; ++i) {
            Node3D* leg = legs[size_t(i)].get();
            if (!leg) continue;
            const bool front = i < 2;
            float swing = std::sin(gait_phase_ + (zoomies ? bound[i] : trot[i])) * amp;
            if (!on_ground) swing = front ? 0.9f : -0.9f;
            // Comes last so that digging wins over both gait and air tuck. The front paws are half
            // a turn apart and so alternate.
            if (dig_pose > 0.0f && front)
                swing = std::sin(gait_phase_ * 4.0f + float(i) * P) * 1.1f;
            vec3 rot = leg->rotation();
            // Easing toward the swing hides the jump when the pose switches between gait, tuck and
            // digging.
            rot.x = em::lerp_angle(rot.x, swing, fraction(18.0f, dt));
            leg->set_rotation(rot);
        }
    }

    // 6. What the last slide did to the velocity, in world and in the pet's own frame.
    const vec3 a = (velocity - prev_velocity_) / std::max(dt, 0.001f);
    // With scale removed the basis is a pure rotation, so its transpose is its inverse and takes
    // world vectors into the pet's frame.
    const glm::mat3 basis = global_transform().orthonormalized().basis;
    const vec3 a_local = glm::transpose(basis) * a;

    // 7. Squash and stretch.
    squash_speed_ += (-squash_ * SQUASH_STIFFNESS - squash_speed_ * SQUASH_DAMPING) * dt;
    // Uses the speed just updated, which keeps a stepped spring steadier than using the old one.
    // The damping is well below critical, about 27 for this stiffness, so the body wobbles before
    // it settles.
    squash_ += squash_speed_ * dt;

    Node3D* vis = visual.get();
    if (vis) {
        // 8. Bob, squash, nose down while digging and up while charging.
        vis->set_position(
            {0, std::abs(std::sin(gait_phase_)) * 0.05f * amp - charge_pose * 0.12f, 0});
        // A squash of 0.1 makes the look 10% lower, 5% wider and 3% longer, as if it kept its
        // stuffing.
        vis->set_scale({1.0f + squash_ * 0.5f, 1.0f - squash_, 1.0f + squash_ * 0.3f});
        vec3 rot = vis->rotation();
        rot.x = em::lerp(rot.x, -dig_pose * 0.35f + charge_pose * 0.15f, fraction(10.0f, dt));

        // 9. Shake-off wobble, zoomies lean, or settle.
        if (shake_t > 0.0f) {
            shake_t = std::max(shake_t - dt, 0.0f);
            // Full strength until the last 0.25 s, then fading: with 0.125 s left the wobble is at
            // half, so it ends without a snap.
            const float envelope = em::clamp01(shake_t / SHAKE_FADE);
            rot.z = std::sin(shake_t * 55.0f) * 0.38f * envelope;
            rot.y = std::sin(shake_t * 55.0f + 1.3f) * 0.12f * envelope;
        } else if (zoomies && h > PUFF_MIN_SPEED) {
            const vec3 right = basis[0];
            const float lean = std::clamp(-0.02f * glm::dot(a, right), -0.4f, 0.4f);
            rot.z = em::lerp(rot.z, lean, fraction(6.0f, dt));
            puff_timer_ -= dt;
            if (puff_timer_ <= 0.0f) {
                // Adding the interval keeps the overrun, so puffs hold their average pace: -0.01
                // becomes 0.04. After a long stall the timer is still negative and starts over,
                // giving one puff instead of a burst.
                puff_timer_ += PUFF_EVERY;
                if (puff_timer_ <= 0.0f) puff_timer_ = PUFF_EVERY;
                leave_puff();
            }
        } else {
            rot.z = em::lerp(rot.z, 0.0f, fraction(6.0f, dt));
            rot.y = em::lerp(rot.y, 0.0f, fraction(10.0f, dt));
        }
        vis->set_rotation(rot);
    }

    // 10. Springy ears; sad ears droop.
    const float sad = em::clamp01((1.0f - mood_mult) / 0.3f);
    // One spring drives both ears: x is their shared pitch, y their roll. The clamps keep a sudden
    // stop or a launch from flinging them too far.
    const vec2 force(std::clamp(a_local.z * 0.02f + velocity.y * 0.06f, -2.0f, 2.0f),
                     std::clamp(a_local.x * 0.02f, -2.0f, 2.0f));
    ear_speed_ +=
        (force * EAR_FORCE_GAIN - ear_angle_ * EAR_STIFFNESS - ear_speed_ * EAR_DAMPING) * dt;
    ear_angle_ += ear_speed_ * dt;
    // A `mood_mult` of 0.85 is half sad and adds 0.35 to the resting 0.25; at 0.7 or less the
    // droop is complete.
    const float ear_pitch = std::clamp(0.25f + sad * 0.7f + ear_angle_.x, -1.4f, 1.4f);
    for (size_t i = 0; i < ears.size() && i < 2; ++i) {
        if (Node3D* ear = ears[i].get()) {
            // Mirrored signs make the ears roll as a pair.
            float roll = i == 0 ? -0.5f + ear_angle_.y : 0.5f - ear_angle_.y;
            ear->set_rotation({ear_pitch, 0, std::clamp(roll, -1.5f, 1.5f)});
        }
    }

    // 11. The tail wags with the wag amount and sways into turns; happy rises, sad drops.
    if (Node3D* t = tail.get()) {
        const float clock = float(double(engine::os::ticks_msec()) / 1000.0);
        const float wag =
            std::sin(clock * (8.0f + wag_amount * 18.0f)) * (0.15f + wag_amount * 0.9f);
        const float pull = -a_local.x * TAIL_SWAY_PUSH - tail_sway_ * TAIL_STIFFNESS -
                           tail_sway_speed_ * TAIL_DAMPING;
        tail_sway_speed_ += pull * dt;
        tail_sway_ += tail_sway_speed_ * dt;
        vec3 rot = t->rotation();
        // Wag and sway are set directly, as both already move smoothly; only the lift below is
        // eased.
        rot.y = wag + tail_sway_;
        rot.x = em::lerp(rot.x, -0.6f + wag_amount * 0.3f + sad * 0.9f, fraction(6.0f, dt));
        t->set_rotation(rot);
    }
}

void PetPawn::leave_puff() {
    // The puff hangs under the pet's parent, so it stays where it was left while the pet runs on.
    Node* world = parent();
    if (!world) return;
    // A material of its own for each puff, because the fade changes its alpha; the mesh is shared.
    auto material = std::make_shared<engine::StandardMaterial3D>(engine::Color(1, 1, 1, 0.6f));
    material->unshaded = true;
    material->transparency = engine::StandardMaterial3D::Transparency::Alpha;
    auto* puff = world->make_child<engine::MeshInstance3D>("ZoomPuff");
    puff->set_mesh(PetLook::sphere(PUFF_RADIUS));
    puff->set_material_override(material);
    puff->set_cast_shadow(false);
    puff->set_global_position(global_position() + vec3(0, 0.1f, 0) - forward() * 0.5f);
    auto tween = puff->create_tween();
    tween->set_parallel(true);
    tween->tween_property<vec3>([puff] { return puff->scale(); },
                                [puff](vec3 s) { puff->set_scale(s); }, vec3(2.5f), PUFF_LIFE);
    tween->tween_method<float>([material](float alpha) { material->albedo_color.a = alpha; }, 0.6f,
                               0.0f, PUFF_LIFE);
    // Chained after the parallel growth and fade, so the puff is freed only once both have ended.
    tween->chain().tween_callback([puff] { puff->queue_free(); });
}

}  // namespace grivvy
