/*
 * Draws a need as a pulsing badge. set_state decides visibility from the kind and asks for a
 * redraw; process then advances the clock and asks for another on each visible frame, so the badge
 * keeps moving without new input. draw layers glow, badge, ring and glyph from back to front,
 * scaled to the control's shorter side, and leaves the glyph's shape to draw_glyph.
 */
#include "game/ui/need_icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/ui/canvas.h"

namespace grivvy {

namespace {

using engine::Color;
using glm::vec2;

constexpr float PI = std::numbers::pi_v<float>;
constexpr int RING_POINTS = 33;  // 32 segments round
constexpr int SEAM_POINTS = 13;  // 12 segments

const Color GLOW_FILL{1.0f, 0.95f, 0.55f, 1.0f};
const Color GLOW_RING{1.0f, 0.9f, 0.35f, 1.0f};
const Color BADGE{0.12f, 0.16f, 0.12f, 0.75f};
const Color RING_CALM{1.0f, 0.85f, 0.4f, 1.0f};
const Color RING_URGENT{1.0f, 0.55f, 0.35f, 1.0f};

Color with_alpha(Color c, float a) { return {c.r, c.g, c.b, a}; }

Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

}  // namespace

NeedIcon::NeedIcon(std::string name) : engine::Control(std::move(name)) {
    set_mouse_filter(engine::MouseFilter::Ignore);
    // Must start hidden to match the empty kind: a first set_state with an empty kind and zero
    // urgency finds nothing changed and returns before it sets the visibility.
    hide();
}

void NeedIcon::set_state(const std::string& new_kind, float new_urgency, bool new_near) {
    // Clamp passes NaN through, and NaN never equals itself, so the unchanged test below would
    // fail on every call. Anything not finite counts as 0, infinity too.
    const float u = std::isfinite(new_urgency) ? std::clamp(new_urgency, 0.0f, 1.0f) : 0.0f;
    if (kind == new_kind && urgency == u && near == new_near) return;
    kind = new_kind;
    urgency = u;
    near = new_near;
    set_visible(!kind.empty());
    if (visible()) queue_redraw();
}

float NeedIcon::pulse(float t, float u) {
    // At urgency 0 the factor swings by 0.048 around 1 at 5 radians per second; at urgency 1 it
    // swings by 0.168 at 10.
    return 1.0f + 0.12f * std::sin(t * (5.0f + 5.0f * u)) * (0.4f + u);
}

void NeedIcon::process(double dt) {
    if (!visible()) return;
    clock_ += static_cast<float>(dt);
    queue_redraw();
}

void NeedIcon::draw(engine::Canvas& canvas) {
    if (kind.empty()) return;
    const vec2 sz = size();
    const float s = std::min(sz.x, sz.y);
    const vec2 c = sz * 0.5f;
    const float t = clock_, u = urgency;
    // The pulse.
    const float p = pulse(t, u);
    // The glow of a near station.
    if (near) {
        // Runs from 0.1 to 1, so the glow dims but never goes out while the station is near.
        const float g = 0.55f + 0.45f * std::sin(8.0f * t);
        canvas.draw_circle(c, 0.55f * s, with_alpha(GLOW_FILL, 0.35f * g));
        canvas.draw_arc(c, 0.52f * s, 0.0f, 2.0f * PI, RING_POINTS, with_alpha(GLOW_RING, 0.9f * g),
                        std::max(2.0f, 0.06f * s), true);
    }
    // The badge and its ring, yellow when calm, orange-red when urgent.
    const float badge = 0.46f * s * p;
    canvas.draw_circle(c, badge, BADGE);
    canvas.draw_arc(c, badge, 0.0f, 2.0f * PI, RING_POINTS, mix(RING_CALM, RING_URGENT, u),
                    std::max(1.5f, 0.05f * s), true);
    // The glyph.
    draw_glyph(canvas, c, 0.3f * s * p);
}

void NeedIcon::draw_glyph(engine::Canvas& canvas, vec2 c, float r) const {
    if (kind == "bone") {
        const Color bone = Color::hex("#f6ecd6");
        canvas.draw_rect({c + vec2(-0.75f * r, -0.2f * r), vec2(1.5f * r, 0.4f * r)}, bone);
        for (float x : {-0.8f, 0.8f})
            for (float y : {-0.25f, 0.25f}) canvas.draw_circle(c + vec2(x, y) * r, 0.28f * r, bone);
    } else if (kind == "drop") {
        const Color water = Color::hex("#5ab4f0");
        canvas.draw_circle(c + vec2(0.0f, 0.25f * r), 0.55f * r, water);
        // The triangle's base corners, 0.5 r out at height 0.05 r, lie just inside the circle,
        // which is about 0.51 r wide there, so the two shapes join without a notch.
        const std::array<vec2, 3> tip{c + vec2(0.0f, -0.95f * r), c + vec2(0.5f * r, 0.05f * r),
                                      c + vec2(-0.5f * r, 0.05f * r)};
        canvas.draw_polygon(tip, water);
        canvas.draw_circle(c + vec2(-0.18f * r, 0.12f * r), 0.13f * r, {1.0f, 1.0f, 1.0f, 0.8f});
    } else if (kind == "ball") {
        canvas.draw_circle(c, 0.8f * r, Color::hex("#c8e03a"));
        const float width = std::max(1.5f, 0.12f * r);
        // Each seam is centred outside the ball and bows inward to 0.15 r from the middle; its
        // ends stay within the ball's 0.8 r.
        canvas.draw_arc(c + vec2(-0.9f * r, 0.0f), 0.75f * r, -0.9f, 0.9f, SEAM_POINTS,
                        engine::colors::WHITE, width, true);
        canvas.draw_arc(c + vec2(0.9f * r, 0.0f), 0.75f * r, PI - 0.9f, PI + 0.9f, SEAM_POINTS,
                        engine::colors::WHITE, width, true);
    } else if (kind == "zzz") {
        const Color ink = Color::hex("#c8d8ff");
        const int big = std::max(1, static_cast<int>(std::lround(1.2f * r)));
        // The small letter follows the rounded big one: r = 10 gives 12 and 8. Both stay at least
        // 1 on a tiny icon.
        const int small = std::max(1, static_cast<int>(std::lround(0.7f * float(big))));
        canvas.draw_string(engine::Font::Regular, c + vec2(-0.75f * r, 0.35f * r), "Z", big, ink);
        canvas.draw_string(engine::Font::Regular, c + vec2(0.05f * r, -0.05f * r), "z", small, ink);
    } else {
        canvas.draw_circle(c, 0.6f * r, Color::hex("#ff8fb8"));
    }
}

}  // namespace grivvy
