/*
 * Turns catalog records into checked item data, and that data into scene nodes. Parsing runs from
 * CosmeticCatalog::from through Cosmetic::from to read_part, and each level skips or defaults a
 * bad entry instead of failing the whole file. build_figure works on the parsed parts alone, so
 * the clamps applied while parsing are what bound the sizes, positions and scales it hands to the
 * engine.
 */
#include "game/wardrobe/cosmetics.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/math.h"
#include "engine/io/json.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/node3d.h"
#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/primitives/cylinder_mesh.h"
#include "engine/scene/primitives/prism_mesh.h"
#include "engine/scene/primitives/sphere_mesh.h"
#include "engine/scene/primitives/torus_mesh.h"
#include "engine/scene/standard_material3d.h"

namespace grivvy {

namespace ej = engine::json;
using engine::Color;
using glm::vec3;

namespace {

constexpr int PRICE_MAX = 1'000'000'000;
constexpr double SIZE_LO = 0.001, SIZE_HI = 5.0;      // m
constexpr double PLACE_MAX = 10.0, SCALE_MAX = 20.0;  // m, factor
constexpr double SPIN_MAX = 60.0;                     // rad/s
constexpr int SEGMENTS = 24, RINGS = 12;

/// Three numbers of an array of at least three numbers, else none.
std::optional<vec3> three(const Json& rec, const char* key, double limit) {
    // One bad component rejects the whole vector, so a caller never gets a half-read one. Entries
    // after the third are ignored, and each component is clamped to -limit..limit on its own.
    const Json* v = ej::find(rec, key);
    if (!v || !v->is_array() || v->size() < 3) return std::nullopt;
    vec3 out;
    for (size_t i = 0; i < 3; ++i) {
        const Json& x = (*v)[i];
        if (!x.is_number()) return std::nullopt;
        const double n = x.get<double>();
        // NaN compares false with both bounds, so the clamp alone would let it through.
        if (!std::isfinite(n)) return std::nullopt;
        out[int(i)] = float(std::clamp(n, -limit, limit));
    }
    return out;
}

/// a, b, c: the numbers given, a missing later one repeating the last (0.1 with none).
vec3 sizes(const Json& rec) {
    vec3 out(0.1f);
    const Json* v = ej::find(rec, "size");
    // `last` carries the previous good value forward, after clamping. A bad entry counts as a
    // missing one: [0.4, 0.2] gives 0.4, 0.2, 0.2, and [9, "x", 0] gives 5, 5, 0.001.
    float last = 0.1f;
    for (int i = 0; i < 3; ++i) {
        if (v && v->is_array() && size_t(i) < v->size() && (*v)[size_t(i)].is_number()) {
            const double n = (*v)[size_t(i)].get<double>();
            if (std::isfinite(n)) last = float(std::clamp(n, SIZE_LO, SIZE_HI));
        }
        out[i] = last;
    }
    return out;
}

CosmeticPart read_part(const Json& rec) {
    CosmeticPart p;
    p.shape = ej::text(rec, "shape", "box");
    p.size = sizes(rec);
    p.color = ej::color(rec, "color", engine::colors::WHITE);
    // A rejected vector leaves the default of CosmeticPart in place: the origin, no turn, scale 1.
    p.pos = three(rec, "pos", PLACE_MAX).value_or(p.pos);
    p.rot = three(rec, "rot", 360.0 * 10.0).value_or(p.rot);
    p.scale = three(rec, "scale", SCALE_MAX).value_or(p.scale);
    // An absent or non-finite rate leaves `spin` unset. A rate of 0 does set it, so build_figure
    // still returns that part as a spinner.
    if (const Json* spin = ej::find(rec, "spin"); spin && spin->is_number()) {
        const double rate = spin->get<double>();
        if (std::isfinite(rate)) p.spin = float(std::clamp(rate, -SPIN_MAX, SPIN_MAX));
    }
    return p;
}

std::shared_ptr<engine::Mesh> mesh_of(const CosmeticPart& p) {
    // What a, b and c mean depends on the shape: the torus, cone and cylinder use a and b, the
    // sphere only a, the prism and box all three. The torus raises b to at least a, so 0.3, 0.2
    // becomes 0.3, 0.3. An unknown shape name ends up as a box.
    const vec3 s = p.size;
    if (p.shape == "torus")
        return std::make_shared<engine::TorusMesh>(s.x, std::max(s.y, s.x), SEGMENTS, RINGS);
    if (p.shape == "cone") return std::make_shared<engine::CylinderMesh>(0.0f, s.x, s.y, SEGMENTS);
    if (p.shape == "cylinder")
        return std::make_shared<engine::CylinderMesh>(s.x, s.x, s.y, SEGMENTS);
    if (p.shape == "sphere")
        return std::make_shared<engine::SphereMesh>(s.x, s.x * 2.0f, SEGMENTS, RINGS);
    if (p.shape == "prism") return std::make_shared<engine::PrismMesh>(s);
    return std::make_shared<engine::BoxMesh>(s);
}

}  // namespace

std::optional<Cosmetic> Cosmetic::from(const Json& rec) {
    Cosmetic c;
    c.id = ej::text(rec, "id");
    c.slot = ej::text(rec, "slot");
    if (c.id.empty() || c.slot.empty()) return std::nullopt;
    c.name = ej::text(rec, "name", c.id);
    c.price = ej::count(rec, "price", 0, 0, PRICE_MAX);
    c.color = ej::color(rec, "color", engine::colors::WHITE);
    for (const Json& part : ej::array(rec, "parts")) {
        // Only parts that were added count towards the cap; entries that are no objects use up
        // none of it.
        if (c.parts.size() >= MAX_PARTS) break;
        if (part.is_object()) c.parts.push_back(read_part(part));
    }
    return c;
}

CosmeticCatalog CosmeticCatalog::from(const Json& file) {
    CosmeticCatalog cat;
    for (const char* list : {"cosmetics", "dyes"})
        for (const Json& rec : ej::array(file, list)) {
            std::optional<Cosmetic> item = Cosmetic::from(rec);
            if (!item) continue;
            // Asked before the insert, so a repeated id keeps its first place in the menu and is
            // listed once, though its data comes from the last record. This holds across both
            // lists: a dye can replace a cosmetic.
            if (!cat.items.contains(item->id)) cat.order.push_back(item->id);
            // A separate copy, so the key does not refer into the item that the same call moves
            // from.
            const std::string id = item->id;
            cat.items.insert_or_assign(id, std::move(*item));
        }
    return cat;
}

const Cosmetic* CosmeticCatalog::find(std::string_view id) const {
    auto it = items.find(id);
    // The pointer leads into the map, so it is valid only while this catalog lives and keeps the
    // item.
    return it == items.end() ? nullptr : &it->second;
}

std::vector<std::pair<engine::Node3D*, float>> build_figure(engine::Node3D& holder,
                                                            const Cosmetic& item) {
    std::vector<std::pair<engine::Node3D*, float>> spinners;
    for (const CosmeticPart& p : item.parts) {
        auto* m = holder.make_child<engine::MeshInstance3D>("Piece");
        m->set_mesh(mesh_of(p));
        // Each piece gets a material of its own, so changing one piece's colour leaves the others
        // alone.
        m->set_surface_override_material(0, std::make_shared<engine::StandardMaterial3D>(p.color));
        m->set_position(p.pos);
        m->set_rotation({engine::math::deg_to_rad(p.rot.x), engine::math::deg_to_rad(p.rot.y),
                         engine::math::deg_to_rad(p.rot.z)});
        m->set_scale(p.scale);
        // Tests whether a rate is present, not whether it is nonzero. The returned pointers do not
        // own the nodes, so they must not be used after the holder's pieces are freed.
        if (p.spin) spinners.emplace_back(m, *p.spin);
    }
    return spinners;
}

}  // namespace grivvy
