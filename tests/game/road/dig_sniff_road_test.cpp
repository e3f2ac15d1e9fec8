// Digging and sniffing in the shipped yard, played by bot input and this player's own dig and
// sniff actions through the input map: the pet digs up the mound's bone and gets muddy, then
// sniffs out the stick that opens the doghouse.
#include <cmath>
#include <limits>

#include "engine/input/input_map.h"
#include "engine/scene/environment.h"
#include "game/components/element_state.h"
#include "game/components/sniff.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/dig_spot.h"
#include "game/world/ghost_blueprint.h"
#include "game/world/prop.h"
#include "game/world/world_fixture.h"

using namespace grivvy;
using glm::vec3;

namespace {

struct DigSniffRoad : WorldFixture {
    PetPawn* pet = nullptr;
    std::map<std::string, int> events;

    void begin() {
        start_world();
        pet = world->pawn.get();
        ASSERT_NE(pet, nullptr);
        game().game_event.connect([this](const std::string& name, const Json&) { ++events[name]; });
        run_for(0.5);
    }
    /// Bot input toward `target` until the pet is within `reach` of it; false after 20 s.
    bool walk_to(vec3 target, float reach) {
        for (int f = 0; f < 20 * 60; ++f) {
            vec3 d = target - pet->global_position();
            d.y = 0.0f;
            if (glm::length(d) < reach) {
                pet->bot_input = {0.0f, 0.0f};
                run_for(0.3);  // comes to a stop
                return true;
            }
            d = glm::normalize(d);
            const float c = std::cos(pet->cam_yaw), s = std::sin(pet->cam_yaw);
            pet->bot_input = {d.x * c - d.z * s, d.x * s + d.z * c};
            tree->step();
        }
        pet->bot_input = {0.0f, 0.0f};
        return false;
    }
    /// A press of this player's action, as a key or pad would give it.
    void tap(const char* action) {
        auto& in = engine::InputMap::of(*tree);
        in.action_press(pet->act(action));
        tree->step();
        in.action_release(pet->act(action));
        tree->step();
    }
    template <class T>
    T* nearest(const char* group_or_item) {
        T* best = nullptr;
        float d_best = std::numeric_limits<float>::max();
        for (auto& c : world->children()) {
            auto* t = dynamic_cast<T*>(c.get());
            if (!t) continue;
            if (auto* p = dynamic_cast<Prop*>(c.get()); p && p->item_id != group_or_item) continue;
            const float d = glm::length(t->global_position() - pet->global_position());
            if (d < d_best) d_best = d, best = t;
        }
        return best;
    }
};

}  // namespace

TEST_F(DigSniffRoad, DigUpTheBoneThenSniffOutTheStick) {
    begin();
    auto* element = pet->get_component_as<ElementState>("element_state");
    auto* sniff = pet->get_component_as<Sniff>("sniff");
    ASSERT_TRUE(element && sniff);

    // The mound by the picnic table: come at it from the lawn and dig.
    DigSpot* spot = nearest<DigSpot>("");
    ASSERT_NE(spot, nullptr);
    const vec3 at = spot->global_position();
    ASSERT_TRUE(walk_to(at + vec3(0, 0, 3), 0.4f));
    ASSERT_TRUE(walk_to(at, 1.3f));
    const int bones = game().bones;
    tap("dig");
    EXPECT_TRUE(pet->control_locked);
    run_for(0.8);
    EXPECT_FALSE(pet->control_locked);
    EXPECT_TRUE(spot->dug());
    EXPECT_EQ(events["dug_treasure"], 1);
    EXPECT_GT(game().bones, bones);  // the bone is worth some, and a dare pays
    EXPECT_NEAR(element->mud, 0.5f, 0.01f);

    // Then to the nearest stick with the nose on: the yard greys and the stick is learnt,
    // which opens the doghouse.
    auto* doghouse = dynamic_cast<GhostBlueprint*>(world->find_child("Blueprint_stick_doghouse"));
    ASSERT_NE(doghouse, nullptr);
    ASSERT_FALSE(doghouse->unlocked());
    Prop* stick = nearest<Prop>("stick");
    ASSERT_NE(stick, nullptr);
    ASSERT_TRUE(walk_to(stick->global_position(), 1.2f));
    tap("sniff");
    run_for(0.5);
    EXPECT_TRUE(sniff->active);
    EXPECT_FLOAT_EQ(world->env->adjustment_saturation, Backyard::SNIFF_SATURATION);
    EXPECT_TRUE(game().smells.contains("stick"));  // (the dug-up bone may lie close enough too)
    EXPECT_GE(events["smelled"], 1);
    EXPECT_TRUE(doghouse->unlocked());
    tap("sniff");
    run_for(0.5);
    EXPECT_FALSE(sniff->active);
    EXPECT_FLOAT_EQ(world->env->adjustment_saturation, 1.0f);
}
