/*
 * Reads the day-night settings from JSON into plain structs, replacing unusable values so that a
 * partial file still yields a full configuration. The top-level reader handles the clock hours
 * itself and hands the colour keys and the weather object to their own readers. Weather values are
 * also clamped to fixed ranges.
 */
#include "game/day_night/day_night_config.h"

#include <algorithm>
#include <cmath>

#include "engine/io/json.h"

namespace grivvy {

namespace ej = engine::json;

namespace {

/// Puddles from a mod at most; each radius kept sane.
constexpr size_t MAX_PUDDLES = 64;
constexpr float MIN_PUDDLE_RADIUS = 0.05f, MAX_PUDDLE_RADIUS = 20.0f;
/// Longest rain or wait a file may ask for (s): a day of real time.
constexpr double MAX_SECONDS = 86400.0;

/// A finite number of the record, else `fallback`.
double finite(const Json& j, std::string_view key, double fallback) {
    const double v = ej::num(j, key, fallback);
    return std::isfinite(v) ? v : fallback;
}

}  // namespace

WeatherConfig WeatherConfig::from(const Json& weather) {
    // The fresh struct's member initialisers double as the fallbacks, so each default is written
    // in one place.
    WeatherConfig c;
    c.rain_min_s = ej::clamped(weather, "rain_min_s", c.rain_min_s, 0.0, MAX_SECONDS);
    c.rain_max_s = ej::clamped(weather, "rain_max_s", c.rain_max_s, 0.0, MAX_SECONDS);
    c.check_every_s = ej::clamped(weather, "check_every_s", c.check_every_s, 0.0, MAX_SECONDS);
    // The chance is a probability, so 1.5 in the file becomes 1.0.
    c.rain_chance = ej::clamped(weather, "rain_chance", c.rain_chance, 0.0, 1.0);
    c.puddle_linger_s =
        ej::clamped(weather, "puddle_linger_s", c.puddle_linger_s, 0.0, MAX_SECONDS);
    c.rainbow_s = ej::clamped(weather, "rainbow_s", c.rainbow_s, 0.0, MAX_SECONDS);
    for (const Json& triple : ej::array(weather, "puddles")) {
        // The cap counts accepted puddles; skipped entries do not use it up.
        if (c.puddles.size() >= MAX_PUDDLES) break;
        if (!triple.is_array() || triple.size() < 3) continue;
        PuddleSpot p;
        p.x = float(ej::num_at(triple, 0, 0.0));
        p.z = float(ej::num_at(triple, 1, 0.0));
        // A radius of 0 becomes 0.05 and one of 50 becomes 20.
        p.radius =
            std::clamp(float(ej::num_at(triple, 2, 1.0)), MIN_PUDDLE_RADIUS, MAX_PUDDLE_RADIUS);
        // This test comes after the narrowing to float, because a finite double such as 1e300
        // turns infinite there. The radius needs it too, since a NaN passes through the clamp.
        if (!std::isfinite(p.x) || !std::isfinite(p.z) || !std::isfinite(p.radius)) continue;
        c.puddles.push_back(p);
    }
    return c;
}

DayNightConfig DayNightConfig::from(const Json& cfg) {
    DayNightConfig c;
    if (!cfg.is_object()) return c;
    c.start_hour = finite(cfg, "start_hour", c.start_hour);
    c.dawn_hour = finite(cfg, "dawn_hour", c.dawn_hour);
    c.dusk_hour = finite(cfg, "dusk_hour", c.dusk_hour);
    c.day_minutes = finite(cfg, "day_minutes", c.day_minutes);
    c.porch_on_hour = finite(cfg, "porch_on_hour", c.porch_on_hour);
    c.porch_off_hour = finite(cfg, "porch_off_hour", c.porch_off_hour);
    c.fireflies_from = finite(cfg, "fireflies_from", c.fireflies_from);
    c.fireflies_to = finite(cfg, "fireflies_to", c.fireflies_to);
    c.keys = read_day_keys(ej::array(cfg, "keys"));
    c.weather = WeatherConfig::from(ej::object(cfg, "weather"));
    return c;
}

}  // namespace grivvy
