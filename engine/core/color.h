#pragma once
#include <string>
#include <string_view>

namespace engine {

/// An RGBA colour with channels in [0, 1] (values above 1 are allowed for emission).
struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r, float g, float b, float a = 1.0f) : r(r), g(g), b(b), a(a) {}

    /// Parses "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa" (the '#' is optional); `fallback` when
    /// the text is not a colour.
    static Color hex(std::string_view text, Color fallback);
    static Color hex(std::string_view text);
    /// Whether `text` parses as a colour.
    static bool is_hex(std::string_view text);
    static Color from_hsv(float h, float s, float v, float a = 1.0f);
    /// "#rrggbb", or "#rrggbbaa" when alpha is not 1.
    std::string to_hex() const;

    Color lerp(const Color& to, float t) const {
        return {r + (to.r - r) * t, g + (to.g - g) * t, b + (to.b - b) * t, a + (to.a - a) * t};
    }
    /// Towards white by `amount` (alpha kept).
    Color lightened(float amount) const {
        return {r + (1.0f - r) * amount, g + (1.0f - g) * amount, b + (1.0f - b) * amount, a};
    }
    /// Towards black by `amount` (alpha kept).
    Color darkened(float amount) const {
        return {r * (1.0f - amount), g * (1.0f - amount), b * (1.0f - amount), a};
    }
    Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
    float luminance() const { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }

    Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    Color operator*(float k) const { return {r * k, g * k, b * k, a * k}; }
    Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    bool operator==(const Color&) const = default;
};

namespace colors {
inline constexpr Color WHITE{1, 1, 1, 1};
inline constexpr Color BLACK{0, 0, 0, 1};
inline constexpr Color TRANSPARENT{0, 0, 0, 0};
inline constexpr Color GOLD{1.0f, 0.843f, 0.0f, 1};
inline constexpr Color AQUAMARINE{0.498f, 1.0f, 0.831f, 1};
inline constexpr Color LIGHT_SKY_BLUE{0.529f, 0.808f, 0.98f, 1};
inline constexpr Color LIGHT_GREEN{0.565f, 0.933f, 0.565f, 1};
}  // namespace colors

}  // namespace engine
