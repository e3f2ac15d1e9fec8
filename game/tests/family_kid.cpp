// Checks of the family kid: spawned at home, a wag makes it pat the pet and throw its ball, the
// ball carried back completes a fetch that pays and raises the bond, and the praise names the
// pet by its species. The family section is kept and put back as it was.
#include <optional>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/io/format.h"
#include "engine/io/json.h"
#include "engine/io/utf8.h"
#include "engine/scene/label3d.h"
#include "game/autotest/autotest.h"
#include "game/components/mouth_carry.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/family_kid/kid.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/family_kid.h"
#include "game/world/prop.h"

namespace grivvy {

namespace {

/// The bond the run plays at: below the cap, so that a rise can show whatever the save holds,
/// and below the first unlock, so that no announcement talks over the praise.
constexpr float RUN_BOND = 10.0f;

/// The pet word: the translated display name of the pet's species, in lower case.
std::string pet_word(const PetPawn& pet) {
    const std::string name = engine::json::text(pet.species(), "display_name");
    return engine::utf8::lower(name.empty() ? tr("friend") : tr(name));
}

}  // namespace

/// The check plug-in `family_kid`.
class FamilyKidCheck : public CheckPlugin {
  public:
    FamilyKidCheck() : CheckPlugin("FamilyKid") {}

    engine::Task<> run(Autotest& t) override {
        engine::Ref<FamilyKidSystem> system(
            dynamic_cast<FamilyKidSystem*>(tree()->first_node_in_group("family_kid_system")));
        Game* game = Game::get();
        if (!system || !game) {
            t._check("family: system attached", false);
            co_return;
        }
        t._check("family: system attached", true);

        // 1. The section kept; the kid at home, the pet in front of it.
        std::optional<Json> kept;
        if (const Json* s = engine::json::find(game->extra(), FamilyKidSystem::SECTION)) kept = *s;
        system->set_bond(RUN_BOND);
        engine::Ref<Kid> kid(system->spawn(true));
        co_await t._wait(0.2);
        place_before_kid(t, kid, 1.2f);
        co_await t._wait(0.3);

        // 2. A wag: the pat, then the throw.
        const float bond_before = system ? system->bond() : 0.0f;
        const int petted = t.event_count("petted_by_kid");
        if (Kid* k = kid.get(); k && t.pawn) k->on_wag(*t.pawn);
        co_await t._wait(0.2);
        t._check("family: wag near kid -> petted_by_kid", t.event_count("petted_by_kid") > petted);
        co_await t._wait(1.0);
        const std::string state = kid ? kid->state : "(no kid)";
        t._check("family: kid threw the ball", state == "await_return", "state=" + state);

        // 3. The ball carried back to the kid.
        const int returns = t.event_count("fetch_return");
        if (kid && kid->ball) {
            co_await t._wait(0.4);
            PetPawn* pet = t.pawn.get();
            Bite* bite = pet ? pet->get_component_as<Bite>("bite") : nullptr;
            if (bite && kid && kid->ball) bite->grab(*kid->ball);
            place_before_kid(t, kid, 1.0f);
            co_await t._wait(0.4);
        }
        co_await t._shot("family_kid");
        const float bond_after = system ? system->bond() : 0.0f;
        t._check("family: fetch_return event", t.event_count("fetch_return") > returns);
        t._check("family: bond increased", bond_after > bond_before,
                 engine::format("%.1f -> %.1f", {bond_before, bond_after}));
        Kid* k = kid.get();
        t._check("family: ball back in kid's hand", k && k->ball && k->ball->held_by.get() == k);
        PetPawn* pet = t.pawn.get();
        const std::string word = pet ? pet_word(*pet) : "";
        const std::string name = k && pet ? Kid::pet_name(pet) : "";
        t._check("family: kid names the pet by its species", pet && name == word, name);
        const std::string said = k && k->bubble ? k->bubble->text() : "";
        t._check("family: praise line uses that name",
                 !word.empty() && said.find(word) != std::string::npos, said);

        // 4. The kid goes; the section is as it was.
        if (system) system->despawn();
        if (Game* g = Game::get()) {
            if (kept)
                g->extra()[FamilyKidSystem::SECTION] = *kept;
            else
                g->extra().erase(FamilyKidSystem::SECTION);
        }
    }

  private:
    /// Player 1's pet `ahead` metres on +z of the kid and 0.3 m up, facing it.
    static void place_before_kid(Autotest& t, const engine::Ref<Kid>& kid, float ahead) {
        const Kid* k = kid.get();
        if (!k) return;
        const glm::vec3 at = k->global_position();
        t._place(at + glm::vec3(0.0f, 0.3f, ahead), at + glm::vec3(0.0f, 0.3f, 0.0f));
    }
};

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::FamilyKidCheck);
