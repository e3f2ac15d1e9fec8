// Check plug-in: the gear chests and the three gear items on player 1's pet. The numbers it
// expects (the glide's fall speed, the booties' jump factor and bounce, the hat's cap of live
// balls) come from the gear records, with the same defaults the gear uses. It puts back the
// gear section of the save, what the pet wore, and the pet's place, and saves.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/plugins.h"
#include "engine/core/scene_tree.h"
#include "engine/io/format.h"
#include "engine/io/json.h"
#include "engine/physics/physics_world.h"
#include "game/autotest/autotest.h"
#include "game/components/extra/life_stage.h"
#include "game/components/extra/gear.h"
#include "game/core/game.h"
#include "game/core/hooks.h"
#include "game/gear/gear_chest.h"
#include "game/gear/gear_db.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/gear_chests.h"
#include "game/world/backyard.h"
#include "game/world/prop.h"

namespace grivvy {

namespace {

namespace ej = engine::json;
using glm::vec3;

constexpr int CHESTS = 3;
constexpr int GEAR_RECORDS = 3;
constexpr float TOLERANCE = 0.01f;
// One physics frame of gravity between two gear steps, and a little more (m/s).
constexpr float GLIDE_SLACK = 0.6f;
constexpr float BOUNCE_SEEN = 0.5f;  // upward speed that counts as a bounce (m/s)
constexpr float DROP_HEIGHT = 5.0f;  // the booties' drop, unless their record needs more (m)
constexpr float DROP_MARGIN = 1.5f;  // the drop lands this much faster than the bounce needs
constexpr int DROP_FRAMES = 120;     // physics frames to watch for the bounce, at least
constexpr int EXTRA_LAUNCHES = 9;

constexpr vec3 DROP_SPOT{-12.0f, 0.0f, 4.0f};
constexpr vec3 CAPE_AT{-12.0f, 8.0f, 4.0f};
constexpr vec3 HAT_AT{-12.0f, 0.1f, 4.0f};
constexpr vec3 HOME{0.0f, 0.1f, 2.0f};
constexpr vec3 AHEAD{0.0f, 0.0f, -4.0f};  // the pet faces the house

float jump_velocity(const PetPawn& pet) {
    return float(ej::num(pet.loco(), "jump_velocity", Gear::DEFAULT_JUMP));
}

/// The world's gravity on the pet while it is airborne (m/s^2).
float pet_gravity(PetPawn& pet) {
    engine::PhysicsWorld* world = engine::PhysicsWorld::of(&pet);
    const float g = world ? glm::length(world->gravity()) : engine::PhysicsWorld::DEFAULT_GRAVITY;
    return g * float(ej::num(pet.loco(), "gravity_scale", 1.5));
}

}  // namespace

/// The check plug-in `gear`.
class GearCheck : public CheckPlugin {
  public:
    GearCheck() : CheckPlugin("GearCheck") {}

    engine::Task<> run(Autotest& t) override {
        PetPawn* pet = t.pawn.get();
        Gear* gear = pet ? pet->get_component_as<Gear>("gear") : nullptr;
        t._check("gear: component on pawn", gear != nullptr);
        if (!gear) co_return;

        // 1. What to put back.
        const Json kept_state = GearDB::state();
        const std::string kept_id = gear->equipped;

        chest_checks(t, *pet);
        GearDB::unlock_all();
        t._check("gear: unlock_all owns 3", GearDB::owned().size() >= size_t(GEAR_RECORDS));

        co_await cape_check(t);
        co_await booties_checks(t);
        co_await hat_checks(t);

        // 7. Put back what the pet wore, the gear section, and the pet's place.
        if (Gear* g = live_gear(t)) {
            const bool known = !GearDB::def_of(kept_id).empty();
            g->equip(known ? kept_id : std::string(), false);
        }
        if (Game* game = Game::get()) {
            game->extra()[std::string(GearDB::KEY)] = kept_state;
            game->save_game();
        }
        t._place(HOME, HOME + AHEAD);
    }

  private:
    /// Player 1's gear component now (the pet may have gone meanwhile).
    static Gear* live_gear(Autotest& t) {
        PetPawn* pet = t.pawn.get();
        return pet ? pet->get_component_as<Gear>("gear") : nullptr;
    }

    /// 2. The chests: placed, and a bite opens the first and unlocks its gear.
    static void chest_checks(Autotest& t, PetPawn& pet) {
        Backyard* world = t.world.get();
        auto* system = world ? dynamic_cast<GearChests*>(world->find_child("GearChests")) : nullptr;
        const int count = system ? int(system->chests.size()) : -1;
        t._check("gear: 3 chests spawned", count == CHESTS, count);
        GearChest* first =
            system && !system->chests.empty() ? system->chests.front().get() : nullptr;
        if (!first) return;
        const bool was_open = first->opened;
        first->offer_item(pet);
        t._check("gear: chest opens + unlocks",
                 first->opened && GearDB::is_owned(first->gear_id) &&
                     (was_open || t.event_count("gear_found:" + first->gear_id) > 0));
    }

    /// 4. The cape holds a fall from 8 m at its glide speed.
    static engine::Task<> cape_check(Autotest& t) {
        Gear* gear = live_gear(t);
        if (!gear) co_return;
        gear->equip("cape_glider");
        const GearRecord cape = GearRecord::from(GearDB::def_of("cape_glider"));
        t._place(CAPE_AT, CAPE_AT + AHEAD);
        gear->bot_glide = true;
        co_await t._wait(0.9);
        gear = live_gear(t);
        PetPawn* pet = t.pawn.get();
        if (!gear || !pet) co_return;
        const float vy = pet->velocity.y;
        const bool gliding = gear->gliding;
        gear->bot_glide = false;
        t._check("gear: cape caps fall speed", gliding && vy >= cape.glide_fall_speed - GLIDE_SLACK,
                 engine::format("vy=%.2f gliding=%s", {vy, gliding ? "true" : "false"}));
        co_await t._wait(1.2);
    }

    /// 5. The booties: the jump boost, kept through a life stage's re-apply, the bounce after
    /// a hard landing, and the plain jump back once they are off.
    static engine::Task<> booties_checks(Autotest& t) {
        Gear* gear = live_gear(t);
        PetPawn* pet = t.pawn.get();
        if (!gear || !pet) co_return;
        const float base = jump_velocity(*pet);
        gear->equip("bounce_booties");
        const GearRecord boots = GearRecord::from(GearDB::def_of("bounce_booties"));
        const float wanted = base * boots.jump_mult;
        const float boosted = jump_velocity(*pet);
        const long percent = std::lround((boots.jump_mult - 1.0f) * 100.0f);
        t._check(engine::format("gear: booties jump +%d%%", {percent}),
                 std::abs(boosted - wanted) < TOLERANCE,
                 engine::format("%.2f -> %.2f", {base, boosted}));

        // A life stage writes the locomotion again; the boost stays on top.
        if (auto* stage = pet->get_component_as<LifeStage>("life_stage");
            stage && !stage->stages.empty())
            stage->force_state(stage->current_stage_id(), stage->done.ids());
        const float after_stage = jump_velocity(*pet);
        t._check("gear: booties boost survives a life-stage re-apply",
                 std::abs(after_stage - wanted) < TOLERANCE, engine::format("%.2f", {after_stage}));

        // A drop that lands faster than the booties need to bounce.
        const float g = pet_gravity(*pet);
        const float need = boots.min_impact * DROP_MARGIN;
        const float height = std::max(DROP_HEIGHT, need * need / (2.0f * std::max(g, 0.1f)));
        const int frames = std::max(
            DROP_FRAMES, int(std::ceil(std::sqrt(2.0f * height / std::max(g, 0.1f)) * 60.0f)) + 60);
        const vec3 top = DROP_SPOT + vec3(0.0f, height, 0.0f);
        const int landings = t.event_count("boing_landing");
        t._place(top, top + AHEAD);
        float best = 0.0f;
        for (int i = 0; i < frames; ++i) {
            co_await t.tree()->next_physics_frame();
            pet = t.pawn.get();
            if (!pet) co_return;
            if (t.event_count("boing_landing") <= landings) continue;
            best = std::max(best, pet->velocity.y);
            if (best > BOUNCE_SEEN) break;
        }
        t._check("gear: booties bounce after landing", best > BOUNCE_SEEN,
                 engine::format("vy=%.2f", {best}));
        co_await t._wait(1.5);

        gear = live_gear(t);
        pet = t.pawn.get();
        if (!gear || !pet) co_return;
        gear->equip("");
        t._check("gear: jump restored on unequip",
                 std::abs(jump_velocity(*pet) - base) < TOLERANCE);
    }

    /// 6. The hat launches one ball per use and keeps at most its cap alive.
    static engine::Task<> hat_checks(Autotest& t) {
        Gear* gear = live_gear(t);
        if (!gear) co_return;
        gear->equip("ball_hat");
        const GearRecord hat = GearRecord::from(GearDB::def_of("ball_hat"));
        t._place(HAT_AT, HAT_AT + AHEAD);
        co_await t._wait(0.2);
        gear = live_gear(t);
        if (!gear) co_return;
        const int launched = t.event_count("ball_launched");
        Prop* ball = gear->_launch_ball();
        t._check("gear: hat launches a ball",
                 ball != nullptr && t.event_count("ball_launched") == launched + 1);
        for (int i = 0; i < EXTRA_LAUNCHES; ++i) {
            if (Gear* g = live_gear(t)) {
                g->_cool = 0.0f;
                g->_launch_ball();
            }
            co_await t.tree()->next_physics_frame();
        }
        std::vector<engine::Node*> balls = t.tree()->nodes_in_group(Gear::BALL_GROUP);
        const int live = int(balls.size());
        // The cap holds only when balls are there at all.
        t._check(engine::format("gear: live balls capped at %d", {hat.max_live}),
                 live >= 1 && live <= hat.max_live, live);
        for (engine::Node* n : balls) n->queue_free();
    }
};

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::GearCheck);
