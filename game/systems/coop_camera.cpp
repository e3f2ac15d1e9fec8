#include "game/systems/coop_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/physics/bodies.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/render_world.h"
#include "engine/scene/sub_viewport.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/containers.h"
#include "engine/ui/panel.h"
#include "game/core/collision_layers.h"
#include "game/core/hooks.h"
#include "game/core/plugin.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/backyard.h"

namespace grivvy {

namespace em = engine::math;
using engine::Transform3D;
using glm::vec3;

namespace {

/// How far above a pet, or above its ragdoll, the shared camera looks (m).
constexpr float FOCUS_UP = 0.6f, RAGDOLL_FOCUS_UP = 0.4f;
/// Rates at which the focus and the distance follow the pack (1/s).
constexpr float FOCUS_RATE = 6.0f, DIST_RATE = 3.0f;
/// The shared pitch: player 1's, tipped down more as the pack spreads; its limits (rad).
constexpr float PITCH_TIP = 0.12f, PITCH_TIP_SPREAD = 0.22f;
constexpr float PITCH_LOW = -1.2f, PITCH_HIGH = -0.25f;
/// The camera stands this far in front of a wall between it and the focus (m).
constexpr float WALL_GAP = 0.3f;
/// Frame times add up with rounding: a dwell is reached within this much (s).
constexpr double DWELL_EPSILON = 1e-6;

float flat_distance(vec3 a, vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

vec3 centroid(const std::vector<PetPawn*>& pets) {
    vec3 sum(0.0f);
    for (const PetPawn* p : pets) sum += CoopCamera::focus_of(*p);
    return sum / static_cast<float>(std::max<size_t>(pets.size(), 1));
}

engine::Viewport& main_view(const engine::Node& node) {
    return node.tree()->server<engine::RenderWorld>().main_viewport();
}

}  // namespace

CoopCamera::CoopCamera() : engine::Node("CoopCamera") {}

CoopCamera::~CoopCamera() = default;

void CoopCamera::attach(Backyard& w) {
    world = &w;
    set_process_priority(PRIORITY);
    auto* layer = make_child<engine::CanvasLayer>("Flash", FLASH_LAYER);
    auto* rect =
        layer->make_child<engine::ColorRect>(engine::Color(1.0f, 1.0f, 1.0f, 0.0f), "FlashRect");
    rect->set_anchors_preset(engine::LayoutPreset::FullRect);
    rect->set_mouse_filter(engine::MouseFilter::Ignore);
    _fade = rect;
}

std::vector<PetPawn*> CoopCamera::pets() const {
    std::vector<PetPawn*> out;
    if (const Backyard* w = world.get())
        for (const engine::Ref<PetPawn>& p : w->pawns)
            if (p && p->is_inside_tree()) out.push_back(p.get());
    return out;
}

vec3 CoopCamera::focus_of(const PetPawn& pet) {
    if (const auto* pd = pet.get_component_as<PlayDeadHooks>("play_dead"))
        if (const engine::RigidBody3D* torso = pd->ragdoll())
            return torso->global_position() + vec3(0.0f, RAGDOLL_FOCUS_UP, 0.0f);
    return pet.global_position() + vec3(0.0f, FOCUS_UP, 0.0f);
}

void CoopCamera::process(double dt) {
    if (!world || !tree()) return;
    // 1-2. The pets and how far apart they are.
    const std::vector<PetPawn*> now = pets();
    spread = 0.0f;
    for (size_t i = 0; i < now.size(); ++i)
        for (size_t j = i + 1; j < now.size(); ++j)
            spread = std::max(spread, flat_distance(focus_of(*now[i]), focus_of(*now[j])));
    // 3-5. Merge or split when the wish changed.
    const bool want = wanted(now, dt);
    if (want && !merged)
        merge(now);
    else if (!want && merged)
        split();
    // 7. The shared framing.
    if (merged) frame(now, dt);
}

bool CoopCamera::wanted(const std::vector<PetPawn*>& now, double dt) {
    // A forced split: off, too few pets, no split screen yet, or a pet building.
    bool forced = !enabled || now.size() < 2 || !world->_split;
    for (const PetPawn* p : now) forced = forced || p->build_mode;
    if (forced) {
        _close_t = 0.0;
        return false;
    }
    // Merged views split once the pack has stayed wide for a moment, split views merge once
    // it has stayed close; in between nothing changes.
    if (merged) {
        _far_t = spread > SPLIT_DIST ? _far_t + dt : 0.0;
        return _far_t < SPLIT_DWELL - DWELL_EPSILON;
    }
    _close_t = spread < MERGE_DIST ? _close_t + dt : 0.0;
    return _close_t >= MERGE_DWELL - DWELL_EPSILON;
}

void CoopCamera::merge(const std::vector<PetPawn*>& now) {
    merged = true;
    _close_t = _far_t = 0.0;
    world->camera_merged = true;
    // Every player's own yaw, for the split.
    _own_yaw.clear();
    for (PetPawn* p : now) _own_yaw.emplace_back(p, p->cam_yaw);
    // The shared camera starts where player 1's is, and glides from there.
    Transform3D from;
    float fov = BASE_FOV;
    const PetPawn* first = world->pawn.get();
    if (const engine::Camera3D* own = first ? first->camera.get() : nullptr;
        own && own->is_inside_tree()) {
        from = own->global_transform().orthonormalized();
        fov = own->fov();
    }
    auto* cam = make_child<engine::Camera3D>("SharedCamera");
    cam->set_global_transform(from);
    cam->set_fov(fov);
    cam->make_current();
    camera = cam;
    _blend_from = from;
    _blend_fov = fov;
    _blend_t = 0.0;
    _focus = centroid(now);
    _dist = target_distance(now, BASE_FOV);
    // The main view hears the pack now.
    engine::Viewport& main = main_view(*this);
    _root_listener = main.audio_listener_3d();
    main.set_audio_listener_3d(true);
    apply_split_layer();
    flash();
    merged_changed.emit(true);
}

void CoopCamera::split() {
    merged = false;
    _close_t = _far_t = 0.0;
    world->camera_merged = false;
    // Players steered by hand get back the yaw they had; player 1 and bots keep theirs.
    if (RESTORE_OWN_YAW_ON_SPLIT)
        for (auto& [ref, yaw] : _own_yaw) {
            PetPawn* p = ref.get();
            if (p && p != world->pawn.get() && p->bot_input == glm::vec2(0.0f)) p->cam_yaw = yaw;
        }
    _own_yaw.clear();
    if (engine::Camera3D* cam = camera.get()) {
        cam->clear_current();
        cam->queue_free();
    }
    camera.reset();
    main_view(*this).set_audio_listener_3d(_root_listener);
    apply_split_layer();
    flash();
    merged_changed.emit(false);
}

void CoopCamera::apply_split_layer() {
    if (engine::CanvasLayer* layer = world->split_layer(); layer && layer->visible() == merged)
        layer->set_visible(!merged);
    // Only player 1's split view hears 3D sound, and only while split.
    const PetPawn* first = world->pawn.get();
    const engine::Camera3D* own = first ? first->camera.get() : nullptr;
    const engine::Viewport* first_view =
        own && own->is_inside_tree() ? engine::viewport_of(own) : nullptr;
    const auto mode =
        merged ? engine::Viewport::UpdateMode::Disabled : engine::Viewport::UpdateMode::Always;
    for (engine::SubViewport* v : world->split_viewports()) {
        if (v->update_mode() != mode) v->set_update_mode(mode);
        v->set_audio_listener_3d(!merged && static_cast<engine::Viewport*>(v) == first_view);
    }
}

float* CoopCamera::own_yaw_of(const PetPawn* pet) {
    for (auto& [ref, yaw] : _own_yaw)
        if (ref.get() == pet) return &yaw;
    return nullptr;
}

void CoopCamera::frame(const std::vector<PetPawn*>& now, double dt) {
    // A pet that joined while merged is covered at once.
    apply_split_layer();
    engine::Camera3D* cam = camera.get();
    if (!cam) return;
    if (!cam->is_current()) cam->make_current();
    const PetPawn* first = world->pawn.get();
    if (!first || !first->is_inside_tree()) return;

    // Yaw: player 1 steers the shared view, and every human player steers relative to it.
    const float yaw = first->cam_yaw;
    for (PetPawn* p : now) {
        if (p == first) continue;
        if (!own_yaw_of(p)) _own_yaw.emplace_back(p, p->cam_yaw);
        if (p->bot_input == glm::vec2(0.0f)) p->cam_yaw = yaw;
    }

    // Field of view, focus and distance widen and follow with the pack.
    const float f = static_cast<float>(dt);
    const float k = em::clamp01(spread / SPLIT_DIST);
    const float fov = em::lerp(BASE_FOV, MAX_FOV, k);
    _focus = em::lerp(_focus, centroid(now), em::clamp01(f * FOCUS_RATE));
    _dist = em::lerp(_dist, target_distance(now, fov), em::clamp01(f * DIST_RATE));
    const float pitch =
        std::clamp(first->cam_pitch - PITCH_TIP - PITCH_TIP_SPREAD * k, PITCH_LOW, PITCH_HIGH);

    // Behind and above the focus, looking at it, in front of any wall.
    const glm::mat3 basis = engine::basis::from_euler({pitch, yaw, 0.0f});
    const vec3 wanted_at = _focus + basis * vec3(0.0f, 0.0f, _dist);
    const Transform3D computed(basis, clear_of_walls(now, wanted_at));

    // The glide from player 1's own view after the merge.
    if (_blend_t < BLEND_TIME) {
        _blend_t += dt;
        const float w = em::smoothstep(0.0f, 1.0f, em::clamp01(float(_blend_t / BLEND_TIME)));
        cam->set_global_transform(_blend_from.interpolate_with(computed, w));
        cam->set_fov(em::lerp(_blend_fov, fov, w));
    } else {
        cam->set_global_transform(computed);
        cam->set_fov(fov);
    }
}

float CoopCamera::target_distance(const std::vector<PetPawn*>& now, float fov) const {
    const vec3 middle = centroid(now);
    float r = 0.0f;
    for (const PetPawn* p : now) r = std::max(r, flat_distance(focus_of(*p), middle));
    const float half = em::deg_to_rad(fov) * 0.5f;
    return std::max(MIN_DIST, (r + FRAME_MARGIN) / std::sin(half));
}

vec3 CoopCamera::clear_of_walls(const std::vector<PetPawn*>& now, vec3 wanted_at) const {
    const engine::Camera3D* cam = camera.get();
    engine::PhysicsWorld* physics = engine::PhysicsWorld::of(this);
    if (!cam || !cam->is_inside_tree() || !physics) return wanted_at;
    engine::QueryParams q;
    q.collision_mask = layers::WORLD;
    for (const PetPawn* p : now) q.exclude.push_back(p);
    const auto hit = physics->intersect_ray(_focus, wanted_at, q);
    if (!hit) return wanted_at;
    const vec3 back = em::safe_normalize(_focus - hit->position);
    return hit->position + back * WALL_GAP;
}

void CoopCamera::flash() {
    engine::ColorRect* rect = _fade.get();
    if (!rect) return;
    rect->set_color(engine::Color(1.0f, 1.0f, 1.0f, FLASH_ALPHA));
    // The tween belongs to the rectangle, so it never outlives it; a new flash starts over.
    if (fade_tween_) fade_tween_->kill();
    fade_tween_ = rect->create_tween();
    fade_tween_->tween_property<float>([rect] { return rect->color().a; },
                                       [rect](float a) {
                                           engine::Color c = rect->color();
                                           c.a = a;
                                           rect->set_color(c);
                                       },
                                       0.0f, FADE_TIME);
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::CoopCamera);
