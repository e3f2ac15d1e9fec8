// Check plug-in: build pieces, snapping, stamps and the site labels, through player 1's build
// component. Everything it places it demolishes again, which refunds and cleans Game.placed.
#include <cmath>
#include <glm/geometric.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/plugins.h"
#include "engine/core/scene_tree.h"
#include "engine/io/format.h"
#include "engine/io/json.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "game/autotest/autotest.h"
#include "game/components/build_mode.h"
#include "game/core/game.h"
#include "game/core/registry.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/backyard.h"
#include "game/world/ghost_blueprint.h"
#include "game/world/prop.h"

namespace grivvy {

namespace {

using glm::vec3;
using Entries = std::vector<std::shared_ptr<Json>>;

constexpr vec3 WALL_SIZE{2.0f, 1.0f, 0.2f};
constexpr vec3 FIRST_WALL{-6.0f, 0.0f, 4.0f};
constexpr vec3 FLUSH_BESIDE{-4.0f, 0.0f, 4.0f};
constexpr vec3 TOWER_AT{13.0f, 0.0f, 2.5f};
constexpr vec3 NEAR_SPOT{-6.0f, 0.2f, 7.0f};

std::string text_of(vec3 p) { return engine::format("(%.2f, %.2f, %.2f)", {p.x, p.y, p.z}); }

/// The box of a ghost standing on `bottom`, turned `rot`: its origin at the box centre.
engine::Transform3D ghost_at(vec3 bottom, float rot) {
    return {engine::basis::from_euler({0.0f, rot, 0.0f}),
            bottom + vec3(0.0f, WALL_SIZE.y / 2.0f, 0.0f)};
}

/// The site whose entry is this very record (identity, not equal contents).
GhostBlueprint* site_of(engine::SceneTree& tree, const std::shared_ptr<Json>& entry) {
    for (engine::Node* n : tree.nodes_in_group("build_site")) {
        auto* site = dynamic_cast<GhostBlueprint*>(n);
        if (site && site->entry && site->entry == entry) return site;
    }
    return nullptr;
}

bool label_shown(GhostBlueprint* site) { return site && site->_label && site->_label->visible(); }

}  // namespace

class BuildSets : public CheckPlugin {
  public:
    BuildSets() : CheckPlugin("BuildSets") {}

    engine::Task<> run(Autotest& t) override {
        PetPawn* pet = t.pawn.get();
        auto* build = pet ? pet->get_component_as<BuildMode>("build") : nullptr;
        if (!build) {
            t._check("build sets: build component on pawn", false);
            co_return;
        }
        Game& game = *Game::get();
        const Registry& reg = *Registry::get();
        engine::SceneTree& tree = *t.tree();

        // 1. The stick pieces open, the records there, none of them a level site.
        game.discover_smell("stick");
        const Json* wall = reg.blueprints.find("stick_wall");
        const Json* tower = reg.blueprints.find("lookout_tower");
        const bool registered = wall && tower && reg.blueprints.contains("cardboard_tunnel") &&
                                reg.blueprints.contains("cushion_pile");
        t._check("build sets: pieces + stamps registered", registered);
        if (!wall || !tower) co_return;
        Backyard* world = t.world.get();
        t._check("build sets: pieces not pre-placed in the level",
                 world && !world->find_child("Blueprint_stick_wall") &&
                     !world->find_child("Blueprint_lookout_tower"));

        // 2. The first wall.
        const size_t placed_before = game.placed.size();
        Entries mine = build->place_at(*wall, FIRST_WALL, 0.0f);
        co_await t._wait(0.1);

        // 3. A second wall snaps flush beside it and is placed there.
        std::optional<BuildMode::Snap> beside = build->snap({-4.6f, 0.0f, 4.1f}, WALL_SIZE, 0.1f);
        const bool flush = beside && glm::length(beside->pos - FLUSH_BESIDE) < 0.05f &&
                           build->_is_clear(ghost_at(beside->pos, beside->rot), WALL_SIZE);
        t._check("snap: second wall sits flush beside the first", flush,
                 beside ? text_of(beside->pos) : "none");
        if (beside)
            for (auto& e : build->place_at(*wall, beside->pos, beside->rot)) mine.push_back(e);

        // 4. Over the first wall: on its top. Far from everything: nothing.
        std::optional<BuildMode::Snap> on_top = build->snap({-6.3f, 0.0f, 4.0f}, WALL_SIZE, 0.0f);
        t._check("snap: aiming over a piece stacks on its top",
                 on_top && std::abs(on_top->pos.y - 1.0f) < 0.01f &&
                     build->_is_clear(ghost_at(on_top->pos, 0.0f), WALL_SIZE),
                 on_top ? text_of(on_top->pos) : "none");
        t._check("snap: nothing near = free placement",
                 !build->snap({-6.0f, 0.0f, 8.0f}, WALL_SIZE, 0.0f));

        // 5. Labels: hidden with every pet far away (the fill stays), shown while building and
        // with player 1 near.
        GhostBlueprint* first = mine.empty() ? nullptr : site_of(tree, mine.front());
        std::vector<std::pair<engine::Ref<PetPawn>, vec3>> others;
        int i = 0;
        for (engine::Node* n : tree.nodes_in_group("player_pet")) {
            auto* p = dynamic_cast<PetPawn*>(n);
            if (!p) continue;
            const vec3 far_spot{14.0f, 0.3f, 8.0f - 1.5f * float(i++)};
            if (p == pet) {
                t._place(far_spot, far_spot + vec3(0.0f, 0.0f, -1.0f));
                continue;
            }
            others.emplace_back(p, p->global_position());
            p->set_global_position(far_spot);
            p->velocity = vec3(0.0f);
        }
        co_await t._wait(0.4);
        const bool hidden_far =
            first && !label_shown(first) && first->_fill && first->_fill->visible();
        pet->build_mode = true;
        co_await t._wait(0.4);
        const bool shown_building = label_shown(first);
        pet->build_mode = false;
        t._place(NEAR_SPOT, FIRST_WALL + vec3(0.0f, 0.2f, 0.0f));
        co_await t._wait(0.4);
        const bool shown_near = label_shown(first);
        for (auto& [p, at] : others)
            if (PetPawn* o = p.get()) {
                o->set_global_position(at);
                o->velocity = vec3(0.0f);
            }
        t._check("labels: ghost label hidden when far, fill bar stays", hidden_far);
        t._check("labels: ghost label shows in build mode and when near",
                 shown_building && shown_near);

        // 6. The lookout tower: six sites, its raised floor at its saved height. The tower has
        // two floors (one on the ground beside it, the last 1.0 m up): the last one is raised.
        Entries stamped = build->place_at(*tower, TOWER_AT, 0.0f);
        co_await t._wait(0.15);
        int sites = 0;
        bool every_y = !stamped.empty();
        GhostBlueprint* floor = nullptr;
        for (const auto& e : stamped) {
            every_y = every_y && e->contains("y");
            GhostBlueprint* site = site_of(tree, e);
            if (!site) continue;
            ++sites;
            if (site->bp_id == "stick_floor") floor = site;
            mine.push_back(e);
        }
        t._check("stamp: lookout tower makes 6 sites", stamped.size() == 6 && sites == 6,
                 engine::format("%d/%d", {int(stamped.size()), sites}));
        t._check("stamp: floor keeps its saved height",
                 floor && std::abs(floor->global_position().y - 1.0f) < 0.01f && every_y);
        co_await t._shot("build_sets_tower");

        // 7. One stick into the first wall, then everything placed here comes down: the stick
        // comes back and Game.placed is as it was.
        const int sticks_before = t._count("stick");
        if (first && world) {
            if (Prop* stick =
                    Prop::spawn(*world, "stick", first->global_position() + vec3(0, 1, 0)))
                first->deposit(*stick);
        }
        co_await t._wait(0.1);
        for (const auto& e : mine)
            if (GhostBlueprint* site = site_of(tree, e)) site->demolish();
        co_await t._wait(0.2);
        const int sticks_after = t._count("stick");
        t._check("build sets: demolish all refunds + cleans Game.placed",
                 sticks_after == sticks_before + 1 && game.placed.size() == placed_before,
                 engine::format(
                     "sticks %d->%d placed %d->%d",
                     {sticks_before, sticks_after, int(placed_before), int(game.placed.size())}));
    }
};

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::BuildSets);
