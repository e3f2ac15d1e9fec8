#pragma once
#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <numbers>

/// Small numeric helpers the game's algorithms are written with.
namespace engine::math {

inline constexpr float PI = std::numbers::pi_v<float>;
inline constexpr float TAU = 2.0f * PI;

inline float deg_to_rad(float d) { return d * PI / 180.0f; }
inline float rad_to_deg(float r) { return r * 180.0f / PI; }

/// The unit vector along `v`, or zero for a (nearly) zero vector: never NaN.
inline glm::vec3 safe_normalize(glm::vec3 v) {
    float len = glm::length(v);
    return len > 1e-6f ? v / len : glm::vec3(0.0f);
}
inline glm::vec2 safe_normalize(glm::vec2 v) {
    float len = glm::length(v);
    return len > 1e-6f ? v / len : glm::vec2(0.0f);
}
/// `v` with its length limited to `max_len`.
inline glm::vec3 limit_length(glm::vec3 v, float max_len) {
    float len = glm::length(v);
    return len > max_len && len > 0.0f ? v * (max_len / len) : v;
}
inline glm::vec2 limit_length(glm::vec2 v, float max_len) {
    float len = glm::length(v);
    return len > max_len && len > 0.0f ? v * (max_len / len) : v;
}

inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
inline glm::vec3 lerp(glm::vec3 a, glm::vec3 b, float t) { return a + (b - a) * t; }
/// Where `t` lies between a and b (0 at a, 1 at b); 0 when a == b.
inline float inverse_lerp(float a, float b, float v) { return a == b ? 0.0f : (v - a) / (b - a); }
inline float remap(float v, float a0, float a1, float b0, float b1) {
    return lerp(b0, b1, inverse_lerp(a0, a1, v));
}
inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
/// Steps `from` toward `to` by at most `delta`.
inline float move_toward(float from, float to, float delta) {
    return std::abs(to - from) <= delta ? to : from + (to > from ? delta : -delta);
}
inline glm::vec3 move_toward(glm::vec3 from, glm::vec3 to, float delta) {
    glm::vec3 d = to - from;
    float len = glm::length(d);
    return len <= delta || len < 1e-9f ? to : from + d / len * delta;
}
/// `v` wrapped into [lo, hi).
inline float wrapf(float v, float lo, float hi) {
    float range = hi - lo;
    if (range == 0.0f) return lo;
    return v - range * std::floor((v - lo) / range);
}
/// The shortest signed turn from angle `from` to angle `to`, in (-PI, PI].
inline float angle_difference(float from, float to) {
    float d = std::fmod(to - from, TAU);
    return std::fmod(2.0f * d, TAU) - d;
}
/// Turns angle `from` toward `to` along the shortest way by fraction `t`.
inline float lerp_angle(float from, float to, float t) {
    return from + angle_difference(from, to) * t;
}
/// Frame-rate independent smoothing: the fraction to move per frame for a rate per second.
inline float smooth_factor(float rate, float dt) { return 1.0f - std::exp(-rate * dt); }
inline float smoothstep(float e0, float e1, float x) {
    if (e0 == e1) return x < e0 ? 0.0f : 1.0f;
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}
/// Distance in the ground plane (x, z).
inline float flat_distance(glm::vec3 a, glm::vec3 b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

}  // namespace engine::math
