#pragma once
#include <string_view>
#include <vector>

#include "game/core/records.h"
#include "game/day_night/day_keys.h"

namespace grivvy {

/// One puddle of the rain: where it lies on the ground and how wide it is (m).
struct PuddleSpot {
    float x = 0.0f, z = 0.0f, radius = 1.0f;
};

/// The rain settings: the `weather` object of the configuration.
struct WeatherConfig {
    double rain_min_s = 40.0;       ///< shortest rain (s)
    double rain_max_s = 80.0;       ///< longest rain (s)
    double check_every_s = 60.0;    ///< dry seconds between two chances of rain
    double rain_chance = 0.25;      ///< chance of rain at each such check (0..1)
    double puddle_linger_s = 30.0;  ///< seconds the puddles stay after the rain
    double rainbow_s = 25.0;        ///< seconds the rainbow stays at full strength
    std::vector<PuddleSpot> puddles;

    static WeatherConfig from(const Json& weather);
};

/// The day-night configuration file, read with defaults: the clock's hours, the colour keys
/// and the weather.
struct DayNightConfig {
    /// The configuration file, read once when the system attaches.
    static constexpr std::string_view PATH = "data/packs/weather/day_night.json";

    double start_hour = 9.0;      ///< the hour at attach
    double dawn_hour = 6.5;       ///< first hour of the day
    double dusk_hour = 19.5;      ///< first hour of the night
    double day_minutes = 8.0;     ///< real minutes for one whole turn of 24 hours
    double porch_on_hour = 19.0;  ///< the porch light is on from this hour...
    double porch_off_hour = 6.5;  ///< ...until this one
    double fireflies_from = 19.5;
    double fireflies_to = 4.0;
    std::vector<DayKey> keys;
    WeatherConfig weather;

    /// Every key takes its default when `cfg` is not an object.
    static DayNightConfig from(const Json& cfg);
};

}  // namespace grivvy
