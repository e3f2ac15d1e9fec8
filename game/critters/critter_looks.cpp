/*
 * Builds critter bodies out of child nodes under a node the caller supplies, and returns plain,
 * non-owning pointers to the parts that will be moved or written on. Lists of coloured boxes are
 * baked into one mesh on the first call and held in function-level statics, so later bodies add
 * only nodes and reuse the geometry. Since meshes and materials are shared, changing one at run
 * time changes every body that uses it; anything individual has to go on the nodes.
 */
#include "game/critters/critter_looks.h"

#include <array>
#include <glm/vec3.hpp>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/primitives/quad_mesh.h"
#include "engine/scene/standard_material3d.h"

namespace grivvy::critter_looks {

using engine::Color;
using glm::vec3;

namespace {

constexpr int LABEL_FONT = 30, LABEL_OUTLINE = 8;
constexpr float LABEL_PIXEL = 0.006f;
constexpr float CHICKEN_LABEL_UP = 0.85f, DUCK_LABEL_UP = 0.55f;
constexpr vec3 HEAD_PIVOT{0.0f, 0.4f, -0.16f};
constexpr std::array<std::string_view, 4> WING_COLORS{"#ff9ff3", "#feca57", "#54a0ff", "#ff6b6b"};
constexpr float WING_OUT = 0.07f;

/// One box of a body: size, centre and colour.
struct Box {
    vec3 size;
    vec3 center;
    std::string_view color;
};

/// The boxes as one mesh of vertex colours.
std::shared_ptr<engine::ArrayMesh> merged(const std::vector<Box>& boxes) {
    engine::MeshArrays all;
    for (const Box& b : boxes) {
        engine::BoxMesh box(b.size);
        const engine::MeshArrays& a = box.surface_arrays(0);
        // Each box numbers its vertices from zero, so its indices must be shifted by the vertices
        // already merged. If the first box brought 24, index 0 of the second becomes 24. The count
        // has to be taken before this box's own vertices are appended.
        const auto base = uint32_t(all.positions.size());
        for (size_t i = 0; i < a.positions.size(); ++i) {
            all.positions.push_back(a.positions[i] + b.center);
            all.normals.push_back(a.normals[i]);
            // A missing UV is filled with zero so that all the vertex arrays keep the same length.
            all.uvs.push_back(i < a.uvs.size() ? a.uvs[i] : glm::vec2(0.0f));
            all.colors.push_back(Color::hex(b.color));
        }
        for (uint32_t index : a.indices) all.indices.push_back(base + index);
    }
    // One material serves all merged meshes, because the colours sit in the vertices. They come
    // from hex texts, which are sRGB values, hence the flag that marks them so.
    static const auto material = [] {
        auto m = std::make_shared<engine::StandardMaterial3D>();
        m->vertex_color_use_as_albedo = true;
        m->vertex_color_is_srgb = true;
        m->roughness = 0.9f;
        return m;
    }();
    auto mesh = std::make_shared<engine::ArrayMesh>();
    mesh->add_surface(std::move(all), material);
    return mesh;
}

void show(engine::Node3D& parent, const std::shared_ptr<engine::ArrayMesh>& mesh) {
    auto* node = parent.make_child<engine::MeshInstance3D>("Mesh");
    node->set_mesh(mesh);
    node->set_cast_shadow(false);
}

engine::Label3D* label(engine::Node3D& parent, float up) {
    auto* l = parent.make_child<engine::Label3D>("Label");
    l->set_font_size(LABEL_FONT);
    l->set_outline_size(LABEL_OUTLINE);
    l->set_pixel_size(LABEL_PIXEL);
    l->set_billboard(true);
    l->set_no_depth_test(true);
    l->set_position({0.0f, up, 0.0f});
    return l;
}

}  // namespace

ChickenParts build_chicken(engine::Node3D& body) {
    // The legs are 0.16 high and centred at 0.08, so the feet stand at height 0 of the body. The
    // trunk starts at 0.27 - 0.13 = 0.14 and overlaps the leg tops by 0.02, which leaves no gap.
    static const auto trunk = merged({
        {{0.3f, 0.26f, 0.4f}, {0.0f, 0.27f, 0.02f}, "#f4f1ea"},
        {{0.24f, 0.16f, 0.1f}, {0.0f, 0.36f, 0.22f}, "#f4f1ea"},
        {{0.04f, 0.16f, 0.04f}, {0.07f, 0.08f, 0.0f}, "#f0b429"},
        {{0.04f, 0.16f, 0.04f}, {-0.07f, 0.08f, 0.0f}, "#f0b429"},
    });
    // These centres are relative to the head pivot, not the body: the beak at height 0.05 ends up
    // at 0.4 + 0.05 = 0.45. Keeping the head in a mesh of its own lets the pivot turn it without
    // the trunk.
    static const auto head = merged({
        {{0.15f, 0.17f, 0.15f}, {0.0f, 0.06f, -0.04f}, "#f4f1ea"},
        {{0.04f, 0.08f, 0.12f}, {0.0f, 0.18f, -0.03f}, "#d7263d"},
        {{0.05f, 0.04f, 0.07f}, {0.0f, 0.05f, -0.15f}, "#f0b429"},
    });
    ChickenParts parts;
    show(body, trunk);
    parts.head = body.make_child<engine::Node3D>("Head");
    parts.head->set_position(HEAD_PIVOT);
    show(*parts.head, head);
    parts.label = label(body, CHICKEN_LABEL_UP);
    return parts;
}

engine::Label3D* build_duck(engine::Node3D& body) {
    static const auto mesh = merged({
        {{0.2f, 0.14f, 0.3f}, {0.0f, 0.06f, 0.02f}, "#ffd23f"},
        {{0.13f, 0.13f, 0.13f}, {0.0f, 0.18f, -0.1f}, "#ffd23f"},
        {{0.07f, 0.03f, 0.08f}, {0.0f, 0.16f, -0.2f}, "#ff8c1a"},
    });
    show(body, mesh);
    return label(body, DUCK_LABEL_UP);
}

ButterflyParts build_butterfly(engine::Node3D& body, int index) {
    static const auto trunk = merged({{{0.025f, 0.025f, 0.1f}, vec3(0.0f), "#3b2a1c"}});
    show(body, trunk);
    // One flat, unshaded, two-sided wing per colour, shared by every butterfly of it.
    static std::array<std::shared_ptr<engine::QuadMesh>, WING_COLORS.size()> wings;
    // The index wraps round the four colours, so 5 picks slot 1. The slot stays null until a
    // butterfly first needs that colour.
    auto& wing = wings[size_t(index) % wings.size()];
    if (!wing) {
        auto mat = std::make_shared<engine::StandardMaterial3D>(
            Color::hex(WING_COLORS[size_t(index) % WING_COLORS.size()]));
        mat->unshaded = true;
        mat->double_sided = true;
        wing = std::make_shared<engine::QuadMesh>(glm::vec2(0.13f, 0.12f));
        wing->set_material(mat);
    }
    ButterflyParts parts;
    // The pivot stays at the body's origin and the wing is pushed outwards from it. Centred at
    // 0.07 with a width of 0.13, the wing runs from 0.005 to 0.135, so turning the pivot swings it
    // about its inner edge.
    for (float side : {-1.0f, 1.0f}) {
        auto* pivot = body.make_child<engine::Node3D>(side < 0.0f ? "WingL" : "WingR");
        auto* quad = pivot->make_child<engine::MeshInstance3D>("Wing");
        quad->set_mesh(wing);
        quad->set_cast_shadow(false);
        quad->set_position({side * WING_OUT, 0.0f, 0.0f});
        // The quad faces +z; laid flat it faces up.
        quad->set_rotation({-engine::math::PI * 0.5f, 0.0f, 0.0f});
        (side < 0.0f ? parts.wing_l : parts.wing_r) = pivot;
    }
    return parts;
}

}  // namespace grivvy::critter_looks
