// Checks of the needs and the mood: the need icon stays away while all is well, shows the bone
// for a low tummy and glows beside the food bowl; one low need barely slows the pet, a very
// sad pet is slower but never stopped, and refilling gives the speed back at once.
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/io/format.h"
#include "engine/scene/node3d.h"
#include "game/autotest/autotest.h"
#include "game/components/needs.h"
#include "game/pawn/pet_pawn.h"
#include "game/ui/hud.h"
#include "game/ui/need_icon.h"
#include "game/world/backyard.h"

namespace grivvy {

namespace {

constexpr float ALL_FINE = 90.0f, LOW_TUMMY = 10.0f, VERY_SAD = 8.0f, SAD_NAP = 30.0f;
constexpr float TUMMY_BACK = 60.0f;
constexpr float BARELY_SLOWER = 0.95f, SAD_MIN = 0.69f, SAD_MAX = 0.85f;
constexpr glm::vec3 BESIDE_BOWL{0.0f, 0.1f, 1.2f};
constexpr glm::vec3 SAD_SPOT{0.0f, 0.2f, 6.0f}, SAD_LOOK{0.0f, 0.2f, 0.0f};

void set_all(Needs& needs, float level) {
    for (Needs::Motive& m : needs.motives) needs.set_level(m.name, level);
}

}  // namespace

/// The check plug-in `needs_mood`.
class NeedsMoodCheck : public CheckPlugin {
  public:
    NeedsMoodCheck() : CheckPlugin("NeedsMood") {}

    engine::Task<> run(Autotest& t) override {
        PetPawn* pet = t.pawn.get();
        Needs* found = pet ? pet->get_component_as<Needs>("needs") : nullptr;
        auto* hud_found = dynamic_cast<Hud*>(t.tree()->first_node_in_group("hud"));
        if (!found || !hud_found) {
            t._check("needs: component and HUD exist", false,
                     engine::format("needs=%s hud=%s",
                                    {found ? "true" : "false", hud_found ? "true" : "false"}));
            co_return;
        }
        engine::Ref<Needs> needs = found;
        engine::Ref<Hud> hud = hud_found;
        const std::vector<Needs::Motive> kept = needs->motives;

        // All is well: no icon, full speed.
        set_all(*needs, ALL_FINE);
        co_await t._wait(0.2);
        if (!alive(t, needs, hud)) co_return;
        t._check("needs: all fine -> no icon, full speed",
                 hud->need_icon_kind().empty() && std::abs(mood(t) - 1.0f) < 0.01f,
                 engine::format("icon=%s mult=%.2f", {hud->need_icon_kind(), mood(t)}));

        // One low need.
        needs->set_level("tummy", LOW_TUMMY);
        co_await t._wait(0.2);
        if (!alive(t, needs, hud)) co_return;
        t._check("needs: low tummy -> bone icon", hud->need_icon_kind() == "bone",
                 hud->need_icon_kind());
        t._check("needs: one low need barely slows", mood(t) > BARELY_SLOWER,
                 engine::format("%.2f", {mood(t)}));

        // Beside the food bowl the icon glows.
        auto* bowl =
            t.world ? dynamic_cast<engine::Node3D*>(t.world->find_child("FoodBowl")) : nullptr;
        if (bowl) {
            const glm::vec3 at = bowl->global_position();
            t._place(at + BESIDE_BOWL, at);
            co_await t._wait(0.2);
            if (!alive(t, needs, hud)) co_return;
            const NeedIcon* icon = hud->_need_icon.get();
            t._check("needs: icon glows next to the food bowl",
                     needs->station_near("tummy") && icon && icon->near);
            co_await t._shot("needs_icon_bowl");
            if (!alive(t, needs, hud)) co_return;
        }

        // A very sad pet.
        set_all(*needs, VERY_SAD);
        needs->set_level(needs->nap_motive, SAD_NAP);
        co_await t._wait(0.2);
        if (!alive(t, needs, hud)) co_return;
        const float sad = mood(t);
        t._check("needs: very sad pet is slower but never stopped", sad >= SAD_MIN && sad < SAD_MAX,
                 engine::format("%.2f", {sad}));
        const std::string kind = hud->need_icon_kind();
        t._check("needs: shows the most urgent need",
                 kind == "bone" || kind == "drop" || kind == "ball", kind);
        t._place(SAD_SPOT, SAD_LOOK);
        co_await t._wait(0.8);
        co_await t._shot("needs_sad_pet");
        if (!alive(t, needs, hud)) co_return;

        // Put back, with a full enough tummy.
        for (const Needs::Motive& m : kept) needs->set_level(m.name, m.level);
        if (needs->level("tummy") < TUMMY_BACK) needs->set_level("tummy", TUMMY_BACK);
        co_await t._wait(0.2);
        if (!alive(t, needs, hud)) co_return;
        t._check("needs: refilling restores speed at once", mood(t) > BARELY_SLOWER,
                 engine::format("%.2f", {mood(t)}));
    }

  private:
    static float mood(const Autotest& t) { return t.pawn ? t.pawn->mood_mult : 0.0f; }
    /// The subjects outlived the wait; a failing line when they did not.
    static bool alive(Autotest& t, const engine::Ref<Needs>& needs, const engine::Ref<Hud>& hud) {
        if (needs && hud && t.pawn) return true;
        t._check("needs: component and HUD exist", false, "gone during the check");
        return false;
    }
};

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::NeedsMoodCheck);
