// Check plug-in: the critters' count, a chicken fleeing the pet, herding the flock into the
// pen, a bark making a chicken flap, the ducks scattering from a swimmer and a butterfly rising
// from a pet below it.
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>

#include "engine/io/format.h"
#include "engine/scene/label3d.h"
#include "game/autotest/autotest.h"
#include "game/core/i18n.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/critters.h"
#include "game/world/backyard.h"

namespace grivvy {

namespace {

using glm::vec2;
using glm::vec3;

constexpr int MOST_CRITTERS = 15;
constexpr vec3 AWAY{0.0f, 0.3f, 5.0f};

vec2 ground(const PetPawn* pet) {
    if (!pet) return vec2(0.0f);
    const vec3 p = pet->global_position();
    return {p.x, p.z};
}

/// The ducks' mean ground distance from the pool's centre (0 without ducks).
float duck_spread(const Critters& c) {
    if (c.dk_pos.empty()) return 0.0f;
    float sum = 0.0f;
    for (vec2 p : c.dk_pos) sum += glm::length(p - Critters::POOL_C);
    return sum / float(c.dk_pos.size());
}

}  // namespace

class CrittersCheck : public CheckPlugin {
  public:
    CrittersCheck() : CheckPlugin("CrittersCheck") {}

    engine::Task<> run(Autotest& t) override {
        Backyard* world = t.world.get();
        auto* found = world ? dynamic_cast<Critters*>(world->find_child("Critters")) : nullptr;
        t._check("critters system attached", found != nullptr);
        if (!found) co_return;
        const engine::Ref<Critters> sys = found;

        // 1. A light count, and chicken 0 fleeing a pet placed 1.4 m from it.
        const int chickens = int(sys->ch.size()), ducks = int(sys->dk.size()),
                  butterflies = int(sys->bf.size());
        t._check("critter count is light", chickens + ducks + butterflies <= MOST_CRITTERS,
                 engine::format("%d/%d/%d", {chickens, ducks, butterflies}));
        const vec2 start{8.0f, -4.0f};
        sys->debug_set_chicken(0, start);
        t._place({8.0f, 0.3f, -2.6f}, {8.0f, 0.0f, -4.0f});
        co_await t._wait(1.0);
        if (!sys) co_return;
        {
            const vec2 now = sys->ch_pos.empty() ? start : sys->ch_pos[0];
            const float moved = glm::length(now - start);
            const float gap = glm::length(now - ground(t.pawn.get()));
            t._check("chicken flees the pet", moved > 0.8f && gap > 1.6f,
                     engine::format("moved %.2f gap %.2f", {moved, gap}));
        }

        // 2. The whole flock in the pen: one herd.
        const int herds = t.event_count("chickens_herded");
        t._place(AWAY, vec3(0.0f));
        sys->debug_pen_all();
        co_await t._wait(0.6);
        if (!sys) co_return;
        t._check("penned flock fires chickens_herded",
                 t.event_count("chickens_herded") == herds + 1,
                 engine::format("roost %.1f", {sys->roost_t}));

        // 3. A full bark beside chicken 0: it flaps and clucks at once.
        const int flaps = t.event_count("chicken_flap");
        if (!sys->ch_pos.empty()) {
            const vec2 p = sys->ch_pos[0];
            sys->critter_barked("chicken", 0, 1.0f, vec3(p.x + 1.0f, 0.0f, p.y));
        }
        const std::string said =
            !sys->ch_label.empty() && sys->ch_label[0] ? sys->ch_label[0]->text() : "";
        t._check("barked chicken flaps + clucks",
                 t.event_count("chicken_flap") == flaps + 1 && said == tr("bawk!"), said);

        // 4. The pet swims in the middle of the pool: the ducks make for its edges.
        const float before = duck_spread(*sys);
        t._place({7.0f, 0.7f, 4.0f}, {8.0f, 0.0f, 4.0f});
        co_await t._wait(1.6);
        if (!sys) co_return;
        const float after = duck_spread(*sys);
        const int water = t.pawn ? t.pawn->in_water : 0;
        t._check("ducks scatter to the edges", water > 0 && after > before + 0.3f && after > 1.1f,
                 engine::format("spread %.2f -> %.2f water %d", {before, after, water}));
        co_await t._shot("critters_ducks");
        if (!sys) co_return;

        // 5. The pet right below the first butterfly: it flutters up.
        const int chases = t.event_count("butterfly_chase");
        if (!sys->bf.empty() && sys->bf[0]) {
            const vec3 b = sys->bf[0]->global_position();
            t._place({b.x, 0.3f, b.z + 0.4f}, {b.x, 0.3f, b.z});
            co_await t._wait(0.3);
            if (!sys) co_return;
        }
        t._check("butterfly flutters up when chased", t.event_count("butterfly_chase") > chases);
        t._place(AWAY, vec3(0.0f));
    }
};

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::CrittersCheck);
