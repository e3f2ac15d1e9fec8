/*
 * Stateless helpers for the yard's actors. The pet searches share one path, nearest_pet walking
 * the list that pets() gathers, and the shape shorthands all go through part(), so a change to the
 * material there reaches every one of them. Payment goes through the Game singleton, delays
 * through the owner's scene tree.
 */
#include "game/world/actor_kit.h"

#include <limits>

#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/io/json.h"
#include "engine/io/utf8.h"
#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/primitives/capsule_mesh.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/primitives/sphere_mesh.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/yard_look.h"

namespace grivvy::actor_kit {

namespace ej = engine::json;
using glm::vec3;

std::string pet_word(const engine::Node* node) {
    // The cast of a null `node` is null too, so callers may pass one and get the translated
    // "friend".
    auto* pet = dynamic_cast<const PetPawn*>(node);
    if (!pet) return tr("friend");
    return engine::utf8::lower(tr(ej::text(pet->species(), "display_name", "friend")));
}

void pay_event(const std::string& name, int bones, const std::string& id) {
    Game* game = Game::get();
    if (!game) return;
    // Paid before the event goes out, so its listeners find the bones already added. The event
    // carries the untranslated `id`, which keeps it the same in every language.
    game->add_bones(bones);
    game->say(trf("EVENT: %s  +%d bones", {tr(name), bones}), GOLD);
    game->play_sfx("fanfare");
    game->emit_event("event_done:" + id);
}

void after(engine::Node& owner, double seconds, std::function<void()> fn) {
    engine::SceneTree* tree = owner.tree();
    if (!tree) {
        // Here `fn` runs before after() returns, so a caller must have finished whatever `fn`
        // relies on before calling.
        fn();
        return;
    }
    tree->create_timer(seconds, false, true)->timeout.connect(&owner, std::move(fn));
}

std::vector<PetPawn*> pets(engine::SceneTree& tree) {
    std::vector<PetPawn*> out;
    for (engine::Node* n : tree.nodes_in_group("player_pet"))
        if (auto* pet = dynamic_cast<PetPawn*>(n)) out.push_back(pet);
    return out;
}

PetPawn* nearest_pet(engine::SceneTree& tree, vec3 at) {
    PetPawn* best = nullptr;
    float best_d = std::numeric_limits<float>::max();
    for (PetPawn* pet : pets(tree)) {
        const float d = glm::length(pet->global_position() - at);
        // Strictly less, so of two pets equally far away the earlier in the list wins.
        if (d < best_d) {
            best = pet;
            best_d = d;
        }
    }
    return best;
}

engine::MeshInstance3D* part(engine::Node& parent, std::shared_ptr<engine::Mesh> mesh, vec3 pos,
                             const char* color) {
    return yard_look::mesh_at(parent, std::move(mesh), yard_look::plain(engine::Color::hex(color)),
                              pos);
}

engine::MeshInstance3D* box(engine::Node& parent, vec3 size, vec3 pos, const char* color) {
    return part(parent, std::make_shared<engine::BoxMesh>(size), pos, color);
}

engine::MeshInstance3D* capsule(engine::Node& parent, float radius, float height, vec3 pos,
                                const char* color) {
    return part(parent, std::make_shared<engine::CapsuleMesh>(radius, height, 12, 3), pos, color);
}

engine::MeshInstance3D* sphere(engine::Node& parent, float radius, vec3 pos, const char* color) {
    // The height is the diameter, which keeps the ball round: radius 0.2 gives height 0.4.
    return part(parent, std::make_shared<engine::SphereMesh>(radius, radius * 2.0f, 16, 8), pos,
                color);
}

}  // namespace grivvy::actor_kit
