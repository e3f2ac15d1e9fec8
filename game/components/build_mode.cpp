#include "game/components/build_mode.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/app/window.h"
#include "engine/core/math.h"
#include "engine/core/plugins.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/io/json.h"
#include "engine/os/os.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/primitives/plane_mesh.h"
#include "engine/scene/shader_material.h"
#include "engine/scene/standard_material3d.h"
#include "game/core/collision_layers.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/registry.h"
#include "game/pawn/pet_pawn.h"
#include "game/ui/prompts.h"
#include "game/world/ghost_blueprint.h"

namespace grivvy {

namespace ej = engine::json;
namespace em = engine::math;
using engine::Color;
using engine::Transform3D;
using glm::vec2;
using glm::vec3;

namespace {

// The fly camera.
constexpr float CAM_FOV = 70.0f;        // degrees, for a pet without a camera of its own
constexpr float GLIDE_PITCH = 0.8f;     // rad it ends up looking down
constexpr float GLIDE_ABOVE = 2.0f;     // m above the pet camera's height it glides to ...
constexpr float GLIDE_MIN_H = 4.5f;     // ... and at least this high (m)
constexpr float CAM_FOLLOW = 12.0f;     // share of the way to the target per second
constexpr float CAM_TURN = 16.0f;       // share of the turn per second
constexpr float VERTICAL_SHARE = 0.8f;  // of the fly speed up and down
constexpr float MOUSE_YAW = 0.004f;     // rad per pixel
constexpr float MOUSE_PITCH = 0.003f;   // rad per pixel

// The aim.
constexpr float UP_FACING = 0.6f;     // a hit whose normal rises more than this is a floor
constexpr float DOWN_FACING = 0.05f;  // a ray dropping more than this meets the ground
constexpr float LEVEL_AHEAD = 8.0f;   // m ahead of the camera when looking level or up

// The look.
constexpr Color GHOST_VALID{0.3f, 1.0f, 0.4f, 0.35f};
constexpr Color GHOST_BLOCKED{1.0f, 0.3f, 0.3f, 0.35f};
constexpr Color GHOST_SNAPPED{0.3f, 0.9f, 1.0f, 0.4f};
constexpr Color GRID_TINT{0.3f, 1.0f, 0.4f, 0.6f};
constexpr float GRID_ALPHA = 0.7f;
constexpr float GRID_MARGIN = 3.0f;  // m the grid reaches past the footprint
constexpr float GRID_LIFT = 0.03f;   // m over the ghost's bottom
constexpr int LABEL_FONT = 40, LABEL_OUTLINE = 10;
constexpr float LABEL_PIXEL = 0.006f, LABEL_ABOVE = 0.6f;

// Demolishing.
constexpr float DEMOLISH_REACH = 2.5f;  // m from the ghost's centre

float fraction(float rate, float dt) { return std::clamp(rate * dt, 0.0f, 1.0f); }

/// The nearest multiple of the grid, halves rounded up.
float on_grid(float v) { return std::floor(v / BuildMode::GRID + 0.5f) * BuildMode::GRID; }

/// The yard box: x and z within +-16 m, heights 1 to 12 m.
vec3 in_yard_box(vec3 p) {
    const float h = BuildMode::YARD_HALF;
    return {std::clamp(p.x, -h, h), std::clamp(p.y, BuildMode::CAM_MIN_Y, BuildMode::CAM_MAX_Y),
            std::clamp(p.z, -h, h)};
}

/// The ground direction of a view turned `yaw`.
vec3 flat_of(float yaw) { return {-std::sin(yaw), 0.0f, -std::cos(yaw)}; }

/// `v` turned `yaw` about the vertical axis.
vec3 turned(vec3 v, float yaw) {
    const float c = std::cos(yaw), s = std::sin(yaw);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

/// Whether the touch controls are in use, which take the camera from the mouse.
bool touch_in_use(engine::Window* window) {
    return Prompts::touch || engine::os::has_arg("--touch") ||
           (Game::is_phone() && window && window->has_touch_screen());
}

/// The translated name of an item ("Mystery Thing" for one no pack defines).
std::string item_name(const std::string& id) {
    const Registry* reg = Registry::get();
    if (!reg) return tr(id);
    return tr(ej::text(reg->get_item(id), "name", id));
}

}  // namespace

BuildMode::BuildMode() : engine::Node("Build") {}

BuildMode::~BuildMode() = default;

void BuildMode::enter_tree() { pawn = dynamic_cast<PetPawn*>(parent()); }

void BuildMode::exit_tree() {
    // Leaving with the mode on (the pet freed, the component taken off): the pet gets its view
    // and its legs back, and no fly camera stays behind in the pet's rig.
    if (active) {
        active = false;
        if (PetPawn* pet = pawn.get()) {
            pet->build_mode = false;
            pet->speed_mult = 1.0f;
        }
    }
    drop_camera();
}

engine::Node* BuildMode::world() const {
    PetPawn* pet = pawn.get();
    return pet ? pet->parent() : nullptr;
}

std::string BuildMode::hint(int player_index) {
    return trf(
        "%s Place   [%s] Change   %s Turn   %s Exit (hold: Demolish)",
        {Prompts::tag("build_place", player_index),
         Prompts::pair("build_prev", "build_next", player_index),
         Prompts::tag("build_rotate", player_index), Prompts::tag("build_cancel", player_index)});
}

// ---- every physics frame ----

void BuildMode::physics_process(double dt_d) {
    PetPawn* pet = pawn.get();
    if (!pet || !tree()) return;
    const float dt = float(dt_d);
    const auto& in = engine::InputMap::of(*tree());

    // 1. The build button turns the mode on and off, unless the pet is locked.
    if (in.is_action_just_pressed(pet->act("build")) && !pet->control_locked) set_active(!active);
    // 2. Off, or on but idle while locked.
    if (!active || pet->control_locked) return;

    // 3. Nothing to build yet.
    const std::vector<const Json*> options = _unlocked();
    if (options.empty()) {
        pet->say(tr("sniff stuff to learn builds!"), 1.5f);
        set_active(false);
        return;
    }
    // 4. The pet stands still.
    pet->bot_input = vec2(0.0f);
    pet->speed_mult = 0.0f;
    // 5.
    fly(dt);
    // 6. Choosing and turning.
    if (in.is_action_just_pressed(pet->act("build_next"))) ++_index;
    if (in.is_action_just_pressed(pet->act("build_prev"))) --_index;
    if (in.is_action_just_pressed(pet->act("build_rotate"))) _rot += TURN_STEP;
    // 7. The selection, wrapped into the list, and its ghost.
    const int n = int(options.size());
    _index = ((_index % n) + n) % n;
    const Json& bp = *options[size_t(_index)];
    update_ghost(bp);
    // 8. Placing.
    if (in.is_action_just_pressed(pet->act("build_place"))) {
        if (_valid)
            _place(bp);
        else
            pet->say(tr("no room!"), 0.8f);
        return;
    }
    // 9. Cancel: a tap leaves, a hold demolishes.
    cancel_hold(dt);
}

void BuildMode::cancel_hold(float dt) {
    PetPawn* pet = pawn.get();
    const auto& in = engine::InputMap::of(*tree());
    if (in.is_action_pressed(pet->act("build_cancel"))) {
        if (_demolish_t == -2.0f) return;  // one demolish per hold
        _demolish_t = std::max(_demolish_t, 0.0f) + dt;
        if (_demolish_t >= DEMOLISH_HOLD) {
            _demolish_t = -2.0f;
            demolish_near_ghost();
        }
        return;
    }
    // A release after a short press leaves; one after a demolish stays.
    const bool tapped = _demolish_t >= 0.0f;
    _demolish_t = -1.0f;
    if (tapped) set_active(false);
}

std::vector<const Json*> BuildMode::_unlocked() const {
    std::vector<const Json*> out;
    const Registry* reg = Registry::get();
    const Game* game = Game::get();
    if (!reg) return out;
    for (auto [id, bp] : reg->blueprints) {
        if (ej::flag(bp, "hidden", false)) continue;
        const std::string smell = ej::text(bp, "unlocked_by_smell");
        if (!smell.empty() && !(game && game->smells.contains(smell))) continue;
        out.push_back(&bp);
    }
    return out;
}

// ---- turning the mode on and off ----

void BuildMode::set_active(bool on) {
    PetPawn* pet = pawn.get();
    if (!pet) return;
    if (on == active) {
        if (on && !_fly_cam) bring_in_camera();
        return;
    }
    active = on;
    pet->build_mode = on;
    _demolish_t = -1.0f;
    if (on) {
        make_look();
        show_look(true);
        pet->bot_input = vec2(0.0f);
        pet->speed_mult = 0.0f;
        bring_in_camera();
        // The ghost starts where the view points rather than where it last stood.
        const std::vector<const Json*> options = _unlocked();
        if (!options.empty()) {
            const int n = int(options.size());
            update_ghost(*options[size_t(((_index % n) + n) % n)]);
        }
        pet->say(tr("hmm..."), 0.8f);
    } else {
        pet->speed_mult = 1.0f;
        drop_camera();
        show_look(false);
    }
}

void BuildMode::make_look() {
    if (_ghost) return;
    ghost_material_ = std::make_shared<engine::StandardMaterial3D>(GHOST_VALID);
    ghost_material_->unshaded = true;
    ghost_material_->transparency = engine::StandardMaterial3D::Transparency::Alpha;
    auto* ghost = make_child<engine::MeshInstance3D>("Ghost");
    ghost->set_top_level(true);
    ghost->set_mesh(std::make_shared<engine::BoxMesh>(vec3(1.0f)));  // scaled to the footprint
    ghost->set_material_override(ghost_material_);
    ghost->set_cast_shadow(false);
    _ghost = ghost;

    auto* label = make_child<engine::Label3D>("Label");
    label->set_top_level(true);
    label->set_font_size(LABEL_FONT);
    label->set_outline_size(LABEL_OUTLINE);
    label->set_pixel_size(LABEL_PIXEL);
    label->set_billboard(true);
    label->set_no_depth_test(true);
    _label = label;

    grid_material_ = std::make_shared<engine::ShaderMaterial>(engine::BUILD_GRID_SHADER);
    grid_material_->set_shader_parameter("tint", GRID_TINT);
    grid_material_->set_shader_parameter("cell", GRID);
    auto* grid = make_child<engine::MeshInstance3D>("Grid");
    grid->set_top_level(true);
    grid->set_mesh(std::make_shared<engine::PlaneMesh>(vec2(1.0f)));  // scaled to its side
    grid->set_material_override(grid_material_);
    grid->set_cast_shadow(false);
    _grid = grid;
}

void BuildMode::show_look(bool on) {
    for (engine::Node3D* part :
         {static_cast<engine::Node3D*>(_ghost.get()), static_cast<engine::Node3D*>(_label.get()),
          static_cast<engine::Node3D*>(_grid.get())})
        if (part) part->set_visible(on);
}

// ---- the fly camera ----

void BuildMode::bring_in_camera() {
    PetPawn* pet = pawn.get();
    if (!pet || _fly_cam) return;
    // 1. Next to the pet's camera, so that it renders into the same (split) view.
    engine::Camera3D* own = pet->camera.get();
    engine::Node* holder = own && own->parent() ? own->parent()->parent() : nullptr;
    if (!holder) holder = pet;
    const Transform3D from =
        own ? own->global_transform().orthonormalized() : pet->global_transform().orthonormalized();
    const vec3 euler = engine::basis::to_euler(from.basis);
    _yaw = euler.y;
    _pitch = std::clamp(euler.x, PITCH_MIN, PITCH_MAX);
    _fly_velocity = vec3(0.0f);
    auto* cam = holder->make_child<engine::Camera3D>("BuildFlyCam");
    cam->set_top_level(true);
    cam->set_fov(own ? own->fov() : CAM_FOV);
    cam->set_global_transform({from.basis, in_yard_box(from.origin)});
    _fly_cam = cam;

    // 2. It glides back and up until it looks down 0.8 rad onto a point ahead of the pet.
    const vec3 flat = flat_of(_yaw);
    const vec3 aim = pet->global_position() + flat * (AHEAD + 1.0f);
    const float h = std::max(from.origin.y + GLIDE_ABOVE, GLIDE_MIN_H);
    _pitch = -GLIDE_PITCH;
    const vec3 ground = in_yard_box({aim.x, CAM_MIN_Y, aim.z});
    _fly_target =
        vec3(ground.x, 0.0f, ground.z) - flat * (h / std::tan(GLIDE_PITCH)) + vec3(0, h, 0);

    // 3.
    cam->show();
    cam->make_current();
}

void BuildMode::drop_camera() {
    engine::Camera3D* cam = _fly_cam.get();
    _fly_cam.reset();
    if (!cam) return;
    PetPawn* pet = pawn.get();
    if (pet && pet->camera) pet->camera->make_current();
    cam->clear_current(false);
    cam->queue_free();
}

void BuildMode::fly(float dt) {
    PetPawn* pet = pawn.get();
    engine::Camera3D* cam = _fly_cam.get();
    if (!pet || !cam) return;
    const auto& in = engine::InputMap::of(*tree());
    // 1. The look stick.
    const vec2 look = in.get_vector(pet->act("look_left"), pet->act("look_right"),
                                    pet->act("look_up"), pet->act("look_down"));
    _yaw -= look.x * LOOK_SPEED.x * dt;
    _pitch = std::clamp(_pitch - look.y * LOOK_SPEED.y * dt, PITCH_MIN, PITCH_MAX);

    // 2. Where to fly: across by the move stick, relative to the view. Up is jump, but on a
    // pad jump's A is also the place button, so a pad flies up with Y (pounce's button, idle
    // in build mode) and A only places.
    const vec2 move = in.get_vector(pet->act("move_left"), pet->act("move_right"),
                                    pet->act("move_forward"), pet->act("move_back"));
    vec3 wish = turned({move.x, 0.0f, move.y}, _yaw);
    const bool up = (in.is_action_pressed(pet->act("jump")) &&
                     !in.is_action_pressed(pet->act("build_place"))) ||
                    in.is_action_pressed(pet->act("pounce"));
    float vertical = up ? 1.0f : 0.0f;
    if (in.is_action_pressed(pet->act("zoomies"))) vertical -= 1.0f;
    if (in.is_action_pressed(pet->act("sniff"))) vertical -= 1.0f;
    wish.y = vertical * VERTICAL_SHARE;

    // 3. The velocity follows the wish; the target moves, kept in the yard box.
    _fly_velocity += (wish * FLY_SPEED - _fly_velocity) * fraction(FLY_ACCEL, dt);
    _fly_target = in_yard_box(_fly_target + _fly_velocity * dt);

    // 4. The camera glides after the target and turns toward the wanted view.
    const Transform3D now = cam->global_transform().orthonormalized();
    const vec3 pos = em::lerp(now.origin, _fly_target, fraction(CAM_FOLLOW, dt));
    const glm::quat from = engine::basis::to_quat(now.basis);
    const glm::quat to = engine::basis::to_quat(engine::basis::from_euler({_pitch, _yaw, 0.0f}));
    const glm::quat q = glm::slerp(from, to, fraction(CAM_TURN, dt));
    cam->set_global_transform({engine::basis::from_quat(q), pos});
}

void BuildMode::unhandled_input(const engine::InputEvent& event) {
    // Mouse look and the wheel's other way are player 1's, and only without touch controls.
    PetPawn* pet = pawn.get();
    if (!active || !pet || pet->player_index != 0 || !tree()) return;
    engine::Window* window = tree()->find_server<engine::Window>();
    if (touch_in_use(window)) return;
    if (event.type == engine::InputType::MouseMotion) {
        if (!window || !window->is_open() || !window->mouse_captured()) return;
        _yaw -= event.relative.x * MOUSE_YAW;
        _pitch = std::clamp(_pitch - event.relative.y * MOUSE_PITCH, PITCH_MIN, PITCH_MAX);
    } else if (event.type == engine::InputType::MouseButton && event.pressed &&
               event.button == int(engine::MouseButton::WheelDown)) {
        _rot -= TURN_STEP;
    }
}

// ---- the aim and the ghost ----

vec3 BuildMode::aim_point() const {
    PetPawn* pet = pawn.get();
    if (!pet) return vec3(0.0f);
    // 1. No fly camera: ahead of the pet.
    engine::Camera3D* cam = _fly_cam.get();
    if (!cam) return pet->global_position() + pet->forward() * AHEAD;
    // 2. A ray through the view's centre against the static world: a floor it hits.
    const Transform3D eye = cam->global_transform().orthonormalized();
    const vec3 from = eye.origin;
    const vec3 dir = em::safe_normalize(eye.forward());
    std::optional<engine::QueryHit> hit;
    if (engine::PhysicsWorld* physics = engine::PhysicsWorld::of(this)) {
        engine::QueryParams q;
        q.collision_mask = layers::WORLD;
        q.exclude = {pet};
        hit = physics->intersect_ray(from, from + dir * RAY_LEN, q);
    }
    if (hit && hit->normal.y > UP_FACING) return hit->position;
    // 3. Looking down: the ground plane, but not beyond what the ray hit.
    if (dir.y < -DOWN_FACING) {
        float along = -from.y / dir.y;
        if (hit) along = std::min(along, glm::length(hit->position - from));
        return from + dir * along;
    }
    // 4. Looking level or up: a point ahead on the ground.
    vec3 flat = em::safe_normalize(vec3(dir.x, 0.0f, dir.z));
    if (flat == vec3(0.0f)) flat = flat_of(_yaw);
    return vec3(from.x, 0.0f, from.z) + flat * LEVEL_AHEAD;
}

void BuildMode::update_ghost(const Json& bp) {
    make_look();
    // 1.
    const vec3 size = footprint(bp);
    const vec3 aim = aim_point();
    // 2. On the grid, within the yard, turned by whole steps.
    vec3 p(std::clamp(on_grid(aim.x), -YARD_HALF, YARD_HALF), 0.0f,
           std::clamp(on_grid(aim.z), -YARD_HALF, YARD_HALF));
    float yaw = std::round(_rot / TURN_STEP) * TURN_STEP;
    // 3. Beside or on top of a site near the aim instead.
    _snapped = false;
    if (std::optional<Snap> s = snap({aim.x, 0.0f, aim.z}, size, yaw)) {
        p = s->pos;
        yaw = s->rot;
        _snapped = true;
    }
    // 4. The box and whether it is clear.
    ghost_pose_ = Transform3D(engine::basis::from_euler({0.0f, yaw, 0.0f}),
                              p + vec3(0.0f, size.y / 2.0f, 0.0f));
    _valid = _is_clear(ghost_pose_, size);
    // 5.
    const Color color = !_valid ? GHOST_BLOCKED : _snapped ? GHOST_SNAPPED : GHOST_VALID;
    ghost_material_->albedo_color = color;
    if (engine::MeshInstance3D* ghost = _ghost.get())
        ghost->set_global_transform(
            {ghost_pose_.basis * engine::basis::from_scale(size), ghost_pose_.origin});
    // 6. The grid square, never turned.
    const float side = std::max(size.x, size.z) + GRID_MARGIN;
    if (engine::MeshInstance3D* grid = _grid.get()) {
        grid->set_global_transform(
            {engine::basis::from_scale({side, 1.0f, side}), p + vec3(0.0f, GRID_LIFT, 0.0f)});
        grid_material_->set_shader_parameter("tint", Color(color.r, color.g, color.b, GRID_ALPHA));
    }
    // 7. The label: the name, then what it needs.
    if (engine::Label3D* label = _label.get()) {
        label->set_global_position(p + vec3(0.0f, size.y + LABEL_ABOVE, 0.0f));
        std::string needs;
        const Json& wanted = ej::object(bp, "needs");
        for (const auto& [item, count] : wanted.items()) {
            if (!needs.empty()) needs += ", ";
            needs += trf("%d %s", {ej::count(wanted, item, 0, 0, GhostBlueprint::MAX_NEED),
                                   item_name(item)});
        }
        label->set_text(tr(ej::text(bp, "name", ej::text(bp, "id"))) + "\n" + needs);
    }
}

bool BuildMode::demolish_near_ghost() {
    PetPawn* pet = pawn.get();
    if (!pet || !tree()) return false;
    const vec3 centre = ghost_pose_.origin;
    GhostBlueprint* nearest = nullptr;
    float best = DEMOLISH_REACH;
    for (engine::Node* n : tree()->nodes_in_group("build_site")) {
        auto* site = dynamic_cast<GhostBlueprint*>(n);
        if (!site) continue;
        const float d = glm::length(site->global_position() - centre);
        if (d < best) {  // strict: the first found wins a tie
            best = d;
            nearest = site;
        }
    }
    if (!nearest) {
        pet->say(tr("nothing to tidy here"), 1.0f);
        return false;
    }
    nearest->demolish();
    pet->say(tr("all refunded!"), 1.0f);
    return true;
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::BuildMode);
