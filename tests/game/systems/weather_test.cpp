/*
 * Drives rain, puddles and the rainbow through DayNight in a started yard and checks the events,
 * toasts and nodes that result. Each test calls open_yard first, which fills dn and, unless asked
 * otherwise, stops the clock, so a rain then ends through stop_rain or clear_weather. Gradual
 * changes are checked by run_for steps that land shortly before or after the expected moment. The
 * list dn->puddles and the world's children are checked separately, because a drying puddle leaves
 * the list while its node is still shrinking. The splash test swaps the pet's own element state
 * for a fake holding plain numbers.
 */
#include <algorithm>

#include "engine/scene/cpu_particles3d.h"
#include "game/core/hooks.h"
#include "game/day_night/puddle.h"
#include "game/day_night/rainbow.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/day_night.h"
#include "systems_fixture.h"

using namespace grivvy;

namespace {

/// Two puddles, and a short rainbow so its whole course fits a test.
const char* TWO_PUDDLES = R"({"weather": {"puddles": [[-4, 3, 1.2], [5, 9, 0.8], [1, 2]],
                             "rainbow_s": 1.0, "puddle_linger_s": 30.0}})";

/// A pet's element state as far as puddles reach it.
class FakeCoat : public engine::Node, public Muddyable {
  public:
    FakeCoat() : engine::Node("ElementState") {}
    float mud = 0.0f, wet = 0.0f;
    // The clamp holds mud at exactly 1 however long the pet stays in, so a test can compare the
    // full value for equality.
    void add_mud(float amount) override { mud = std::clamp(mud + amount, 0.0f, 1.0f); }
    float mud_level() const override { return mud; }
    float wet_level() const override { return wet; }
    void set_mud(float m) override { mud = m; }
    void set_wet(float w) override { wet = w; }
};

struct WeatherTest : SystemsFixture {
    DayNight* dn = nullptr;

    /// The yard with this configuration; the clock stands still unless `running`.
    void open_yard(const char* config = TWO_PUDDLES, bool running = false) {
        // The configuration has to be in place before start_yard brings up the yard that uses it;
        // a null config skips this step.
        if (config) base("packs/weather/day_night.json", config);
        start_yard({}, false);
        dn = dynamic_cast<DayNight*>(tree->first_node_in_group("day_night"));
        ASSERT_NE(dn, nullptr);
        // With the clock stopped, run_for still moves puddles and rainbow along but uses up none
        // of the rain's seconds.
        dn->paused = !running;
    }
    // Counts the nodes themselves, not dn->puddles. A node queued for deletion can still be a
    // child until the queue is flushed, so it is skipped.
    std::vector<Puddle*> puddles_in_world() const {
        std::vector<Puddle*> out;
        for (auto& c : world->children())
            if (auto* p = dynamic_cast<Puddle*>(c.get()); p && !p->is_queued_for_deletion())
                out.push_back(p);
        return out;
    }
    Rainbow& rainbow() const { return *dn->rainbow; }
};

}  // namespace

TEST_F(WeatherTest, RainStartsOnceWithOnePuddlePerTriple) {
    open_yard();
    dn->set_hour(15.0);
    dn->start_rain(30.0);
    EXPECT_EQ(names(), std::vector<std::string>{"rain_start"});
    EXPECT_TRUE(toasted("A sprinkle of rain! Splashy puddles!"));
    EXPECT_TRUE(dn->raining);
    EXPECT_TRUE(dn->rain->emitting());
    ASSERT_EQ(dn->puddles.size(), 2u);  // the short triple is left out
    EXPECT_EQ(dn->puddles[0]->name(), "Puddle0");
    EXPECT_EQ(dn->puddles[1]->name(), "Puddle1");
    EXPECT_FLOAT_EQ(dn->puddles[1]->radius, 0.8f);
    // Read before any frame has run, so the puddle still has its starting scale.
    EXPECT_FLOAT_EQ(dn->puddles[0]->scale().x, DayNight::PUDDLE_START_SCALE);
    run_for(2.0);
    EXPECT_GT(dn->puddles[0]->scale().x, 0.5f);
    // This makes 4.1 s in all, just past the end of the growth, which is still going on at 3.5 s
    // in the clearing test below.
    run_for(2.1);
    EXPECT_FLOAT_EQ(dn->puddles[0]->scale().x, 1.0f);
    // A second call while it rains only sets the time left.
    dn->start_rain(5.0);
    EXPECT_EQ(count("rain_start"), 1);
    EXPECT_EQ(puddles_in_world().size(), 2u);
}

TEST_F(WeatherTest, WithoutPuddlesItStillRains) {
    open_yard(R"({"weather": {}})");
    dn->start_rain(30.0);
    EXPECT_TRUE(dn->raining);
    EXPECT_TRUE(dn->puddles.empty());
}

TEST_F(WeatherTest, StoppingTheRainShowsARainbowOnlyByDay) {
    struct Case {
        double hour;
        std::vector<std::string> events;
    };
    for (const Case& c : {Case{15.0, {"rain_start", "rain_end", "rainbow"}},
                          Case{21.0, {"rain_start", "rain_end"}}}) {
        open_yard();
        dn->set_hour(c.hour);
        events.clear();  // dusk, on the way to 21:00
        dn->start_rain(30.0);
        dn->stop_rain();
        EXPECT_EQ(names(), c.events) << c.hour;
        EXPECT_FALSE(dn->raining);
        EXPECT_FALSE(dn->rain->emitting());
        // Only the daytime case lists a third event, the rainbow, so the list's length also tells
        // whether the arch should show.
        EXPECT_EQ(rainbow().visible(), c.events.size() == 3) << c.hour;
        dn->stop_rain();  // not raining: nothing
        EXPECT_EQ(names(), c.events) << c.hour;
        events.clear();
    }
    // The rainbow's course: fading in over 3 s, holding, fading out over 4 s, then hidden.
    EXPECT_TRUE(toasted("Look! A rainbow!"));
    open_yard();
    dn->set_hour(15.0);
    dn->start_rain(30.0);
    dn->stop_rain();
    EXPECT_FLOAT_EQ(rainbow().band_alpha(), 0.0f);
    run_for(3.2);
    EXPECT_FLOAT_EQ(rainbow().band_alpha(), Rainbow::ALPHA);
    // With rainbow_s at 1.0 the course takes 3 + 1 + 4 = 8 s; 3.2 + 5.2 = 8.4 s is just beyond it.
    run_for(1.0 + 4.2);
    EXPECT_FALSE(rainbow().visible());
    // A new rain hides a rainbow at once.
    dn->start_rain(30.0);
    dn->stop_rain();
    // One second in, the rainbow is still fading in, so the new rain has to cut a running fade
    // short.
    run_for(1.0);
    dn->start_rain(30.0);
    EXPECT_FALSE(rainbow().visible());
}

TEST_F(WeatherTest, ClearingTheWeatherAnnouncesNoRainbowAndFreesGrowingPuddles) {
    open_yard();
    dn->set_hour(15.0);
    dn->start_rain(30.0);
    run_for(3.5);  // the puddles are still growing
    ASSERT_LT(dn->puddles[0]->scale().x, 1.0f);
    dn->clear_weather();
    // At 15:00 stop_rain would add a rainbow event here; clear_weather ends the rain without one.
    EXPECT_EQ(names(), (std::vector<std::string>{"rain_start", "rain_end"}));
    EXPECT_FALSE(toasted("Look! A rainbow!"));
    EXPECT_FALSE(rainbow().visible());
    EXPECT_TRUE(dn->puddles.empty());
    run_for(1.0);  // their growth died with them
    EXPECT_TRUE(puddles_in_world().empty());

    // Dry: lingering puddles and a rainbow go, and nothing is raised.
    dn->start_rain(30.0);
    dn->stop_rain();
    ASSERT_TRUE(rainbow().visible());
    // Drops the events of the rain just stopped, so whatever is found afterwards comes from
    // clear_weather alone.
    events.clear();
    dn->clear_weather();
    run_for(0.1);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(puddles_in_world().empty());
    EXPECT_FALSE(rainbow().visible());
}

TEST_F(WeatherTest, PuddlesLingerAfterTheRainThenShrinkAndGoAlsoWithTheClockStill) {
    open_yard();
    dn->start_rain(30.0);
    // Lets the puddles reach full size first, so that a smaller scale later can only come from
    // drying.
    run_for(5.0);
    dn->stop_rain();
    // The linger time is 30 s: at 29.8 s the puddles are untouched, at 31.5 s partly shrunk, and
    // at 33.1 s gone.
    run_for(29.8);
    ASSERT_EQ(puddles_in_world().size(), 2u);
    EXPECT_FLOAT_EQ(puddles_in_world()[0]->scale().x, 1.0f);
    run_for(1.7);
    ASSERT_EQ(puddles_in_world().size(), 2u);
    const float shrinking = puddles_in_world()[0]->scale().x;
    EXPECT_LT(shrinking, 0.8f);
    EXPECT_GT(shrinking, 0.1f);
    // The list is already empty while both nodes are still shrinking in the world.
    EXPECT_TRUE(dn->puddles.empty());
    run_for(1.6);
    EXPECT_TRUE(puddles_in_world().empty());
}

TEST_F(WeatherTest, ANewRainReplacesLingeringPuddles) {
    open_yard();
    dn->start_rain(30.0);
    dn->stop_rain();
    // A Ref turns false once its node is freed, which a plain pointer could not show.
    const engine::Ref<Puddle> old = dn->puddles[0];
    dn->start_rain(30.0);
    run_for(0.1);
    EXPECT_FALSE(old);
    EXPECT_EQ(puddles_in_world().size(), 2u);
    // Longer than the 30 s linger and the shrinking together, so a drying left over from the first
    // rain would have removed the new puddles by now. The stopped clock keeps the second rain
    // going past its own 30 s.
    run_for(35.0);  // the drying of the last rain was called off
    EXPECT_EQ(puddles_in_world().size(), 2u);
}

TEST_F(WeatherTest, ARainLastsUntilStoppedWhileTheClockStandsStillElseItRunsOut) {
    open_yard();
    dn->start_rain(0.5);
    // Six times the rain's 0.5 s, yet it goes on because the clock is stopped.
    run_for(3.0);
    EXPECT_TRUE(dn->raining);

    open_yard(TWO_PUDDLES, true);
    ASSERT_FALSE(dn->paused);
    dn->set_hour(21.0);
    dn->start_rain(0.5);
    run_for(1.0);
    EXPECT_FALSE(dn->raining);
    // The first yard's rain was never stopped, so the single rain_end belongs to the second yard.
    EXPECT_EQ(count("rain_end"), 1);
}

TEST_F(WeatherTest, APetInAPuddleSplashesOnceAndIsSoakedAndMuddied) {
    open_yard();
    PetPawn* pet = world->pawn.get();
    ASSERT_NE(pet, nullptr);
    // The fake carries the same name, so the pet's own component goes first; otherwise a search by
    // name could find either one.
    if (engine::Node* own = pet->find_child("ElementState")) pet->remove_child(own);
    auto* coat = pet->make_child<FakeCoat>();
    dn->start_rain(30.0);
    const glm::vec3 at = dn->puddles[0]->global_position();
    pet->set_global_position(at + glm::vec3(0.0f, 0.3f, 0.0f));
    run_for(1.0);
    ASSERT_EQ(count("puddle_splash"), 1);
    for (const auto& [name, data] : events)
        if (name == "puddle_splash") {
            EXPECT_EQ(data, (Json{{"player", 0}}));
        }
    EXPECT_FLOAT_EQ(coat->wet, 1.0f);
    EXPECT_GT(coat->mud, 0.05f);
    run_for(2.3);
    EXPECT_FLOAT_EQ(coat->mud, 1.0f);  // full after about 2.9 s

    // Out and back in: one more splash; out of it, nothing more is added.
    pet->set_global_position({0.0f, 0.3f, 12.0f});
    // Gives the puddle time to notice that the pet has left before the mud is zeroed; the next
    // half second then shows that none is added.
    run_for(0.5);
    coat->set_mud(0.0f);
    run_for(0.5);
    EXPECT_FLOAT_EQ(coat->mud, 0.0f);
    pet->set_global_position(at + glm::vec3(0.0f, 0.3f, 0.0f));
    run_for(0.5);
    // One splash for each entry: the first visit lasted over 3 s and still counted once.
    EXPECT_EQ(count("puddle_splash"), 2);
}
