// Check plug-in: the wardrobe on player 1's pet, who gets an empty record for the run (it owns
// and wears nothing): the station and its menu, buying the party hat with too few and with
// enough bones, wearing it, a coat dye and taking both off again. It puts back player 1's
// record and what the pet wore, the section of the save and the bones, and saves.
#include <cmath>
#include <string>

#include "engine/io/format.h"
#include "engine/io/json.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/standard_material3d.h"
#include "game/autotest/autotest.h"
#include "game/core/game.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/wardrobe.h"
#include "game/wardrobe/wardrobe_station.h"
#include "game/world/backyard.h"

namespace grivvy {

namespace {

constexpr int CATALOG_MIN = 12;
constexpr int HAT_BUDGET = 50, HAT_LEFT = 47;
constexpr float CHANNEL_CLOSE = 0.04f;

Wardrobe* wardrobe_of() {
    Game* game = Game::get();
    return game ? dynamic_cast<Wardrobe*>(game->meta_node("wardrobe")) : nullptr;
}

/// The colour of the pet's coat material, none without one.
std::optional<engine::Color> coat_color(const PetPawn* pet) {
    auto* body = pet ? pet->body_mesh.get() : nullptr;
    auto m = body ? std::dynamic_pointer_cast<engine::StandardMaterial3D>(body->material_override())
                  : nullptr;
    if (!m) return std::nullopt;
    return m->albedo_color;
}

bool near_color(engine::Color a, engine::Color b) {
    return std::abs(a.r - b.r) <= CHANNEL_CLOSE && std::abs(a.g - b.g) <= CHANNEL_CLOSE &&
           std::abs(a.b - b.b) <= CHANNEL_CLOSE;
}

engine::Node* hat_holder(const PetPawn* pet) {
    return pet && pet->head ? pet->head->find_child("Wardrobe_head") : nullptr;
}

}  // namespace

/// The check plug-in `wardrobe`.
class WardrobeCheck : public CheckPlugin {
  public:
    WardrobeCheck() : CheckPlugin("WardrobeCheck") {}

    engine::Task<> run(Autotest& t) override {
        Wardrobe* w = wardrobe_of();
        const int items = w ? int(w->items().size()) : -1;
        t._check("wardrobe: system loaded with catalog", w && items >= CATALOG_MIN,
                 engine::format("items=%d", {items}));
        Game* game = Game::get();
        PetPawn* pet = t.pawn.get();
        if (!w || !game || !pet) co_return;

        // 1. What to put back; player 1 starts with an empty record, so the look goes too.
        const int bones_before = game->bones;
        const Json kept = w->state();
        const int index = pet->player_index;
        w->player(index) = Json{{"owned", Json::array()}, {"equipped", Json::object()}};
        w->dress(*pet);

        // 2. The station opens the menu and locks the pet; closing frees it.
        co_await menu_checks(t);

        // 3. The party hat: refused when broke, bought with 50, worn on the head.
        if ((w = wardrobe_of()) && (pet = t.pawn.get())) {
            game->bones = 0;
            const bool refused = !w->buy(*pet, "party_hat");
            t._check("wardrobe: can't buy without Bones", refused && game->bones == 0,
                     engine::format("bones=%d", {game->bones}));
            game->add_bones(HAT_BUDGET);
            const bool bought = w->buy(*pet, "party_hat");
            t._check("wardrobe: bought party hat",
                     bought && game->bones == HAT_LEFT && t.event_count("bought:party_hat") >= 1,
                     engine::format("bones=%d", {game->bones}));
            w->equip(*pet, "party_hat");
            engine::Node* hat = hat_holder(pet);
            t._check("wardrobe: hat attached under head",
                     hat && hat->child_count() > 0 && t.event_count("equipped:party_hat") >= 1);
        }

        // 4. The mint dye changes the coat; taken off, the coat and the head are as before.
        co_await dye_checks(t);

        // 5. Player 1's record, the section, the bones and the look as they were.
        if ((w = wardrobe_of())) {
            w->state() = Wardrobe::repaired(kept);
            game->extra()[std::string(Wardrobe::SAVE_KEY)] = w->state();
            if ((pet = t.pawn.get())) w->dress(*pet);
        }
        game->bones = bones_before;
        game->add_bones(0);
        game->save_game();
    }

  private:
    static engine::Task<> menu_checks(Autotest& t) {
        Backyard* world = t.world.get();
        auto* station =
            world ? dynamic_cast<WardrobeStation*>(world->find_child("WardrobeStation")) : nullptr;
        t._check("wardrobe: station exists on layer 2",
                 station && station->collision_layer() == 2u);
        Wardrobe* w = wardrobe_of();
        PetPawn* pet = t.pawn.get();
        if (!station || !w || !pet) co_return;
        station->offer_item(*pet);
        t._check("wardrobe: menu opens + locks control",
                 w->menu_pawn.get() == pet && bool(pet->control_locked));
        co_await t._wait(0.2);
        co_await t._shot("wardrobe_menu");
        if ((w = wardrobe_of())) w->close_menu();
        pet = t.pawn.get();
        t._check("wardrobe: close restores control",
                 w && !w->menu_pawn && pet && !pet->control_locked);
    }

    static engine::Task<> dye_checks(Autotest& t) {
        Wardrobe* w = wardrobe_of();
        PetPawn* pet = t.pawn.get();
        if (!w || !pet) co_return;
        const engine::Color before = coat_color(pet).value_or(engine::colors::BLACK);
        w->activate(*pet, "dye_minty");
        co_await t._wait(0.1);
        pet = t.pawn.get();
        const std::optional<engine::Color> dyed = coat_color(pet);
        t._check("wardrobe: coat dye recolors body", dyed && !near_color(*dyed, before),
                 engine::format("%s -> %s", {before.to_hex(), dyed ? dyed->to_hex() : "none"}));
        co_await t._shot("wardrobe_dressed");
        if ((w = wardrobe_of()) && (pet = t.pawn.get())) {
            w->unequip(*pet, "coat");
            w->unequip(*pet, "head");
        }
        co_await t._wait(0.1);
        pet = t.pawn.get();
        t._check("wardrobe: unequip removes hat", pet && !hat_holder(pet));
        const std::optional<engine::Color> after = coat_color(pet);
        t._check("wardrobe: undye restores coat", !after || near_color(*after, before),
                 engine::format("%s vs %s", {after ? after->to_hex() : "none", before.to_hex()}));
    }
};

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::WardrobeCheck);
