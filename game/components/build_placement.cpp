// The placing half of the build component: where a ghost may stand (snapping to other build
// sites, the clearance test) and how a blueprint becomes placed build sites, each recorded by a
// placed-site entry in Game::placed and the save.
#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>

#include "engine/core/color.h"
#include "engine/core/math.h"
#include "engine/core/scene_tree.h"
#include "engine/io/json.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/mesh_instance3d.h"
#include "game/components/build_mode.h"
#include "game/core/collision_layers.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/registry.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/backyard.h"
#include "game/world/built_structure.h"
#include "game/world/fx.h"
#include "game/world/ghost_blueprint.h"

namespace grivvy {

namespace ej = engine::json;
namespace em = engine::math;
using engine::Transform3D;
using glm::vec3;

namespace {

// The site box: the turned footprint shrunk by this much on each side, never below the least.
constexpr vec3 SITE_BOX_SHRINK{0.15f, 0.1f, 0.15f};
constexpr float SITE_BOX_LEAST = 0.02f;
// The static-world probe: the ghost box shrunk and lifted so that the ground under it, a
// structure under a stacked ghost and one flush beside it do not count.
constexpr vec3 PROBE_SHRINK{0.1f, 0.15f, 0.1f};
constexpr float PROBE_LIFT = 0.1f;
constexpr float PROBE_LEAST = 0.01f;  // m a side, whatever the footprint
// A set's piece stands at most this far from the set's bottom (m): a mod's huge offset must
// not throw a site out of the world.
constexpr float MAX_PIECE_OFFSET = 100.0f;

// The feedback of a placing.
constexpr float PLACE_PITCH = 0.8f;
constexpr float PLACE_RING_RADIUS = 2.0f;
constexpr engine::Color PLACE_RING{0.4f, 0.9f, 1.0f, 0.8f};

constexpr float QUARTER = em::PI / 2.0f;

/// `v` turned `yaw` about the vertical axis.
vec3 turned(vec3 v, float yaw) {
    const float c = std::cos(yaw), s = std::sin(yaw);
    return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

float yaw_of(const Transform3D& xf) {
    return engine::basis::to_euler(engine::basis::orthonormalized(xf.basis)).y;
}

/// The pieces a blueprint places: its stamp, or the blueprint itself when it has none.
Json pieces_of(const Json& bp) {
    const Json& stamp = ej::array(bp, "stamp");
    if (!stamp.empty()) return stamp;
    return Json::array({Json{{"piece_id", ej::text(bp, "id")},
                             {"offset", Json::array({0.0, 0.0, 0.0})},
                             {"rot_deg", 0.0}}});
}

}  // namespace

// ---- footprints and site boxes ----

vec3 BuildMode::footprint(const Json& bp) { return built_structure::footprint(bp); }

BuildMode::SiteBox BuildMode::SiteBox::of(vec3 bottom, float rot, vec3 size) {
    const float c = std::abs(std::cos(rot)), s = std::abs(std::sin(rot));
    vec3 e((size.x * c + size.z * s) / 2.0f, size.y / 2.0f, (size.x * s + size.z * c) / 2.0f);
    e = glm::max(e - SITE_BOX_SHRINK, vec3(SITE_BOX_LEAST));
    const vec3 centre = bottom + vec3(0.0f, size.y / 2.0f, 0.0f);
    return {centre - e, centre + e};
}

bool BuildMode::SiteBox::overlaps(const SiteBox& o) const {
    for (int i = 0; i < 3; ++i)
        if (!(lo[i] < o.hi[i] && o.lo[i] < hi[i])) return false;
    return true;
}

// ---- snapping ----

std::optional<BuildMode::Snap> BuildMode::snap(vec3 aim, vec3 size, float rot) const {
    std::optional<Snap> best;
    if (!tree()) return best;
    float best_gap = std::numeric_limits<float>::infinity();
    float best_top = -std::numeric_limits<float>::infinity();
    for (engine::Node* n : tree()->nodes_in_group("build_site")) {
        auto* site = dynamic_cast<GhostBlueprint*>(n);
        if (!site) continue;
        // 1. The site's footprint, yaw and bottom centre.
        const vec3 ss = site->footprint();
        const float sr = site->global_rotation().y;
        const vec3 base = site->global_position();
        // 2. The ghost's extent seen in the site's frame, at the nearest quarter turn.
        const int quarter = static_cast<int>(std::round((rot - sr) / QUARTER));
        const vec3 g = std::abs(quarter) % 2 == 0 ? size : vec3(size.z, size.y, size.x);
        // 3-4. How far the aim lies outside the site's footprint (0 or less inside).
        const vec3 d = turned(aim - vec3(base.x, 0.0f, base.z), -sr);
        const float hx = ss.x / 2.0f, hz = ss.z / 2.0f;
        const float out_x = std::abs(d.x) - hx, out_z = std::abs(d.z) - hz;
        const float gap = std::max(out_x, out_z);
        // 5. Out of reach, or not better than the best so far. Among sites stacked under the
        // aim the one whose top is highest wins, so that a third level can go on a stack.
        if (gap > SNAP_DIST) continue;
        const bool inside = gap <= 0.0f;
        const float top = base.y + ss.y;
        if (best) {
            const bool best_inside = best_gap <= 0.0f;
            bool better = gap < best_gap;
            if (inside && best_inside) better = top > best_top || (top == best_top && better);
            if (!better) continue;
        }
        // 6. On top, centred; else flush against the side face on the aim's side.
        vec3 offset(0.0f, ss.y, 0.0f);
        if (!inside) {
            if (out_x > out_z)
                offset = {(d.x >= 0.0f ? 1.0f : -1.0f) * (hx + g.x / 2.0f), 0.0f, 0.0f};
            else
                offset = {0.0f, 0.0f, (d.z >= 0.0f ? 1.0f : -1.0f) * (hz + g.z / 2.0f)};
        }
        // 7.
        best = Snap{base + turned(offset, sr), sr + float(quarter) * QUARTER, site};
        best_gap = gap;
        best_top = top;
    }
    return best;
}

// ---- clearance ----

bool BuildMode::_is_clear(const Transform3D& xf, vec3 size) const {
    if (!tree()) return true;
    // 1. The static world: ground, fences, house, trees, built structures.
    const Transform3D pose = xf.orthonormalized();
    if (engine::PhysicsWorld* physics = engine::PhysicsWorld::of(this)) {
        engine::QueryParams q;
        q.collision_mask = layers::WORLD;
        q.max_results = 1;
        const vec3 probe = glm::max(size - PROBE_SHRINK, vec3(PROBE_LEAST));
        if (!physics->overlap_box(pose.translated({0.0f, PROBE_LIFT, 0.0f}), probe, q).empty())
            return false;
    }
    // 2. Every build site, built or not.
    const SiteBox mine =
        SiteBox::of(pose.origin - vec3(0.0f, size.y / 2.0f, 0.0f), yaw_of(pose), size);
    for (engine::Node* n : tree()->nodes_in_group("build_site")) {
        auto* site = dynamic_cast<GhostBlueprint*>(n);
        if (!site) continue;
        if (mine.overlaps(
                SiteBox::of(site->global_position(), site->global_rotation().y, site->footprint())))
            return false;
    }
    // 3. Props, pets and characters never block.
    return true;
}

// ---- placing ----

std::vector<std::shared_ptr<Json>> BuildMode::_place(const Json& bp) {
    // 1.
    if (!_ghost) update_ghost(bp);
    // 2. The ghost's pose.
    const vec3 size = footprint(bp);
    const Transform3D xf = ghost_pose_.orthonormalized();
    const vec3 bottom = xf.origin - vec3(0.0f, size.y / 2.0f, 0.0f);
    const float rot = em::wrapf(yaw_of(xf), -em::PI, em::PI);
    // 3.
    std::vector<std::shared_ptr<Json>> entries = place_at(bp, bottom, rot);
    PetPawn* pet = pawn.get();
    // A set without a piece to place has placed nothing: no success, and the mode stays.
    if (entries.empty()) {
        if (pet) pet->say(tr("nothing to build here!"), 1.0f);
        return entries;
    }
    // 4. Feedback and the event.
    Game* game = Game::get();
    if (game) game->play_sfx("pop", xf.origin, PLACE_PITCH);
    if (engine::Node* w = world()) Fx::ring(*w, xf.origin, PLACE_RING_RADIUS, PLACE_RING);
    if (pet) pet->say(tr("let's fetch stuff!"), 1.0f);
    if (game) game->emit_event("placed:" + ej::text(bp, "id"));
    // 5.
    set_active(false);
    return entries;
}

std::vector<std::shared_ptr<Json>> BuildMode::place_at(const Json& bp, vec3 bottom, float rot) {
    std::vector<std::shared_ptr<Json>> placed;
    const Registry* reg = Registry::get();
    Game* game = Game::get();
    auto* yard = dynamic_cast<Backyard*>(world());
    // 1-2. Each piece whose blueprint exists and is not itself a set (sets do not nest).
    for (const Json& piece : pieces_of(bp)) {
        const std::string pid = ej::text(piece, "piece_id");
        const Json* record = reg ? reg->blueprints.find(pid) : nullptr;
        if (!record || record->contains("stamp")) continue;
        // 3. The offset is in the set's frame; its height raises the piece.
        const vec3 o = glm::clamp(ej::vec3(piece, "offset", vec3(0.0f)), vec3(-MAX_PIECE_OFFSET),
                                  vec3(MAX_PIECE_OFFSET));
        const vec3 at = bottom + turned(o, rot);
        // 4. The entry, shared with the site that shows it.
        const double turn =
            double(rot) + double(em::deg_to_rad(float(ej::num(piece, "rot_deg", 0.0))));
        auto entry = std::make_shared<Json>(Json{{"id", pid},
                                                 {"x", double(at.x)},
                                                 {"y", double(at.y)},
                                                 {"z", double(at.z)},
                                                 {"rot", turn},
                                                 {"done", false}});
        if (game) game->placed.push_back(entry);
        placed.push_back(entry);
        if (yard) yard->spawn_placed(entry);
    }
    // 5. One save for the whole set.
    if (game) game->save_game();
    return placed;
}

}  // namespace grivvy
