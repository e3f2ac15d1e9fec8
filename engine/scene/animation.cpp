/*
 * Turns a track's keys into a value at a clip time, and a running clock into such a time. `place`
 * comes first and `sample` second, since sampling holds the end keys and does not wrap. Neither
 * keeps any state.
 */
#include "engine/scene/animation.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace engine {

namespace {

glm::vec4 slerp(glm::vec4 a, glm::vec4 b, float t) {
    // The shorter way round: q and -q are the same turn.
    float d = glm::dot(a, b);
    if (d < 0.0f) {
        b = -b;
        d = -d;
    }
    // For nearly equal turns sin(theta) is close to 0 and the division below would lose its
    // precision, so a straight blend is normalised instead.
    if (d > 0.9995f) {
        glm::vec4 q = a + (b - a) * t;
        float len = glm::length(q);
        return len > 0.0f ? q / len : glm::vec4(0, 0, 0, 1);
    }
    float theta = std::acos(std::clamp(d, -1.0f, 1.0f));
    float s = std::sin(theta);
    return a * (std::sin((1.0f - t) * theta) / s) + b * (std::sin(t * theta) / s);
}

}  // namespace

glm::vec4 Animation::sample(const Track& track, float time) {
    const size_t n = std::min(track.times.size(), track.values.size());
    if (n == 0) return glm::vec4(0.0f);
    if (n == 1 || !(time > track.times[0])) return track.values[0];
    if (time >= track.times[n - 1]) return track.values[n - 1];
    // The key after `time`; the one before it is the segment's start.
    size_t after =
        size_t(std::upper_bound(track.times.begin(), track.times.begin() + long(n), time) -
               track.times.begin());
    // The ends are dealt with, so `after` is 1..n-1: keys at 0, 1 and 3 with time 2 give after 2,
    // before 1 and t 0.5.
    size_t before = after - 1;
    if (track.interpolation == Interpolation::Step) return track.values[before];
    float span = track.times[after] - track.times[before];
    float t = span > 0.0f ? (time - track.times[before]) / span : 0.0f;
    const glm::vec4 &a = track.values[before], &b = track.values[after];
    if (track.path == Path::Rotation) return slerp(a, b, t);
    return a + (b - a) * t;
}

float Animation::place(float time, float length, bool loop) {
    if (!(length > 0.0f)) return 0.0f;
    if (!loop) return std::clamp(time, 0.0f, length);
    // fmod keeps the sign of `time`: -0.5 in a clip of 2 s stays -0.5 and is then lifted to 1.5.
    float t = std::fmod(time, length);
    return t < 0.0f ? t + length : t;
}

}  // namespace engine
