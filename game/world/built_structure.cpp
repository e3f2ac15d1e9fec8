#include "game/world/built_structure.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/io/json.h"
#include "engine/os/random.h"
#include "engine/physics/bodies.h"
#include "engine/physics/shape.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/standard_material3d.h"
#include "game/core/collision_layers.h"
#include "game/core/i18n.h"
#include "game/core/registry.h"
#include "game/world/prop.h"
#include "game/world/yard_look.h"

namespace grivvy::built_structure {

namespace ej = engine::json;
using engine::Color;
using glm::vec3;

namespace {

constexpr float MIN_SIDE = 0.01f, MAX_SIDE = 100.0f;

// The sign on the front.
constexpr int SIGN_FONT = 36, SIGN_OUTLINE = 8;
constexpr float SIGN_PIXEL = 0.005f, SIGN_HEIGHT = 0.85f, SIGN_OUT = 0.06f;

// The ring's pour: a bright ball pit.
constexpr float FILL_SPREAD = 0.5f, FILL_RISE = 0.5f, FILL_STEP = 0.1f;
constexpr float FILL_SATURATION = 0.7f, FILL_VALUE = 1.0f, FILL_ROUGHNESS = 0.8f;

/// Colour names a pack may use instead of a hex code (lower case, without blanks).
struct Named {
    const char* name;
    const char* hex;
};
constexpr Named COLOR_NAMES[] = {
    {"white", "#ffffff"},    {"black", "#000000"},       {"red", "#ff0000"},
    {"green", "#008000"},    {"blue", "#0000ff"},        {"yellow", "#ffff00"},
    {"orange", "#ffa500"},   {"purple", "#800080"},      {"pink", "#ffc0cb"},
    {"brown", "#a52a2a"},    {"gray", "#808080"},        {"grey", "#808080"},
    {"cyan", "#00ffff"},     {"magenta", "#ff00ff"},     {"gold", "#ffd700"},
    {"silver", "#c0c0c0"},   {"lime", "#00ff00"},        {"limegreen", "#32cd32"},
    {"navy", "#000080"},     {"teal", "#008080"},        {"maroon", "#800000"},
    {"olive", "#808000"},    {"violet", "#ee82ee"},      {"beige", "#f5f5dc"},
    {"tan", "#d2b48c"},      {"coral", "#ff7f50"},       {"salmon", "#fa8072"},
    {"crimson", "#dc143c"},  {"skyblue", "#87ceeb"},     {"deepskyblue", "#00bfff"},
    {"hotpink", "#ff69b4"},  {"forestgreen", "#228b22"}, {"chocolate", "#d2691e"},
    {"sienna", "#a0522d"},   {"ivory", "#fffff0"},       {"khaki", "#f0e68c"},
    {"lavender", "#e6e6fa"}, {"turquoise", "#40e0d0"},   {"indigo", "#4b0082"},
};

std::optional<Color> parse_color(const std::string& text) {
    if (text.starts_with('#')) {
        if (!Color::is_hex(text)) return std::nullopt;
        return Color::hex(text);
    }
    std::string key;
    for (char c : text)
        if (c != ' ' && c != '_')
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const Named& n : COLOR_NAMES)
        if (key == n.name) return Color::hex(n.hex);
    return std::nullopt;
}

/// Adds one solid box to `site`: a static body on the static-world layer holding a box shape
/// and a box mesh of the same size with a plain lit material.
void add_solid(engine::Node3D& site, const Box& box) {
    auto* body = site.make_child<engine::StaticBody3D>("Solid");
    body->set_collision_layer(layers::WORLD);
    body->set_collision_mask(layers::WORLD);
    body->set_position(box.pos);
    body->set_rotation(box.rot);
    body->make_child<engine::CollisionShape3D>(std::make_shared<engine::BoxShape3D>(box.size));
    auto* mesh = body->make_child<engine::MeshInstance3D>("Mesh");
    mesh->set_mesh(std::make_shared<engine::BoxMesh>(box.size));
    mesh->set_material_override(yard_look::plain(box.color));
}

void add_sign(engine::Node3D& site, const std::string& text, vec3 s) {
    auto* sign = site.make_child<engine::Label3D>("Sign");
    sign->set_text(tr(text));
    sign->set_font_size(SIGN_FONT);
    sign->set_outline_size(SIGN_OUTLINE);
    sign->set_pixel_size(SIGN_PIXEL);
    sign->set_billboard(false);
    sign->set_position({0.0f, s.y * SIGN_HEIGHT, -s.z / 2.0f - SIGN_OUT});
    // A label reads from its +z side; half a turn makes it read from the front (-z).
    sign->set_rotation({0.0f, engine::math::PI, 0.0f});
}

/// Pours `fill_count` props of `fill_item` into the world above the ring, each in a bright
/// colour of its own; from then on they are ordinary loose props.
void pour_fill(engine::Node3D& site, const Json& bp, engine::Node& world) {
    std::string item = ej::text(bp, "fill_item");
    const Registry* reg = Registry::get();
    if (item.empty() || !reg || !reg->items.contains(item)) return;
    int n = ej::count(bp, "fill_count", DEFAULT_FILL_COUNT, 0, MAX_FILL_COUNT);
    engine::os::Random& rng = engine::os::global_random();
    vec3 base = site.global_position();
    for (int i = 0; i < n; ++i) {
        float x = static_cast<float>(rng.randf_range(-FILL_SPREAD, FILL_SPREAD));
        float y = FILL_RISE + static_cast<float>(i) * FILL_STEP;
        float z = static_cast<float>(rng.randf_range(-FILL_SPREAD, FILL_SPREAD));
        Prop* prop = Prop::spawn(world, item, base + vec3(x, y, z));
        if (!prop) continue;
        // The mesh is a prop's second child.
        if (auto* mesh = dynamic_cast<engine::MeshInstance3D*>(prop->child(1))) {
            auto mat = std::make_shared<engine::StandardMaterial3D>(
                Color::from_hsv(static_cast<float>(rng.randf()), FILL_SATURATION, FILL_VALUE));
            mat->roughness = FILL_ROUGHNESS;
            mesh->set_material_override(std::move(mat));
        }
    }
}

}  // namespace

vec3 footprint(const Json& bp) {
    // Three positive numbers or none at all: a short list, a text or a side of 0 (a mod's
    // typo) gives the default box, never a flat or zero-sized ghost and site.
    const Json& f = ej::array(bp, "footprint");
    if (f.size() < 3) return DEFAULT_FOOTPRINT;
    vec3 s;
    for (size_t i = 0; i < 3; ++i) {
        const double side = ej::as_num(f[i], 0.0);
        if (!(side > 0.0) || !std::isfinite(side)) return DEFAULT_FOOTPRINT;
        s[int(i)] = std::clamp(static_cast<float>(side), MIN_SIDE, MAX_SIDE);
    }
    return s;
}

Color color(const Json& bp, std::string_view key, Color fallback) {
    const Json& colors = ej::object(bp, "colors");
    const Json* value = ej::find(colors, key);
    if (!value || !value->is_string()) return fallback;
    return parse_color(value->get<std::string>()).value_or(fallback);
}

std::vector<Box> boxes(const Json& bp) {
    const vec3 s = footprint(bp);
    const float sx = s.x, sy = s.y, sz = s.z;
    const std::string visual = ej::text(bp, "visual");
    std::vector<Box> out;
    auto add = [&](vec3 size, vec3 pos, Color c, vec3 rot = vec3(0.0f)) {
        out.push_back({size, pos, rot, c});
    };

    if (visual == "house") {
        const float t = 0.08f;
        Color wall = color(bp, "main", Color::hex("#a0703f"));
        Color roof = color(bp, "roof", Color::hex("#c0463a"));
        add({sx, sy, t}, {0, sy / 2, sz / 2}, wall);
        add({t, sy, sz}, {-sx / 2, sy / 2, 0}, wall);
        add({t, sy, sz}, {sx / 2, sy / 2, 0}, wall);
        // The front (-z) keeps a door gap between two walls, under a lintel.
        const float d = sx * 0.45f, w = (sx - d) / 2;
        add({w, sy, t}, {-(d + w) / 2, sy / 2, -sz / 2}, wall);
        add({w, sy, t}, {(d + w) / 2, sy / 2, -sz / 2}, wall);
        add({d, sy * 0.3f, t}, {0, sy * 0.85f, -sz / 2}, wall);
        for (float k : {-1.0f, 1.0f})
            add({sx * 0.62f, t, sz + 0.2f}, {k * sx * 0.25f, sy + sx * 0.22f, 0}, roof,
                {0, 0, -k * 0.62f});
    } else if (visual == "ring") {
        const float t = 0.08f;
        Color main = color(bp, "main", Color::hex("#5aa0d8"));
        add({sx, sy, t}, {0, sy / 2, sz / 2}, main);
        add({sx, sy, t}, {0, sy / 2, -sz / 2}, main);
        add({t, sy, sz}, {sx / 2, sy / 2, 0}, main);
        add({t, sy, sz}, {-sx / 2, sy / 2, 0}, main);
    } else if (visual == "ramp") {
        const float t = 0.12f, len = std::sqrt(sz * sz + sy * sy);
        Color slab = color(bp, "main", Color::hex("#c49a5a"));
        // Turned about x so that it rises toward local +z.
        add({sx, t, len}, {0, sy / 2 - t / 2, 0}, slab, {-std::atan2(sy, sz), 0, 0});
        add({sx, sy, t}, {0, sy / 2, sz / 2 - t / 2}, slab.darkened(0.15f));
    } else if (visual == "tunnel") {
        const float t = 0.1f;
        Color wall = color(bp, "main", Color::hex("#d2ae78"));
        add({t, sy, sz}, {-sx / 2 + t / 2, sy / 2, 0}, wall);
        add({t, sy, sz}, {sx / 2 - t / 2, sy / 2, 0}, wall);
        add({sx, t, sz}, {0, sy - t / 2, 0}, wall.lightened(0.1f));
    } else if (visual == "cushion") {
        const float h = sy / 2;
        Color a = color(bp, "main", Color::hex("#e88fb0"));
        Color b = color(bp, "accent", Color::hex("#8fc6e8"));
        // A checkerboard of four quarter cushions, and one on top turned a little.
        add({sx / 2, h, sz / 2}, {-sx / 4, h / 2, -sz / 4}, a);
        add({sx / 2, h, sz / 2}, {sx / 4, h / 2, sz / 4}, a);
        add({sx / 2, h, sz / 2}, {sx / 4, h / 2, -sz / 4}, b);
        add({sx / 2, h, sz / 2}, {-sx / 4, h / 2, sz / 4}, b);
        add({sx * 0.55f, h, sz * 0.55f}, {0, h * 1.5f, 0}, a.lerp(b, 0.5f), {0, 0.4f, 0});
    } else if (visual == "roof") {
        const float t = 0.1f;
        Color post = color(bp, "post", Color::hex("#a0703f"));
        Color cloth = color(bp, "main", Color::hex("#9b7fd4"));
        for (float i : {-1.0f, 1.0f})
            for (float j : {-1.0f, 1.0f})
                add({t, sy, t}, {i * (sx / 2 - t), sy / 2, j * (sz / 2 - t)}, post);
        add({sx, 0.08f, sz}, {0, sy - 0.04f, 0}, cloth);
        for (float j : {-1.0f, 1.0f})
            add({sx, sy * 0.25f, 0.04f}, {0, sy * 0.85f, j * sz / 2}, cloth.darkened(0.1f),
                {j * 0.2f, 0, 0});
    } else if (visual == "rug") {
        add(s, {0, sy / 2, 0}, color(bp, "main", Color::hex("#d65a5a")));
        add({sx * 0.7f, sy * 0.2f, sz * 0.6f}, {0, sy + 0.005f, 0},
            color(bp, "accent", Color::hex("#f2d16b")));
    } else {
        // "wall", "floor" and anything unknown: one plain box of the footprint.
        add(s, {0, sy / 2, 0}, color(bp, "main", Color::hex("#b8a58a")));
    }
    return out;
}

void build(engine::Node3D& site, const Json& bp, engine::Node* world) {
    for (const Box& box : boxes(bp)) add_solid(site, box);
    std::string sign = ej::text(bp, "sign");
    if (!sign.empty()) add_sign(site, sign, footprint(bp));
    if (world && ej::text(bp, "visual") == "ring") pour_fill(site, bp, *world);
}

}  // namespace grivvy::built_structure
