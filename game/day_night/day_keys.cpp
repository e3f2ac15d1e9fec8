/*
 * Turns a JSON list of colour keyframes into typed keys, then blends two of them into the look for
 * a given hour. Incomplete entries are dropped while reading, so sampling needs no field checks.
 * Nothing here sorts the keys: the search for a pair depends on the list running in ascending
 * hours.
 */
#include "game/day_night/day_keys.h"

#include <algorithm>

#include "engine/io/json.h"

namespace grivvy {

namespace ej = engine::json;
using engine::Color;

namespace {

bool is_number(const Json& key, const char* field) {
    const Json* v = ej::find(key, field);
    return v && v->is_number();
}

bool is_colour(const Json& key, const char* field) {
    const Json* v = ej::find(key, field);
    return v && v->is_string() && Color::is_hex(v->get<std::string>());
}

}  // namespace

std::vector<DayKey> read_day_keys(const Json& list) {
    std::vector<DayKey> keys;
    if (!list.is_array()) return keys;
    for (const Json& k : list) {
        // All six fields are checked before any is read, so a key is never half made up of
        // fallback values.
        if (!is_number(k, "hour") || !is_number(k, "sun_energy") || !is_number(k, "ambient") ||
            !is_colour(k, "sun_color") || !is_colour(k, "sky_top") || !is_colour(k, "sky_horizon"))
            continue;
        DayKey key;
        key.hour = ej::num(k, "hour", 0.0);
        key.sun_energy = float(ej::num(k, "sun_energy", 1.0));
        key.sun_color = ej::color(k, "sun_color", engine::colors::WHITE);
        key.sky_top = ej::color(k, "sky_top", engine::colors::WHITE);
        key.sky_horizon = ej::color(k, "sky_horizon", engine::colors::WHITE);
        key.ambient = float(ej::num(k, "ambient", 1.0));
        keys.push_back(key);
    }
    return keys;
}

std::optional<DayLook> sample_day_keys(const std::vector<DayKey>& keys, double hour) {
    // No keys: the world keeps the look it built.
    if (keys.empty()) return std::nullopt;
    // The first pair that encloses the hour, else the first and the last key.
    const DayKey* k0 = &keys.front();
    // With a single key both pointers name it, the loop does not run, and the blend returns that
    // key's own look.
    const DayKey* k1 = &keys.back();
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        if (keys[i].hour <= hour && hour <= keys[i + 1].hour) {
            k0 = &keys[i];
            k1 = &keys[i + 1];
            break;
        }
    }
    // The clamped fraction: before the first key it shows the first, after the last the last.
    const float f =
        float(std::clamp((hour - k0->hour) / std::max(k1->hour - k0->hour, 0.001), 0.0, 1.0));
    // Keys at 6 and 8 sampled at 6.5 give a fraction of 0.25, so energies 0.2 and 1.0 blend to
    // 0.4. The floor of 0.001 on the gap prevents a division by zero when both keys share an hour.
    DayLook look;
    look.sun_energy = k0->sun_energy + (k1->sun_energy - k0->sun_energy) * f;
    look.sun_color = k0->sun_color.lerp(k1->sun_color, f);
    look.sky_top = k0->sky_top.lerp(k1->sky_top, f);
    look.sky_horizon = k0->sky_horizon.lerp(k1->sky_horizon, f);
    look.ambient = k0->ambient + (k1->ambient - k0->ambient) * f;
    return look;
}

}  // namespace grivvy
