/*
 * Checks the day-night system from its key sampling up to the lit world: the clock, dusk and dawn,
 * the porch light, fireflies, sun, sky and rain. A test starts the world on shipped data or on a
 * configuration of its own, and both ways end in find_system, which sets dn. Most tests then pause
 * the clock and move it with set_hour, so that the hour stays exact while run_for lets fades play
 * out. The results are read from the system, its lights, the events and the toasts.
 */
#include <cmath>

#include "engine/core/math.h"
#include "engine/scene/cpu_particles3d.h"
#include "engine/scene/directional_light3d.h"
#include "engine/scene/environment.h"
#include "engine/scene/omni_light3d.h"
#include "game/day_night/day_keys.h"
#include "game/systems/day_night.h"
#include "systems_fixture.h"

using namespace grivvy;
namespace math = engine::math;
using engine::Color;

namespace {

// These two repeat the sky_top strings of the keys at 20 and 6 below, so they have to change
// together with them.
const Color NOON_TOP = Color::hex("#2080ff");
const Color NIGHT_TOP = Color::hex("#102050");

/// Keys for the hours 6 (night colours) to 20 (day colours) only.
const char* SIX_TO_TWENTY = R"({"keys": [
  {"hour": 6, "sun_energy": 0.2, "sun_color": "#000000", "sky_top": "#102050",
   "sky_horizon": "#000000", "ambient": 0.4},
  {"hour": 20, "sun_energy": 1.2, "sun_color": "#ffffff", "sky_top": "#2080ff",
   "sky_horizon": "#ffffff", "ambient": 1.0},
  {"hour": 21, "sun_energy": 9.0, "sky_top": "#ffffff"}]})";

// Starting again within a test builds a new world and looks dn up anew, so pointers taken from the
// earlier one must not be kept.
struct DayNightTest : SystemsFixture {
    DayNight* dn = nullptr;

    /// The world on the shipped data.
    void start_shipped(std::vector<std::string> args = {}) {
        start_yard(std::move(args));
        find_system();
    }
    /// The world on an empty data folder with this day-night configuration (none for "").
    void start_with(const std::string& config, std::vector<std::string> args = {}) {
        // The configuration has to be in place before start_yard, because the tests read the
        // loaded keys straight after the start.
        if (!config.empty()) base("packs/weather/day_night.json", config);
        start_yard(std::move(args), false);
        find_system();
    }
    void find_system() {
        dn = dynamic_cast<DayNight*>(tree->first_node_in_group("day_night"));
        ASSERT_NE(dn, nullptr);
    }
    /// The clock standing still, as in the self-check mode.
    void stop_clock() { dn->paused = true; }
    engine::DirectionalLight3D* sun() const { return dn->sun.get(); }
    // A missing light gives -1, which no check can mistake for a light that is off at 0.
    float porch() const { return dn->porch_light ? dn->porch_light->energy() : -1.0f; }
    bool fireflies() const { return dn->fireflies && dn->fireflies->emitting(); }
};

}  // namespace

TEST(DayKeys, SamplingHoldsTheEndKeysAndDropsIncompleteOnes) {
    std::optional<Json> cfg = engine::json::parse(SIX_TO_TWENTY);
    ASSERT_TRUE(cfg);
    const std::vector<DayKey> keys = read_day_keys((*cfg)["keys"]);
    // The key at 21 has no sun_color, sky_horizon or ambient. Were it kept, the samples at 22.5
    // and 23.99 would show its energy of 9.0 instead of 1.2.
    ASSERT_EQ(keys.size(), 2u);  // the key without all six fields is left out
    EXPECT_FALSE(sample_day_keys({}, 12.0));

    struct Case {
        double hour;
        float energy;
    };
    // Hours outside the keys show the nearest end: the sample never wraps over midnight.
    for (Case c : {Case{0.0, 0.2f}, Case{5.9, 0.2f}, Case{6.0, 0.2f}, Case{13.0, 0.7f},
                   Case{20.0, 1.2f}, Case{22.5, 1.2f}, Case{23.99, 1.2f}}) {
        std::optional<DayLook> look = sample_day_keys(keys, c.hour);
        ASSERT_TRUE(look) << c.hour;
        EXPECT_NEAR(look->sun_energy, c.energy, 1e-4f) << c.hour;
    }
    std::optional<DayLook> mid = sample_day_keys(keys, 13.0);
    EXPECT_NEAR(mid->sky_top.b, (NIGHT_TOP.b + NOON_TOP.b) * 0.5f, 1e-4f);
    EXPECT_NEAR(mid->ambient, 0.7f, 1e-4f);
}

TEST_F(DayNightTest, TimeArgumentWrapsIntoTheDayAndTheLastOneWins) {
    struct Case {
        std::vector<std::string> args;
        double hour;
    };
    // Hours wrap by 24: 30 becomes 6 and -1 becomes 23. Text that is no number gives 9.0, the same
    // as no argument.
    for (const Case& c :
         {Case{{"--time=30"}, 6.0}, Case{{"--time=-1"}, 23.0},
          Case{{"--time=3", "--time=21.5"}, 21.5}, Case{{"--time=noon"}, 9.0}, Case{{}, 9.0}}) {
        start_with("", c.args);
        // The clock is running here. It moves 0.05 h per second, so a tolerance of 0.01 h allows
        // for 0.2 s of frames.
        EXPECT_NEAR(dn->hour, c.hour, 0.01) << (c.args.empty() ? "" : c.args.back());
    }
}

TEST_F(DayNightTest, ClockTextShowsDayOrNightTheTimeAndTheRainInEitherLanguage) {
    start_shipped();
    stop_clock();
    struct Case {
        double hour;
        bool rain;
        const char* text;
    };
    // Minutes are cut down to tens: 19.8 is 19:48 and shows 7:40, and 9.99 is just past 9:59 and
    // shows 9:50. Hour 0 is written as 12 am.
    for (Case c : {Case{12.0, false, "Day 12:00 pm"}, Case{19.8, false, "Night 7:40 pm"},
                   Case{0.5, false, "Night 12:30 am"}, Case{15.0, true, "Day 3:00 pm  ~ rain"},
                   Case{9.99, false, "Day 9:50 am"}}) {
        dn->set_hour(c.hour);
        if (c.rain) dn->start_rain(30.0);
        EXPECT_EQ(dn->clock_text(), c.text);
        // Ends the rain, so its suffix cannot reach the next case.
        dn->clear_weather();
    }
    dn->set_hour(12.0);
    // The text follows a language change at once, without a new start of the world.
    i18n().set_language("pt_BR");
    EXPECT_EQ(dn->clock_text(), "Dia 12:00 p.m.");
}

TEST_F(DayNightTest, DuskAndDawnAreAnnouncedOnceAndThePorchLightFadesOn) {
    start_shipped();
    stop_clock();
    dn->set_hour(12.0);
    EXPECT_EQ(count("dusk") + count("dawn"), 0);
    EXPECT_FLOAT_EQ(porch(), 0.0f);

    dn->set_hour(19.8);
    // The event is there as soon as set_hour returns, with no frame in between. Moving on to 19.9
    // stays within the night and adds none.
    EXPECT_EQ(count("dusk"), 1);
    EXPECT_TRUE(toasted("The sun is setting... cozy time!"));
    dn->set_hour(19.9);
    EXPECT_EQ(count("dusk"), 1);
    // Partway through the fade the energy must lie strictly between off and full; after 1.6 s in
    // all it has reached 1.6.
    run_for(0.7);
    EXPECT_GT(porch(), 0.3f);
    EXPECT_LT(porch(), 1.3f);
    run_for(0.9);
    EXPECT_FLOAT_EQ(porch(), 1.6f);

    // The hour goes backwards from 19.9 to 10.0 and still counts as dawn: what matters is the
    // change from night to day.
    dn->set_hour(10.0);
    EXPECT_EQ(count("dawn"), 1);
    EXPECT_TRUE(toasted("Good morning! A brand new day!"));
    EXPECT_EQ(count("dusk"), 1);
}

TEST_F(DayNightTest, StartingAtNightAnnouncesNothingAndLightsThePorchAtOnce) {
    start_shipped({"--time=22"});
    EXPECT_FALSE(dn->is_day());
    EXPECT_EQ(count("dusk") + count("dawn"), 0);
    // Read with no wait after the start, so a light still fading in would fail here.
    EXPECT_FLOAT_EQ(porch(), 1.6f);
    EXPECT_TRUE(fireflies());
}

TEST_F(DayNightTest, PorchLightAndFirefliesFollowTheHourAndTheRain) {
    start_shipped();
    stop_clock();
    struct Case {
        double hour;
        bool day, porch, flies;
    };
    // The cases sit on the edges: day includes 6.5 and ends at 19.5, and the fireflies stop at
    // exactly 4.0. The porch light follows hours of its own, being lit at 19.2 while it is still
    // day.
    for (Case c : {Case{12.0, true, false, false}, Case{19.2, true, true, false},
                   Case{19.5, false, true, true}, Case{3.9, false, true, true},
                   Case{4.0, false, true, false}, Case{6.4, false, true, false},
                   Case{6.5, true, false, false}}) {
        dn->set_hour(c.hour);
        // Long enough for the porch fade to finish in either direction, so the light is either
        // full or off when compared.
        run_for(1.6);
        EXPECT_EQ(dn->is_day(), c.day) << c.hour;
        EXPECT_EQ(porch() > 1.5f, c.porch) << c.hour;
        EXPECT_EQ(fireflies(), c.flies) << c.hour;
    }
    // Rain puts the fireflies out, also with the clock standing still.
    dn->set_hour(22.0);
    ASSERT_TRUE(fireflies());
    dn->start_rain(30.0);
    EXPECT_FALSE(fireflies());
    dn->stop_rain();
    EXPECT_TRUE(fireflies());
}

TEST_F(DayNightTest, TheClockTurnsOnceInEightMinutesUnlessTheSelfCheckRuns) {
    start_with("", {"--time=10"});
    EXPECT_FALSE(dn->paused);
    run_for(2.0);
    // 24 h in 480 s is 0.05 h per second, so 2 s add 0.1 h. The tolerance of 0.003 h is worth 0.06
    // s, under four frames.
    EXPECT_NEAR(dn->hour, 10.1, 0.003);  // 3 minutes of clock per real second

    // The self-check harness (matching no check here) quits the run after 1 s.
    start_with("", {"--time=10", "--autotest", "--only=no_check_has_this_name"});
    EXPECT_TRUE(dn->paused);
    // Stays below the 1 s after which the harness ends the run.
    run_for(0.8);
    // Compared as an exact double: a paused clock must not move at all.
    EXPECT_DOUBLE_EQ(dn->hour, 10.0);
    dn->set_hour(25.0);  // set_hour works while it stands still, wrapped
    EXPECT_DOUBLE_EQ(dn->hour, 1.0);
}

TEST_F(DayNightTest, TheLookFollowsTheKeysTheSunsPathAndTheRain) {
    start_with(SIX_TO_TWENTY);
    stop_clock();
    ASSERT_NE(sun(), nullptr);
    ASSERT_TRUE(dn->_sky);
    // The noon-ish sky from the keys, the sun high in the south at 12:30.
    dn->set_hour(12.5);
    const glm::vec3 r = sun()->rotation();
    EXPECT_NEAR(math::rad_to_deg(r.x), -60.0f, 0.01f);
    EXPECT_NEAR(math::rad_to_deg(r.y), 10.0f, 0.01f);
    // The dry energy and sky colour are kept as the base for the rain checks, which return to the
    // same hour, 12.5.
    const float energy = sun()->energy();
    const Color top = dn->_sky->top_color;
    EXPECT_EQ(dn->_sky->ground_horizon_color, dn->_sky->horizon_color);
    // Early in the morning it is never lower than 14 degrees; by night its turn is fixed.
    dn->set_hour(6.6);
    EXPECT_NEAR(math::rad_to_deg(sun()->rotation().x), -14.0f, 0.01f);
    dn->set_hour(23.0);
    // The sun's turn goes by the hour and not by the keys: 23.0 gives the night angle, although
    // the key held there carries the day colours and the ambient light of 1.0.
    EXPECT_NEAR(math::rad_to_deg(sun()->rotation().x), -50.0f, 0.01f);
    EXPECT_NEAR(math::rad_to_deg(sun()->rotation().y), 35.0f, 0.01f);
    EXPECT_NEAR(world->env->ambient_light_energy, 1.0f, 1e-4f);
    // Rain: the sun at 0.79 of its energy, the sky moved toward grey by 0.35.
    dn->set_hour(12.5);
    dn->start_rain(30.0);
    // Gives the rain a few frames to show in the light and sky before they are read.
    run_for(0.1);
    EXPECT_NEAR(sun()->energy(), energy * 0.79f, 1e-4f);
    const Color grey = Color::hex(DayNight::RAIN_GREY);
    EXPECT_NEAR(dn->_sky->top_color.b, top.b + (grey.b - top.b) * 0.35f, 1e-4f);
}

TEST_F(DayNightTest, WithoutKeysTheWorldKeepsItsSunAndSkyWhileTheClockRuns) {
    // Four ways to end up without keys: no file, text that does not parse, valid JSON of the wrong
    // shape, and a key lacking most of its fields.
    for (const char* config : {"", "not json", "[1, 2]", R"({"keys": [{"hour": 3}]})"}) {
        start_with(config, {"--time=19.4"});
        EXPECT_TRUE(dn->cfg.keys.empty());
        // 19.4 is still day, so the jump to 23.0 crosses dusk and shows that the clock works
        // without any keys.
        dn->set_hour(23.0);
        EXPECT_EQ(count("dusk"), 1) << config;
        EXPECT_NEAR(math::rad_to_deg(sun()->rotation().x), -55.0f, 0.01f) << config;
        EXPECT_FLOAT_EQ(sun()->energy(), 1.25f) << config;
        EXPECT_EQ(world->env->sky->top_color, Color::hex("#5ea8f0")) << config;
        // Emptied so that the next configuration counts its own dusk alone.
        events.clear();
    }
}

TEST_F(DayNightTest, ShippedKeysGiveADayAndABlueNightWithoutASeamAtMidnight) {
    start_shipped();
    stop_clock();
    const std::vector<DayKey>& keys = dn->cfg.keys;
    ASSERT_GE(keys.size(), 2u);
    // Sampling holds the end keys and does not wrap, so a day without a seam needs keys at both 0
    // and 24 with the same sky.
    EXPECT_DOUBLE_EQ(keys.front().hour, 0.0);
    EXPECT_DOUBLE_EQ(keys.back().hour, 24.0);
    EXPECT_EQ(keys.front().sky_top, keys.back().sky_top);
    for (double h : {10.0, 15.0}) {
        dn->set_hour(h);
        EXPECT_TRUE(dn->is_day()) << h;
    }
    dn->set_hour(12.0);
    const Color noon = dn->_sky->top_color;
    dn->set_hour(19.8);
    EXPECT_FALSE(dn->is_day());
    // Night must keep some blue and not fall to black, while still differing from noon.
    EXPECT_GT(dn->_sky->top_color.b, 0.25f);
    EXPECT_NE(dn->_sky->top_color, noon);
    EXPECT_FALSE(dn->cfg.weather.puddles.empty());
}
