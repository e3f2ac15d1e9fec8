// Check plug-in: the bulletin-board shop on player 1's pet. It starts from nothing bought,
// opens and closes the menu, buys a chew tier, a dig tier and a recipe pack with 60 bones, and
// then puts back what the player had: the shop's purchases, the bones, the recipe smells.
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/io/format.h"
#include "engine/io/json.h"
#include "game/autotest/autotest.h"
#include "game/bulletin_board/board.h"
#include "game/core/game.h"
#include "game/core/registry.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/bulletin_board.h"
#include "game/world/prop.h"

namespace grivvy {

namespace {

namespace ej = engine::json;

constexpr int BUDGET = 60;
constexpr float SAME_KG = 0.001f;

float mouth_value(const PetPawn* pet, const char* key, float fallback) {
    return pet ? float(ej::num(ej::object(pet->species(), "mouth"), key, fallback)) : fallback;
}

BulletinBoard* shop_of(Autotest& t) {
    return t.tree() ? dynamic_cast<BulletinBoard*>(t.tree()->first_node_in_group("bulletin_board"))
                    : nullptr;
}

int group_size(Autotest& t, const char* group) {
    return t.tree() ? int(t.tree()->nodes_in_group(group).size()) : 0;
}

bool has_prop(Autotest& t, const char* item) {
    if (!t.tree()) return false;
    for (engine::Node* n : t.tree()->nodes_in_group("carryable"))
        if (auto* p = dynamic_cast<Prop*>(n);
            p && !p->is_queued_for_deletion() && p->item_id == item)
            return true;
    return false;
}

}  // namespace

/// The check plug-in `bulletin_board`.
class BulletinBoardCheck : public CheckPlugin {
  public:
    BulletinBoardCheck() : CheckPlugin("BulletinBoardCheck") {}

    engine::Task<> run(Autotest& t) override {
        BulletinBoard* shop = shop_of(t);
        t._check("board: system attached", shop != nullptr);
        Game* game = Game::get();
        if (!shop || !game) co_return;

        // What to put back afterwards: the player's purchases and the smells of the packs.
        const Json kept_section = ej::object(game->extra(), BulletinBoard::SAVE_KEY);
        const bool had_section = ej::find(game->extra(), BulletinBoard::SAVE_KEY) != nullptr;
        std::vector<std::string> kept_smells;
        for (const ShopEntry& pack : shop->shop.recipes)
            for (const std::string& smell : pack.smells)
                if (game->smells.contains(smell)) kept_smells.push_back(smell);

        // 1. Nothing bought; the base limits noted.
        shop->reset_for_test();
        co_await t._wait(0.1);
        const int bones_before = game->bones;
        const float carry0 = mouth_value(t.pawn.get(), "carry_mass_max", BulletinBoard::BASE_CARRY);
        const float drag0 = mouth_value(t.pawn.get(), "drag_mass_max", BulletinBoard::BASE_DRAG);

        // 2. Broke: nothing sells.
        game->add_bones(-game->bones);
        shop = shop_of(t);
        const bool refused = shop && !shop->buy("strong_jaws");
        t._check("board: can't buy when broke", refused && game->bones == 0);
        game->add_bones(BUDGET);

        // 3. The board opens the menu and locks the pet; closing gives the lock back.
        co_await menu_checks(t);

        // 4. The tiers in order, a dig tier and a recipe pack.
        shop = shop_of(t);
        PetPawn* pet = t.pawn.get();
        if (shop && pet) {
            t._check("board: skipping a tier is refused", !shop->buy("big_chompers"));
            const bool jaws = shop->buy("strong_jaws");
            co_await t._wait(0.1);
            const float carry1 = mouth_value(t.pawn.get(), "carry_mass_max", 0.0f);
            const float drag1 = mouth_value(t.pawn.get(), "drag_mass_max", 0.0f);
            t._check("board: chew tier 2 raises carry/drag",
                     jaws && carry1 > carry0 && drag1 > drag0,
                     engine::format("%.2f -> %.2f", {carry0, carry1}));
            t._check("board: tire spawned", has_prop(t, "tire"));
            t._check("board: bought event", t.event_count("bought_tier:strong_jaws") >= 1);
            shop = shop_of(t);
            const bool claws = shop && shop->buy("digger_claws");
            t._check("board: dig tier spawns deep spots",
                     claws && group_size(t, "bb_deep_spot") >= 3);
            const bool fort = shop && shop->buy("fort_pack");
            const Registry* reg = Registry::get();
            const size_t unlocked = reg ? reg->blueprints_unlocked_by("fort_plans").size() : 0;
            t._check("board: recipe pack unlocks blueprints",
                     fort && game->smells.contains("fort_plans") && unlocked >= 2);
            const Json& saved = ej::object(game->extra(), BulletinBoard::SAVE_KEY);
            t._check("board: purchases saved", ej::whole(saved, "chew", -1) == 1);
            co_await t._shot("bulletin_board");
        }

        // 5. Nothing bought again, the bones back.
        if ((shop = shop_of(t))) shop->reset_for_test();
        co_await t._wait(0.15);
        game->add_bones(bones_before - game->bones);
        const float carry2 = mouth_value(t.pawn.get(), "carry_mass_max", -1.0f);
        t._check("board: restored",
                 std::abs(carry2 - carry0) < SAME_KG && group_size(t, "bb_deep_spot") == 0);

        // The player's own purchases come back, as the next start would make them.
        for (const std::string& smell : kept_smells) game->smells.add(smell);
        if (had_section) game->extra()[std::string(BulletinBoard::SAVE_KEY)] = kept_section;
        if ((shop = shop_of(t))) shop->restore_saved();
        game->save_game();
    }

  private:
    static engine::Task<> menu_checks(Autotest& t) {
        BulletinBoard* shop = shop_of(t);
        PetPawn* pet = t.pawn.get();
        Board* board = shop ? shop->board.get() : nullptr;
        if (!shop || !pet || !board) co_return;
        board->offer_item(*pet);
        t._check("board: opening locks pawn",
                 bool(pet->control_locked) && shop->menu_pawn.get() == pet);
        co_await t._wait(0.2);
        co_await t._shot("board_menu");
        if ((shop = shop_of(t))) shop->close_menu();
        co_await t._wait(0.4);
        shop = shop_of(t);
        pet = t.pawn.get();
        t._check("board: closing unlocks pawn",
                 pet && !pet->control_locked && shop && !shop->menu_pawn);
    }
};

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::BulletinBoardCheck);
