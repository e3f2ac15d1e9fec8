/*
 * Spawns short-lived effects under a given parent and lets each one free itself: rings and
 * floating texts through a tween's last callback, bursts through their finished signal. The
 * materials, meshes and colour ramps they need come from caches shared by all callers, so repeated
 * effects reuse them. Bursts are also limited by a live count that their tree signals keep up to
 * date. overlap_sphere() stands apart from this and wraps a physics query.
 */
#include "game/world/fx.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "engine/core/tween.h"
#include "engine/os/os.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/cpu_particles3d.h"
#include "engine/scene/gradient.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/primitives/torus_mesh.h"
#include "engine/scene/standard_material3d.h"

namespace grivvy {

using engine::Color;

namespace {

// The outer radius is 1, so a ring's scale is its radius in metres under an unscaled parent.
constexpr float RING_INNER = 0.85f, RING_OUTER = 1.0f;
constexpr float RING_START_SCALE = 0.2f;
constexpr float TEXT_RISE = 1.2f, TEXT_RISE_TIME = 1.2f;
constexpr float TEXT_FADE_DELAY = 0.5f, TEXT_FADE_TIME = 1.2f;
// Callers pass code constants, but a burst of a million cubes would stall a frame.
constexpr int MAX_BURST_AMOUNT = 1000;

// One count for the whole program, whichever parent the bursts hang under.
int live_burst_count = 0;

/// Empties `cache` when it is full and `key` is not in it yet.
template <class K, class V>
void make_room(std::map<K, V>& cache, const K& key) {
    // The whole cache goes at once, without tracking age. Meshes and materials still held by a
    // shared_ptr elsewhere live on; the cache just builds a new one at the next request. A key
    // already present never causes a flush. Call this before taking a reference into the cache, as
    // clearing would leave it dangling.
    if (cache.size() >= size_t(Fx::CACHE_CAP) && !cache.count(key)) cache.clear();
}

// A static inside a function, so the map is made at first use and not during program start.
std::map<std::string, std::shared_ptr<engine::StandardMaterial3D>>& ring_materials() {
    static std::map<std::string, std::shared_ptr<engine::StandardMaterial3D>> m;
    return m;
}
std::map<long, std::shared_ptr<engine::BoxMesh>>& burst_meshes() {
    static std::map<long, std::shared_ptr<engine::BoxMesh>> m;
    return m;
}
std::map<uint64_t, engine::Gradient>& color_tables() {
    static std::map<uint64_t, engine::Gradient> m;
    return m;
}

std::shared_ptr<engine::TorusMesh> ring_mesh() {
    static auto mesh = std::make_shared<engine::TorusMesh>(RING_INNER, RING_OUTER, 32, 4);
    return mesh;
}

// The material is shared by all rings of this colour, so it must not be changed for one ring;
// ring() fades the node instead.
std::shared_ptr<engine::StandardMaterial3D> ring_material(Color color) {
    std::string key = color.to_hex();
    auto& cache = ring_materials();
    make_room(cache, key);
    auto& slot = cache[key];
    if (!slot) {
        slot = std::make_shared<engine::StandardMaterial3D>(color);
        slot->unshaded = true;
        slot->transparency = engine::StandardMaterial3D::Transparency::Alpha;
    }
    return slot;
}

std::shared_ptr<engine::StandardMaterial3D> burst_material() {
    static auto mat = [] {
        auto m = std::make_shared<engine::StandardMaterial3D>();
        m->unshaded = true;
        // The colour comes from each particle, which lets one material serve bursts of every
        // colour.
        m->vertex_color_use_as_albedo = true;
        m->vertex_color_is_srgb = true;
        return m;
    }();
    return mat;
}

std::shared_ptr<engine::BoxMesh> burst_mesh(float size) {
    // Sizes are keyed in whole millimetres: 0.06 gives 60, and 0.0604 shares that mesh.
    long key = std::lround(size * 1000.0f);
    auto& cache = burst_meshes();
    make_room(cache, key);
    auto& slot = cache[key];
    if (!slot) {
        // Built from the key, not from size, so the mesh does not depend on which caller came
        // first. A key of 0 still gives a 1 mm cube.
        float edge = std::max(float(key) / 1000.0f, 0.001f);
        slot = std::make_shared<engine::BoxMesh>(glm::vec3(edge));
        slot->set_material(burst_material());
    }
    return slot;
}

// The key is a hash of the colours in order, so the same colours in another order get their own
// table. The returned reference points into the cache and may die at the next call, when a full
// cache is emptied; use it at once.
const engine::Gradient& color_table(const std::vector<Color>& colors) {
    std::string joined;
    for (const Color& c : colors) joined += c.to_hex() + ";";
    uint64_t key = engine::os::hash_string(joined);
    auto& cache = color_tables();
    make_room(cache, key);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, engine::Gradient::choices(colors)).first;
    return it->second;
}

}  // namespace

std::vector<engine::Node*> Fx::overlap_sphere(const engine::PhysicsWorld& world, glm::vec3 pos,
                                              float radius, uint32_t mask,
                                              const std::vector<const engine::Node*>& exclude) {
    engine::QueryParams q;
    q.collision_mask = mask;
    q.exclude = exclude;
    q.max_results = MAX_OVERLAPS;
    std::vector<engine::Node*> out;
    // A collider can be hit more than once, for instance through several shapes, so repeats are
    // dropped and the order of first hits is kept. MAX_OVERLAPS limits the raw hits, so fewer
    // distinct nodes may come back. A negative radius is treated as 0.
    for (const engine::QueryHit& hit : world.overlap_sphere(pos, std::max(radius, 0.0f), q))
        if (hit.collider && std::find(out.begin(), out.end(), hit.collider) == out.end())
            out.push_back(hit.collider);
    return out;
}

void Fx::ring(engine::Node& parent, glm::vec3 pos, float radius, Color color, float duration) {
    auto* node = parent.make_child<engine::MeshInstance3D>("Ring");
    node->set_mesh(ring_mesh());
    node->set_material_override(ring_material(color));
    node->set_cast_shadow(false);
    node->set_position(pos);
    node->set_scale(glm::vec3(RING_START_SCALE));
    // The tween's callbacks hold a Ref and test it, since the node may be freed with its parent
    // before they run.
    engine::Ref<engine::MeshInstance3D> ref(node);
    auto tween = node->create_tween();
    // Growing and fading run side by side; chain() below makes the freeing wait for both.
    tween->set_parallel(true);
    tween
        ->tween_property<glm::vec3>([ref] { return ref ? ref->scale() : glm::vec3(1.0f); },
                                    [ref](glm::vec3 s) {
                                        if (ref) ref->set_scale(s);
                                    },
                                    glm::vec3(radius, radius * 0.5f, radius), duration)
        .set_trans(engine::Trans::Cubic)
        .set_ease(engine::Ease::Out);
    tween
        ->tween_method<float>(
            [ref](float t) {
                if (ref) ref->set_transparency(t);
            },
            0.0f, 1.0f, duration)
        .set_trans(engine::Trans::Linear);
    tween->chain().tween_callback([ref] {
        if (ref) ref->queue_free();
    });
}

void Fx::burst(engine::Node& parent, glm::vec3 pos, const std::vector<Color>& colors, int amount,
               float speed, float size, float lifetime) {
    // At the limit a burst is silently left out, so nothing in the game may depend on one
    // appearing.
    if (live_burst_count >= MAX_LIVE_BURSTS) return;
    // Held apart from the tree until it is set up: add_child() can fire tree_entered at once, and
    // a handler connected after that would miss it and leave the count too low.
    auto node = std::make_unique<engine::CpuParticles3D>("Burst");
    engine::ParticleConfig& c = node->config();
    c.amount = std::clamp(amount, 1, MAX_BURST_AMOUNT);
    c.lifetime = std::max(lifetime, 0.01f);
    c.one_shot = true;
    c.explosiveness = 0.95f;
    c.direction = {0.0f, 1.0f, 0.0f};
    c.spread = 70.0f;
    // Speeds spread from half to full: a speed of 3.5 throws cubes at 1.75 to 3.5 m/s.
    c.initial_velocity_min = speed * 0.5f;
    c.initial_velocity_max = speed;
    c.angular_velocity_min = -360.0f;
    c.angular_velocity_max = 360.0f;
    c.gravity = {0.0f, -9.8f, 0.0f};
    c.color_initial_ramp = color_table(colors);
    node->set_mesh(burst_mesh(size));
    node->set_cast_shadow(false);
    node->set_position(pos);
    engine::CpuParticles3D* raw = node.get();
    // Counted while in a tree, however it leaves it (finished, or freed with its scene).
    raw->tree_entered.connect(raw, [] { ++live_burst_count; });
    // Leaving the tree is what lowers the count, not finished, so a burst removed halfway gives
    // its place back too.
    raw->tree_exiting.connect(raw, [] { live_burst_count = std::max(live_burst_count - 1, 0); });
    raw->finished.connect(raw, [raw] { raw->queue_free(); });
    parent.add_child(std::move(node));
}

void Fx::float_text(engine::Node& parent, glm::vec3 pos, const std::string& text, Color color,
                    int size) {
    auto* label = parent.make_child<engine::Label3D>("FloatText");
    label->set_text(text);
    label->set_billboard(true);
    label->set_no_depth_test(true);
    label->set_modulate(color);
    label->set_font_size(size);
    label->set_outline_size(10);
    label->set_pixel_size(0.006f);
    label->set_cast_shadow(false);
    label->set_position(pos);
    engine::Ref<engine::Label3D> ref(label);
    auto tween = label->create_tween();
    // The rise takes 1.2 s, the fade starts after 0.5 s and takes 1.2 s, so the label is freed
    // after 1.7 s, having hung still for the last half second.
    tween->set_parallel(true);
    tween
        ->tween_property<glm::vec3>([ref] { return ref ? ref->position() : glm::vec3(0.0f); },
                                    [ref](glm::vec3 p) {
                                        if (ref) ref->set_position(p);
                                    },
                                    pos + glm::vec3(0.0f, TEXT_RISE, 0.0f), TEXT_RISE_TIME)
        .set_trans(engine::Trans::Linear);
    tween
        ->tween_method<float>(
            [ref, color](float a) {
                // Scaled by the colour's own alpha, so a half-transparent text starts at half and
                // does not flash to full.
                if (ref) ref->set_modulate(color.with_alpha(color.a * a));
            },
            1.0f, 0.0f, TEXT_FADE_TIME)
        .set_trans(engine::Trans::Linear)
        .set_delay(TEXT_FADE_DELAY);
    tween->chain().tween_callback([ref] {
        if (ref) ref->queue_free();
    });
}

int Fx::live_bursts() { return live_burst_count; }
// This and the two counts below stay within CACHE_CAP, because make_room() runs before each
// insertion.
int Fx::ring_material_count() { return static_cast<int>(ring_materials().size()); }
int Fx::burst_mesh_count() { return static_cast<int>(burst_meshes().size()); }
int Fx::color_table_count() { return static_cast<int>(color_tables().size()); }

}  // namespace grivvy
