// Ten minutes of the whole yard, headless, with every actor and player 1 idle: nobody gets
// stuck and nothing falls out of the world. Physics is stepped without drawing.
#include <cstdio>
#include <functional>
#include <map>

#include "actor_fixture.h"
#include "game/world/event_mail_carrier.h"
#include "game/world/gardener.h"
#include "game/world/magpie.h"
#include "game/world/squirrel.h"

using namespace actor_test;

namespace {

constexpr int MINUTES = 10;
constexpr float MIN_METRES_PER_MINUTE = 5.0f;
/// A minute counts when the actor was meant to move for at least this long in it (s).
constexpr float COUNTED_MOVING = 20.0f;
/// Longest an actor may stand still while it is meant to move (s): the gardener unsticks
/// after 3.
constexpr float LONGEST_STALL = 3.5f;

/// One actor as the soak watches it: where it is, and whether its state has it moving.
struct Watched {
    std::string name;
    std::function<vec3()> at;
    std::function<bool()> moving;
    vec3 last{0.0f};
    float metres = 0.0f, moving_time = 0.0f, stall = 0.0f, longest_stall = 0.0f;
    float total_metres = 0.0f;
};

}  // namespace

TEST_F(ActorTest, TenMinutesOfTheYardLeaveNoActorStuckAndNoPropLost) {
    begin();
    auto* gardener = actor<Gardener>("Gardener");
    auto* squirrel = actor<Squirrel>("Squirrel");
    auto* magpie = actor<Magpie>("Magpie");
    auto* carrier = actor<EventMailCarrier>("Event_mail_carrier");
    ASSERT_TRUE(gardener && squirrel && magpie && carrier);
    ASSERT_NE(world->find_child("Event_picnic"), nullptr);
    ASSERT_NE(world->find_child("Event_sprinkler"), nullptr);

    std::vector<Watched> watched = {
        {"gardener", [=] { return gardener->global_position(); },
         [=] { return gardener->state == "walk" || gardener->state == "chase"; }},
        {"squirrel", [=] { return squirrel->global_position(); },
         [=] { return squirrel->state != "taunt"; }},
        {"magpie", [=] { return magpie->global_position(); },
         [=] { return magpie->state != "perch"; }},
        {"mail carrier", [=] { return carrier->global_position(); },
         [=] { return carrier->state == "walk_in" || carrier->state == "walk_out"; }},
    };
    for (Watched& w : watched) w.last = w.at();
    const float dt = 1.0f / 60.0f;

    for (int minute = 0; minute < MINUTES; ++minute) {
        SCOPED_TRACE("minute " + std::to_string(minute + 1));
        for (Watched& w : watched) w.metres = w.moving_time = 0.0f;
        for (int f = 0; f < 60 * 60; ++f) {
            tree->step();
            for (Watched& w : watched) {
                const vec3 now = w.at();
                const float moved = glm::length(now - w.last);
                w.last = now;
                w.metres += moved;
                w.total_metres += moved;
                if (!w.moving()) {
                    w.stall = 0.0f;
                    continue;
                }
                w.moving_time += dt;
                w.stall = moved < 0.002f ? w.stall + dt : 0.0f;
                w.longest_stall = std::max(w.longest_stall, w.stall);
            }
        }
        for (const Watched& w : watched) {
            if (w.moving_time >= COUNTED_MOVING) {
                EXPECT_GE(w.metres, MIN_METRES_PER_MINUTE) << w.name;
            }
        }
        // Nothing lost below the ground or out of the map: the yard within its fences, the
        // street beyond the gate within its hedges.
        for (auto& c : world->children())
            if (auto* p = dynamic_cast<Prop*>(c.get())) {
                const vec3 at = p->global_position();
                EXPECT_GT(at.y, -0.3f) << p->name();
                const bool in_yard = std::max(std::abs(at.x), std::abs(at.z)) < 17.0f;
                const bool on_street = std::abs(at.x) < 31.0f && at.z > 16.5f && at.z < 49.0f;
                EXPECT_TRUE(in_yard || on_street) << p->name() << " at " << at.x << ", " << at.z;
            }
    }
    for (const Watched& w : watched) {
        EXPECT_LT(w.longest_stall, LONGEST_STALL) << w.name;
        std::printf("[soak] %s: %.0f m in %d min, longest stall %.2f s\n", w.name.c_str(),
                    w.total_metres, MINUTES, w.longest_stall);
    }
    // The actors did what they do on their own.
    EXPECT_GE(count("event_start:mail_carrier"), 6);
    std::printf("[soak] treed %d, grabs %d, borrowed %d, foiled %d, visits %d, knocked %d\n",
                count("treed_squirrel"), count("magpie_grab"), count("magpie_borrowed"),
                count("magpie_foiled"), count("event_start:mail_carrier"), count("knocked"));
}
