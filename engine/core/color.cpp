/*
 * Converts colours between hex text, hue-saturation-value and float channels. The hex functions
 * share one parser that yields no value for bad text, so is_hex() accepts exactly what hex() can
 * read. Writing goes through to_byte(), which rounds and clamps each channel.
 */
#include "engine/core/color.h"

#include <cmath>
#include <cstdio>
#include <optional>

namespace engine {
namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<Color> parse(std::string_view t) {
    if (!t.empty() && t[0] == '#') t.remove_prefix(1);
    if (t.size() != 3 && t.size() != 4 && t.size() != 6 && t.size() != 8) return std::nullopt;
    for (char c : t)
        if (hex_digit(c) < 0) return std::nullopt;
    // Alpha starts at 1, so the 3 and 6 digit forms come out opaque.
    float ch[4] = {1, 1, 1, 1};
    if (t.size() <= 4) {
        // Times 17 repeats the digit, as d * 16 + d: "f" gives 255 and "8" gives 136, the same as
        // "88".
        for (size_t i = 0; i < t.size(); ++i) ch[i] = hex_digit(t[i]) * 17 / 255.0f;
    } else {
        for (size_t i = 0; i < t.size() / 2; ++i)
            ch[i] = (hex_digit(t[2 * i]) * 16 + hex_digit(t[2 * i + 1])) / 255.0f;
    }
    return Color(ch[0], ch[1], ch[2], ch[3]);
}

int to_byte(float v) {
    long b = std::lround(v * 255.0f);
    return static_cast<int>(b < 0 ? 0 : (b > 255 ? 255 : b));
}

}  // namespace

Color Color::hex(std::string_view text, Color fallback) { return parse(text).value_or(fallback); }

Color Color::hex(std::string_view text) { return hex(text, Color()); }

bool Color::is_hex(std::string_view text) { return parse(text).has_value(); }

Color Color::from_hsv(float h, float s, float v, float a) {
    // Wraps the hue into one turn, so -0.25 becomes 0.75, which is sector 4 with f = 0.5.
    h = h - std::floor(h);
    float i = std::floor(h * 6.0f);
    float f = h * 6.0f - i;
    float p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
    // A tiny negative hue can round up to exactly 1 when wrapped, giving i = 6; the remainder
    // brings it back to sector 0.
    switch (static_cast<int>(i) % 6) {
        case 0:
            return {v, t, p, a};
        case 1:
            return {q, v, p, a};
        case 2:
            return {p, v, t, a};
        case 3:
            return {p, q, v, a};
        case 4:
            return {t, p, v, a};
        default:
            return {v, p, q, a};
    }
}

std::string Color::to_hex() const {
    char buf[16];
    // Tests the rounded byte, not the float: an alpha of 0.999 rounds to 255 and is left out.
    if (to_byte(a) == 255)
        std::snprintf(buf, sizeof buf, "#%02x%02x%02x", to_byte(r), to_byte(g), to_byte(b));
    else
        std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", to_byte(r), to_byte(g), to_byte(b),
                      to_byte(a));
    return buf;
}

}  // namespace engine
