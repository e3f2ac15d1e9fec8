#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "engine/os/os.h"
#include "engine/os/random.h"
#include "support/scoped_env.h"

using namespace engine;

namespace {
const std::optional<std::string> UNSET;
}

TEST(Os, ArgsMatchExactlyAndByPrefix) {
    os::set_args({"--headless", "--lang=pt_BR", "--lang=de", "--seed="});
    EXPECT_TRUE(os::has_arg("--headless"));
    EXPECT_FALSE(os::has_arg("--head"));
    EXPECT_EQ(os::arg_value("--lang="), "pt_BR");  // the first one wins
    EXPECT_EQ(os::arg_value("--seed="), "");       // present but empty is not absent
    EXPECT_EQ(os::arg_value("--autotest"), std::nullopt);
    os::set_args({});
    EXPECT_FALSE(os::has_arg("--headless"));
}

TEST(Os, LocaleFromTheEnvironment) {
    struct Case {
        std::optional<std::string> lc_all, lc_messages, lang;
        const char* expected;
    };
    const Case cases[] = {
        {UNSET, UNSET, UNSET, "en"},
        {UNSET, UNSET, "pt_BR.UTF-8", "pt_BR"},
        {UNSET, UNSET, "pt_PT", "pt_PT"},
        {UNSET, UNSET, "de_DE@euro", "de_DE"},
        {UNSET, UNSET, "fr", "fr"},
        {UNSET, UNSET, "en_us.utf8", "en_US"},
        {UNSET, UNSET, "C", "en"},
        {UNSET, UNSET, "C.UTF-8", "en"},
        {UNSET, UNSET, "POSIX", "en"},
        {UNSET, UNSET, "1234", "en"},
        {UNSET, "es_ES.UTF-8", "pt_BR.UTF-8", "es_ES"},
        {"de_AT.UTF-8", "es_ES", "pt_BR", "de_AT"},
        {"C", UNSET, "pt_BR.UTF-8", "en"},  // LC_ALL decides, even when it is "C"
        {"", UNSET, "pt_BR", "pt_BR"},      // an empty variable counts as unset
    };
    for (const Case& c : cases) {
        ScopedEnv a("LC_ALL", c.lc_all), m("LC_MESSAGES", c.lc_messages), l("LANG", c.lang);
        EXPECT_EQ(os::locale(), c.expected) << c.lang.value_or("-");
    }
}

TEST(Os, DisplayServerChoice) {
    struct Case {
        bool headless_arg;
        std::optional<std::string> display, wayland, driver;
        const char* expected;
    };
    const Case cases[] = {
        {false, UNSET, UNSET, UNSET, "headless"},        {false, UNSET, UNSET, "dummy", "headless"},
        {false, UNSET, UNSET, "offscreen", "offscreen"}, {false, ":0", UNSET, UNSET, "x11"},
        {false, UNSET, "wayland-0", UNSET, "wayland"},   {false, ":0", "wayland-0", UNSET, "x11"},
        {false, ":0", UNSET, "wayland", "wayland"},      {false, "", "", UNSET, "headless"},
        {true, ":0", UNSET, "offscreen", "headless"},
    };
    for (const Case& c : cases) {
        os::set_args(c.headless_arg ? std::vector<std::string>{"--headless"}
                                    : std::vector<std::string>{});
        ScopedEnv d("DISPLAY", c.display), w("WAYLAND_DISPLAY", c.wayland),
            v("SDL_VIDEODRIVER", c.driver);
        EXPECT_EQ(os::choose_display_server(), c.expected)
            << c.display.value_or("-") << " " << c.wayland.value_or("-") << " "
            << c.driver.value_or("-");
    }
    os::set_args({});
    os::set_display_server_name("headless");  // a failed GL start-up is recorded like this
    EXPECT_TRUE(os::is_headless());
    os::set_display_server_name("x11");
    EXPECT_EQ(os::display_server_name(), "x11");
    EXPECT_FALSE(os::is_headless());
}

TEST(Os, HashIsStableFnv1a) {
    EXPECT_EQ(os::hash_string(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(os::hash_string("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(os::hash_string("foobar"), 0x85944171f73967e8ull);
}

TEST(Os, ClockOverrideDrivesTicks) {
    uint64_t now = 5'000'000;
    os::set_clock_override([&] { return now; });
    EXPECT_EQ(os::ticks_msec(), 5000u);
    now += 1500;
    EXPECT_EQ(os::ticks_usec(), 5'001'500u);
    EXPECT_EQ(os::ticks_msec(), 5001u);
    os::set_clock_override({});
    uint64_t a = os::ticks_usec();
    EXPECT_GE(os::ticks_usec(), a);
}

TEST(Os, CryptoRandomBytes) {
    uint8_t a[16] = {}, b[16] = {};
    ASSERT_TRUE(os::crypto_random_bytes(a, sizeof a));
    ASSERT_TRUE(os::crypto_random_bytes(b, sizeof b));
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
    EXPECT_TRUE(os::crypto_random_bytes(nullptr, 0));
}

TEST(Random, SameSeedSameNumbers) {
    os::Random a(42), b(42), c(43);
    EXPECT_EQ(a.seed(), 42u);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        uint32_t x = a.randi();
        EXPECT_EQ(x, b.randi());
        differs |= x != c.randi();
    }
    EXPECT_TRUE(differs);
    // Pinned, so a world generated from a seed stays the same on every machine and release.
    a.set_seed(42);
    EXPECT_EQ(a.randi(), 0x713066eau);
    EXPECT_EQ(a.randi(), 0x3c7a0d56u);
    os::Random fresh;
    os::Random zero(0);
    EXPECT_EQ(fresh.randi(), zero.randi());
}

TEST(Random, Ranges) {
    os::Random r(7);
    std::set<int> seen;
    double sum = 0, sum_sq = 0;
    const int N = 20000;
    for (int i = 0; i < N; ++i) {
        int d = r.randi_range(1, 6);
        ASSERT_GE(d, 1);
        ASSERT_LE(d, 6);
        seen.insert(d);
        double f = r.randf();
        ASSERT_GE(f, 0.0);
        ASSERT_LT(f, 1.0);
        double g = r.randf_range(-2.0, 3.0);
        ASSERT_GE(g, -2.0);
        ASSERT_LT(g, 3.0);
        double n = r.randfn(10.0, 2.0);
        ASSERT_TRUE(std::isfinite(n));
        sum += n;
        sum_sq += n * n;
    }
    EXPECT_EQ(seen.size(), 6u);
    double mean = sum / N;
    EXPECT_NEAR(mean, 10.0, 0.1);
    EXPECT_NEAR(std::sqrt(sum_sq / N - mean * mean), 2.0, 0.1);

    EXPECT_EQ(r.randi_range(5, 5), 5);
    EXPECT_EQ(r.randi_range(5, 3), 5);  // an empty range gives its low end
    for (int i = 0; i < 100; ++i) {
        int x = r.randi_range(INT32_MIN, INT32_MAX);  // the whole range must not overflow
        int y = r.randi_range(-1, 0);
        EXPECT_TRUE(y == -1 || y == 0) << x;
    }
}

TEST(Random, RandomizeAndGlobal) {
    os::Random a, b;
    a.randomize();
    b.randomize();
    EXPECT_NE(a.seed(), b.seed());
    os::global_random().set_seed(9);
    os::Random nine(9);
    EXPECT_EQ(os::global_random().randi(), nine.randi());
}
