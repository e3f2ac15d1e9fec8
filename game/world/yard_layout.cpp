#include "game/world/yard_layout.h"

#include <algorithm>

#include "engine/core/math.h"
#include "engine/physics/bodies.h"
#include "engine/physics/shape.h"
#include "engine/scene/directional_light3d.h"
#include "engine/scene/environment.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/primitives/cylinder_mesh.h"
#include "engine/scene/primitives/prism_mesh.h"
#include "engine/scene/primitives/sphere_mesh.h"
#include "engine/scene/standard_material3d.h"
#include "engine/scene/world_environment.h"
#include "game/core/collision_layers.h"
#include "game/core/game.h"
#include "game/world/backyard.h"
#include "game/world/prop.h"
#include "game/world/water.h"

namespace grivvy::yard_layout {

namespace look = yard_look;
namespace math = engine::math;
using engine::Color;
using glm::vec3;

namespace {

Color hex(std::string_view text) { return Color::hex(text); }

/// Where the ground's two drawn pieces meet (m): 8.3 m from the porch light.
constexpr float GROUND_SPLIT_Z = -3.5f;

/// The one mesh of every plain-coloured box, scaled to each: boxes of a colour share a draw.
/// (A textured material maps its texture in the mesh's own space, so those keep their own.)
const std::shared_ptr<engine::BoxMesh>& unit_box() {
    static const auto box = std::make_shared<engine::BoxMesh>(vec3(1.0f));
    return box;
}

/// A box of the yard: a static body on the static-world layer when it collides, else a plain
/// node; a box mesh of its material (or a plain one of `color`) when shown.
engine::Node3D* box_piece(engine::Node& world, vec3 size, vec3 center, Color color,
                          bool collides = true, look::MaterialPtr mat = nullptr,
                          bool shown = true) {
    engine::Node3D* piece;
    if (collides) {
        auto* body = world.make_child<engine::StaticBody3D>();
        body->set_collision_layer(layers::WORLD);
        body->make_child<engine::CollisionShape3D>(std::make_shared<engine::BoxShape3D>(size));
        piece = body;
    } else {
        piece = world.make_child<engine::Node3D>("Piece");
    }
    piece->set_position(center);
    if (shown) {
        auto* mesh = piece->make_child<engine::MeshInstance3D>();
        if (mat) {
            mesh->set_mesh(std::make_shared<engine::BoxMesh>(size));
            mesh->set_material_override(std::move(mat));
        } else {
            mesh->set_mesh(unit_box());
            mesh->set_scale(size);
            mesh->set_material_override(look::plain(color));
        }
    }
    return piece;
}

engine::Node3D* solid(engine::Node& world, vec3 size, vec3 center, look::MaterialPtr mat) {
    return box_piece(world, size, center, engine::colors::WHITE, true, std::move(mat));
}
engine::Node3D* solid(engine::Node& world, vec3 size, vec3 center, std::string_view color) {
    return box_piece(world, size, center, hex(color), true);
}
engine::Node3D* shown(engine::Node& world, vec3 size, vec3 center, look::MaterialPtr mat) {
    return box_piece(world, size, center, engine::colors::WHITE, false, std::move(mat));
}
engine::Node3D* shown(engine::Node& world, vec3 size, vec3 center, std::string_view color) {
    return box_piece(world, size, center, hex(color), false);
}
/// Draws the ground box of `piece` as two boxes that meet at z GROUND_SPLIT_Z: the strip by
/// the house, and the lawn in front of the flower beds, which the lights by the house (the
/// porch light) do not reach, so a software rasteriser does not shade most of the lawn for
/// them. The world-mapped material looks the same across the seam.
void split_ground(engine::Node3D& piece, vec3 size) {
    auto* whole = dynamic_cast<engine::MeshInstance3D*>(piece.find_child("MeshInstance3D"));
    if (!whole) return;
    look::MaterialPtr mat =
        std::dynamic_pointer_cast<engine::StandardMaterial3D>(whole->material_override());
    piece.remove_child(whole);
    const float back = -size.z / 2, front = size.z / 2;
    for (auto [z0, z1] : {std::pair{back, GROUND_SPLIT_Z}, std::pair{GROUND_SPLIT_Z, front}}) {
        auto* m = piece.make_child<engine::MeshInstance3D>("Ground");
        m->set_mesh(std::make_shared<engine::BoxMesh>(vec3(size.x, size.y, z1 - z0)));
        m->set_material_override(mat);
        m->set_position({0.0f, 0.0f, (z0 + z1) / 2});
    }
}

/// A collider nobody sees (the fence walls, the roof).
void wall(engine::Node& world, vec3 size, vec3 center) {
    box_piece(world, size, center, engine::colors::WHITE, true, nullptr, false);
}

/// A static cylinder with a trunk mesh that widens toward its foot.
void trunk(engine::Node& world, float radius, float height, vec3 center, look::MaterialPtr mat) {
    auto* body = world.make_child<engine::StaticBody3D>();
    body->set_collision_layer(layers::WORLD);
    body->set_position(center);
    body->make_child<engine::CollisionShape3D>(
        std::make_shared<engine::CylinderShape3D>(radius, height));
    auto* mesh = body->make_child<engine::MeshInstance3D>();
    mesh->set_mesh(std::make_shared<engine::CylinderMesh>(radius, radius * 1.2f, height, 12));
    mesh->set_material_override(std::move(mat));
}

std::vector<Color> palette(std::initializer_list<std::string_view> hexes) {
    std::vector<Color> out;
    for (std::string_view h : hexes) out.push_back(hex(h));
    return out;
}

}  // namespace

std::vector<vec3> level_site_positions(const std::vector<std::string>& ids,
                                       engine::os::Random& random) {
    std::vector<vec3> out;
    size_t spare = 0;
    for (const std::string& id : ids) {
        auto fixed =
            std::find_if(Backyard::BLUEPRINT_SPOTS.begin(), Backyard::BLUEPRINT_SPOTS.end(),
                         [&](const auto& spot) { return spot.first == id; });
        if (fixed != Backyard::BLUEPRINT_SPOTS.end()) {
            out.push_back(fixed->second);
        } else if (spare < Backyard::EXTRA_BLUEPRINT_SPOTS.size()) {
            out.push_back(Backyard::EXTRA_BLUEPRINT_SPOTS[spare++]);
        } else {
            float x = static_cast<float>(random.randf_range(-SITE_RANDOM_X, SITE_RANDOM_X));
            float z = static_cast<float>(random.randf_range(SITE_RANDOM_Z_MIN, SITE_RANDOM_Z_MAX));
            out.push_back({x, 0.0f, z});
        }
    }
    return out;
}

look::KeepOut lawn_keep_out() {
    look::KeepOut k;
    k.rects = {
        {-1.4f, -6.5f, 2.8f, 15.0f},    // the path
        {4.5f, 2.0f, 5.0f, 4.0f},       // the pool
        {-10.5f, -17.0f, 21.0f, 8.4f},  // the house and deck
        {-5.2f, -8.0f, 10.4f, 1.6f},    // the flower beds
        {-7.6f, -3.9f, 3.2f, 2.7f},     // the table
        {-9.6f, 6.2f, 3.2f, 1.6f},      // the box tower
        {-15.3f, -4.9f, 1.6f, 3.9f},    // the planks
        {-7.4f, -8.9f, 1.8f, 1.8f},     // the pet bed
    };
    for (const DigSpotRow& spot : DIG_SPOTS) k.circles.push_back({spot.pos.x, 1.0f, spot.pos.z});
    return k;
}

std::shared_ptr<engine::Environment> build_environment(engine::Node& world) {
    auto env = std::make_shared<engine::Environment>();
    env->background = engine::Environment::Background::Sky;
    auto sky = std::make_shared<engine::ProceduralSky>();
    sky->top_color = hex("#5ea8f0");
    sky->horizon_color = hex("#cfe8ff");
    sky->ground_horizon_color = hex("#cfe8ff");
    sky->ground_bottom_color = hex("#7fb04f");
    sky->sun_angle_max = 12.0f;
    sky->sun_curve = 0.12f;
    env->sky = sky;
    env->ambient_source = engine::Environment::AmbientSource::Sky;
    env->ambient_light_energy = 0.9f;
    env->tonemap_mode = engine::Environment::ToneMapper::Filmic;
    env->ssao_enabled = !Game::low_spec();
    env->adjustment_enabled = true;
    env->adjustment_brightness = 1.0f;
    env->adjustment_contrast = 1.0f;
    env->adjustment_saturation = 1.0f;
    env->fog_enabled = false;
    world.make_child<engine::WorldEnvironment>()->set_environment(env);

    auto* sun = world.make_child<engine::DirectionalLight3D>("Sun");
    sun->set_rotation({math::deg_to_rad(-55.0f), math::deg_to_rad(35.0f), 0.0f});
    sun->set_energy(1.25f);
    sun->set_color(hex("#fff4dd"));
    sun->set_shadow_enabled(true);
    sun->set_shadow_blur(1.6f);
    sun->set_angular_distance(1.2f);
    sun->set_shadow_max_distance(Game::low_spec() ? 30.0f : 60.0f);
    return env;
}

void build_static_yard(engine::Node& world) {
    // 1. One generator for all decoration, drawn from in this fixed order.
    engine::os::Random gen = look::rng();

    // 2. Ground (its top is y 0): one collider, drawn in two pieces (see split_ground).
    split_ground(*solid(world, {34, 1, 34}, {0, -0.5f, 0}, look::grass()), {34, 1, 34});

    // 3. Path and stepping stones.
    shown(world, {2.2f, 0.02f, 14}, {0, 0.005f, 1}, look::dirt());
    look::stepping_stones(world, {0, 0, 1}, 13.0f);

    // 4. Lawn patches.
    look::patch(world, {-9, 0, 3}, 3.2f, hex("#8bbd55"));
    look::patch(world, {10, 0, -3}, 2.6f, hex("#76a848"));
    look::patch(world, {6, 0, 11}, 3.6f, hex("#8abb54"));
    look::patch(world, {-12, 0, 13}, 2.4f, hex("#74a646"));
    look::patch(world, {13, 0, 1}, 2.0f, hex("#8dbf58"));

    // 5. Fence walls, 1.3 m high; the front leaves the gate from x -2.5 to 2.5 open.
    wall(world, {34, 1.3f, 0.15f}, {0, 0.65f, -16.5f});
    wall(world, {0.15f, 1.3f, 33}, {-16.5f, 0.65f, 0});
    wall(world, {0.15f, 1.3f, 33}, {16.5f, 0.65f, 0});
    wall(world, {14, 1.3f, 0.15f}, {-9.5f, 0.65f, 16.5f});
    wall(world, {14, 1.3f, 0.15f}, {9.5f, 0.65f, 16.5f});

    // 6. Picket fences over them.
    look::picket_fence(world, {-16.6f, 0, -16.5f}, {16.6f, 0, -16.5f});
    look::picket_fence(world, {-16.5f, 0, 16.6f}, {-16.5f, 0, -16.6f});
    look::picket_fence(world, {16.5f, 0, -16.6f}, {16.5f, 0, 16.6f});
    look::picket_fence(world, {-16.5f, 0, 16.5f}, {-2.5f, 0, 16.5f});
    look::picket_fence(world, {2.5f, 0, 16.5f}, {16.5f, 0, 16.5f});

    // 7. House (front face at z -12).
    solid(world, {18, 5, 4}, {0, 2.5f, -14}, look::siding(hex("#f1dcb8")));
    shown(world, {18.2f, 0.45f, 4.2f}, {0, 0.225f, -14}, look::stone());
    wall(world, {19, 0.4f, 5}, {0, 5.2f, -14});
    look::mesh_at(world, std::make_shared<engine::PrismMesh>(vec3(5.4f, 2.3f, 19.4f)), look::roof(),
                  {0, 6.15f, -14}, vec3(1.0f), {0, math::PI / 2.0f, 0});
    shown(world, {19.4f, 0.22f, 5.4f}, {0, 4.92f, -14}, "#fff6e6");
    shown(world, {0.9f, 1.7f, 0.9f}, {5.5f, 6.6f, -14.6f}, look::plaster(hex("#a9584a")));
    shown(world, {1.1f, 0.2f, 1.1f}, {5.5f, 7.5f, -14.6f}, "#7c3f35");

    // 8. Door.
    shown(world, {1.7f, 2.6f, 0.08f}, {0, 2.05f, -11.97f}, "#5a3a22");
    shown(world, {1.4f, 2.4f, 0.1f}, {0, 2.0f, -11.95f},
          look::wood(hex("#8a5a35"), {0.6f, 0.25f, 0.6f}));
    shown(world, {0.5f, 0.5f, 0.03f}, {0, 2.75f, -11.88f}, "#bfe3ff");
    look::mesh_at(world, look::sphere(0.06f, 10), look::plain(hex("#e0b24a"), 0.3f),
                  {0.5f, 1.95f, -11.87f});

    // 9. Windows.
    for (float x : {-5.5f, 5.5f}) {
        shown(world, {2.5f, 1.7f, 0.08f}, {x, 2.8f, -11.97f}, "#fff6e6");
        shown(world, {2.2f, 1.4f, 0.1f}, {x, 2.8f, -11.95f}, "#9fd3ff");
        shown(world, {0.06f, 1.4f, 0.03f}, {x, 2.8f, -11.88f}, "#fff6e6");
        shown(world, {2.2f, 0.06f, 0.03f}, {x, 2.8f, -11.88f}, "#fff6e6");
        shown(world, {2.7f, 0.12f, 0.35f}, {x, 2.0f, -11.85f}, "#fff6e6");
        shown(world, {2.0f, 0.3f, 0.3f}, {x, 1.8f, -11.8f},
              look::wood(hex("#7f5b3a"), {0.3f, 2.0f, 0.3f}));
        look::flowers(world, gen, {x, 1.95f, -11.8f}, {0.85f, 0.08f}, 7,
                      palette({"#ff5f7e", "#ffd23f", "#ff8fb8"}));
    }

    // 10. Deck (top at y 0.8, front edge at z -9), its trim, door mat, ramp and step.
    look::MaterialPtr deck = look::wood(hex("#b78a5a"), {0.3f, 2.5f, 2.5f});
    look::MaterialPtr ramp_wood = look::wood(hex("#a07a4f"), {0.3f, 2.5f, 2.5f});
    solid(world, {10, 0.8f, 3}, {0, 0.4f, -10.5f}, deck);
    shown(world, {10.2f, 0.14f, 0.18f}, {0, 0.75f, -8.95f}, "#c99a68");
    shown(world, {1.6f, 0.03f, 0.9f}, {0, 0.815f, -11.2f},
          look::wood(hex("#b35a3c"), {3.0f, 0.5f, 3.0f}));
    // Down toward +x, from the deck's end at x 5 to the lawn.
    solid(world, {2.2f, 0.15f, 3.4f}, {6.55f, 0.38f, -10.5f}, ramp_wood)
        ->set_rotation({0, 0, -0.24f});
    solid(world, {1.4f, 0.4f, 0.8f}, {-2.5f, 0.2f, -8.6f}, ramp_wood);

    // 11. Picnic table.
    look::MaterialPtr table = look::wood(hex("#8d6b4a"), {0.3f, 3.0f, 3.0f});
    solid(world, {2.4f, 0.12f, 1.2f}, {-6, 0.9f, -3}, table);
    for (float dx : {-1.0f, 1.0f})
        for (float dz : {-0.45f, 0.45f})
            solid(world, {0.1f, 0.84f, 0.1f}, {-6 + dx, 0.42f, -3 + dz}, "#6f523a");
    solid(world, {2.4f, 0.1f, 0.45f}, {-6, 0.5f, -1.8f}, table);

    // 12. Paddling pool: walls and rims around an inside of 4.4 x 0.6 x 3.4 at (7, 0, 4), then
    // the water.
    solid(world, {4.7f, 0.6f, 0.15f}, {7, 0.3f, 5.7f}, "#ff8fb8");
    solid(world, {4.7f, 0.6f, 0.15f}, {7, 0.3f, 2.3f}, "#ff8fb8");
    solid(world, {0.15f, 0.6f, 3.4f}, {9.2f, 0.3f, 4}, "#ff8fb8");
    solid(world, {0.15f, 0.6f, 3.4f}, {4.8f, 0.3f, 4}, "#ff8fb8");
    shown(world, {4.9f, 0.1f, 0.3f}, {7, 0.62f, 5.7f}, "#ffc2da");
    shown(world, {4.9f, 0.1f, 0.3f}, {7, 0.62f, 2.3f}, "#ffc2da");
    shown(world, {0.3f, 0.1f, 3.6f}, {9.2f, 0.62f, 4}, "#ffc2da");
    shown(world, {0.3f, 0.1f, 3.6f}, {4.8f, 0.62f, 4}, "#ffc2da");
    auto water = std::make_unique<Water>();
    water->setup(POOL_WATER_SIZE);
    water->set_position(POOL_WATER_POS);
    world.add_child(std::move(water));

    // 13. Trees.
    for (vec3 point : Backyard::TREES) {
        trunk(world, 0.3f, 3.0f, point + vec3(0, 1.5f, 0), look::bark());
        look::canopy(world, point + vec3(0, 3.8f, 0), gen);
    }

    // 14. Flower beds.
    for (float x : {-3.0f, 3.0f}) {
        solid(world, {3.5f, 0.25f, 1.0f}, {x, 0.125f, -7.2f}, look::soil());
        look::flowers(world, gen, {x, 0.25f, -7.2f}, {1.55f, 0.35f}, 14,
                      palette({"#ff5f7e", "#ffd23f", "#ff8fb8", "#ffffff", "#a06ce8"}));
    }

    // 15. Bushes.
    const std::pair<vec3, float> bushes[] = {
        {{-15, 0, -15}, 0.9f},      {{15, 0, -15}, 0.9f},       {{15.2f, 0, 14.6f}, 0.8f},
        {{-15.2f, 0, 14.6f}, 0.8f}, {{-7.5f, 0, -15.3f}, 0.7f}, {{10.5f, 0, -15.3f}, 0.7f},
        {{3.2f, 0, 14.5f}, 0.55f},  {{-3.4f, 0, 14.5f}, 0.55f}};
    for (const auto& [point, radius] : bushes) look::bush(world, point, radius, gen);

    // 16. Rocks, each turned by one draw of the generator.
    const std::pair<vec3, float> rocks[] = {{{-1.9f, 0, 9.5f}, 0.35f},
                                            {{2.3f, 0, -5.2f}, 0.3f},
                                            {{11.5f, 0, -0.5f}, 0.45f},
                                            {{-11, 0, 7.5f}, 0.4f}};
    for (const auto& [point, radius] : rocks)
        look::rock(world, point, radius, static_cast<float>(gen.randf()) * math::TAU);

    // 17 to 19. Lawn decoration outside the keep-out areas.
    look::KeepOut keep_out = lawn_keep_out();
    look::grass_clumps(world, Game::low_spec() ? GRASS_CLUMPS_LOW_SPEC : GRASS_CLUMPS, gen,
                       keep_out);
    look::flowers(world, gen, {0, 0, 0}, {15.5f, 15.5f}, LAWN_FLOWERS,
                  palette({"#ffffff", "#ffe066", "#ffb3c6"}), keep_out);

    // 20. Clouds drifting over the yard.
    look::clouds(world);
}

void spawn_props(engine::Node& world) {
    engine::os::Random& random = engine::os::global_random();
    for (vec3 p : {vec3(-2, 0.3f, 2), vec3(3, 0.3f, 7), vec3(-9, 0.3f, 2), vec3(10, 0.3f, -2),
                   vec3(-4, 0.3f, 11.5f), vec3(1, 1.2f, -10.5f)})
        Prop::spawn(world, "stick", p, static_cast<float>(random.randf_range(0.0, math::TAU)));
    for (int i = 0; i < 3; ++i)
        Prop::spawn(world, "plank", {-14.5f, 0.3f, -4 + 1.2f * i}, math::PI / 2.0f);
    for (vec3 p : {vec3(2, 0.4f, 3), vec3(-6, 1.2f, -3), vec3(7, 0.8f, 4), vec3(-11, 0.4f, -12)})
        Prop::spawn(world, "ball", p);
    for (float x : {-4.5f, -2.0f, 2.0f, 4.5f}) Prop::spawn(world, "gnome", {x, 0.6f, -7.2f});
    Prop::spawn(world, "bucket", {-5.2f, 1.15f, -3.2f});
    Prop::spawn(world, "bucket", {9.8f, 0.3f, 4});
    for (vec3 p : {vec3(4, 1.25f, -10.5f), vec3(-12, 0.45f, 6), vec3(14.2f, 0.45f, 11.6f)})
        Prop::spawn(world, "crate", p);
    Prop::spawn(world, "sock", {-3, 0.1f, 15.2f});
    // The box tower: rows of 4, 3, 2 and 1 from the bottom up, based at (-8, 0, 7).
    for (int r = 0; r < 4; ++r) {
        int n = 4 - r;
        for (int i = 0; i < n; ++i)
            Prop::spawn(world, "box", {-8 + (i - (n - 1) * 0.5f) * 0.52f, 0.26f + r * 0.51f, 7});
    }
}

}  // namespace grivvy::yard_layout
