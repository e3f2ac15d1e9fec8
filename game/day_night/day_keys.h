#pragma once
#include <optional>
#include <vector>

#include "engine/core/color.h"
#include "game/core/records.h"

namespace grivvy {

/// One colour keyframe of the day: the sun, sky and ambient light at one hour.
struct DayKey {
    double hour = 0.0;        ///< clock hour (0..24)
    float sun_energy = 1.0f;  ///< the sun's brightness factor
    engine::Color sun_color;
    engine::Color sky_top;
    engine::Color sky_horizon;
    float ambient = 1.0f;  ///< the environment's ambient light energy
};

/// The look sampled between two keys (the key's fields without its hour).
struct DayLook {
    float sun_energy = 1.0f;
    engine::Color sun_color;
    engine::Color sky_top;
    engine::Color sky_horizon;
    float ambient = 1.0f;
};

/// The keys of a `keys` list, in the list's order. An entry that is not an object carrying all
/// six fields with the right types (numbers, colour texts) is left out.
std::vector<DayKey> read_day_keys(const Json& list);

/// The look at `hour`: none without keys. The first pair of neighbouring keys that encloses the
/// hour is used, else the first and the last key; the fraction between them is clamped, so the
/// sample never wraps across midnight.
std::optional<DayLook> sample_day_keys(const std::vector<DayKey>& keys, double hour);

}  // namespace grivvy
