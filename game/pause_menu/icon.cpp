/*
 * Icon::draw fits everything into the largest circle that the control's size allows, then takes
 * one of two paths. Kinds that begin with "flag_" go to draw_flag and need nothing else. For the
 * others it paints a tinted disc with a darker face and looks the kind up in GLYPHS, whose
 * functions draw through a Pen that turns radius units into pixels. The setters only store a value
 * and ask for a redraw, so nothing is computed until the next draw.
 */
#include "game/pause_menu/icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/canvas.h"

namespace grivvy {

namespace {

using engine::Color;
using engine::Rect2;
using glm::vec2;

constexpr float MIN_SIZE = 60.0f;  // px
// The darker face is drawn this much smaller than the badge, so a badge with a radius of 3 px or
// less has no face at all.
constexpr float RIM = 3.0f;        // px of plain tint around the darker face
constexpr float LINE = 4.0f;       // px, the glyphs' default line width
constexpr float THIN_LINE = 3.0f;  // px
const Color WHITE = engine::colors::WHITE;

// Draws in units of the badge's radius about its centre (x right, y down).
struct Pen {
    // Held by reference for the length of one draw call, so a Pen must not be kept after
    // Icon::draw returns.
    engine::Canvas& canvas;
    vec2 c;
    float r;

    // With c = (30, 30) and r = 30, at(0.5, 0) gives (45, 30). Values within a distance of 1 from
    // the origin stay on the badge.
    vec2 at(float x, float y) const { return c + vec2(x, y) * r; }
    void disc(float x, float y, float radius, Color color) const {
        canvas.draw_circle(at(x, y), radius * r, color, true, 1.0f, true);
    }
    // The end points scale with the badge but the width is in pixels, so strokes look relatively
    // heavier on a small badge.
    void line(vec2 a, vec2 b, Color color, float width = LINE) const {
        canvas.draw_line(at(a.x, a.y), at(b.x, b.y), color, width, true);
    }
    // x and y are the top left corner, not the middle; a centred box therefore starts at minus
    // half its width. LINE matters only for the outline of an unfilled box.
    void box(float x, float y, float w, float h, Color color, bool filled = true) const {
        canvas.draw_rect(Rect2(at(x, y), vec2(w, h) * r), color, filled, LINE);
    }
    void polygon(std::initializer_list<vec2> units, Color color) const {
        std::vector<vec2> pts;
        for (vec2 u : units) pts.push_back(at(u.x, u.y));
        canvas.draw_polygon(pts, color);
    }
    // Always centred on the badge, with angles in radians. As y points down, growing angles run
    // clockwise on screen.
    void arc(float radius, float from, float to, int segments, Color color, float width) const {
        canvas.draw_arc(c, radius * r, from, to, segments + 1, color, width, true);
    }
};

void glyph_resume(const Pen& p, Color) {
    p.polygon({{-0.3f, -0.45f}, {0.5f, 0.0f}, {-0.3f, 0.45f}}, WHITE);
}

void glyph_music(const Pen& p, Color) {
    p.disc(-0.2f, 0.3f, 0.2f, WHITE);
    p.line({-0.02f, 0.3f}, {-0.02f, -0.5f}, WHITE);
    p.line({-0.02f, -0.5f}, {0.4f, -0.2f}, WHITE);
}

void glyph_sound(const Pen& p, Color) {
    constexpr int WAVE_SEGMENTS = 12;
    p.box(-0.55f, -0.18f, 0.25f, 0.36f, WHITE);
    p.polygon({{-0.35f, -0.18f}, {0.0f, -0.45f}, {0.0f, 0.45f}, {-0.35f, 0.18f}}, WHITE);
    p.arc(0.3f, -0.8f, 0.8f, WAVE_SEGMENTS, WHITE, THIN_LINE);
    p.arc(0.52f, -0.8f, 0.8f, WAVE_SEGMENTS, WHITE, THIN_LINE);
}

void glyph_critter(const Pen& p, Color) {
    for (float y : {-0.25f, 0.0f, 0.25f}) p.line({-0.55f, y}, {0.55f, y}, WHITE, THIN_LINE);
    p.disc(0.0f, 0.08f, 0.32f, WHITE);
    p.disc(0.0f, -0.38f, 0.18f, WHITE);
}

void glyph_borrower(const Pen& p, Color) {
    p.disc(-0.1f, 0.12f, 0.36f, WHITE);
    p.disc(0.22f, -0.25f, 0.22f, WHITE);
    p.polygon({{0.4f, -0.32f}, {0.68f, -0.22f}, {0.4f, -0.14f}}, Color::hex("#ffb703"));
    p.disc(0.26f, -0.3f, 0.06f, engine::colors::BLACK);
}

void glyph_text(const Pen& p, Color) {
    // Font sizes are whole pixels: r = 30 gives 36 for the big letter and 21 for the small one.
    // The floor of 1 keeps a tiny badge from asking for size 0.
    int big = std::max(1, static_cast<int>(std::lround(1.2f * p.r)));
    int small = std::max(1, static_cast<int>(std::lround(0.7f * p.r)));
    p.canvas.draw_string(engine::Font::Regular, p.at(-0.62f, 0.36f), "A", big, WHITE);
    p.canvas.draw_string(engine::Font::Regular, p.at(0.12f, 0.36f), "a", small, WHITE);
}

void glyph_restart(const Pen& p, Color) {
    constexpr float RADIUS = 0.45f;
    // From -54 to 270 degrees the arc sweeps 324, which leaves a gap of 36 degrees just right of
    // the top for the arrow head.
    constexpr float FROM = -0.3f * engine::math::PI, TO = 1.5f * engine::math::PI;
    p.arc(RADIUS, FROM, TO, 24, WHITE, LINE);
    // The arc's start point, about (0.26, -0.36). The arrow head is built around it, so a change
    // of FROM or RADIUS moves the head along with the arc.
    vec2 s = vec2(std::cos(FROM), std::sin(FROM)) * RADIUS;
    p.polygon({s + vec2(-0.22f, -0.08f), s + vec2(0.16f, -0.16f), s + vec2(0.0f, 0.2f)}, WHITE);
}

void glyph_quit(const Pen& p, Color) {
    p.box(-0.32f, -0.5f, 0.64f, 1.0f, WHITE, false);
    p.disc(0.15f, 0.05f, 0.08f, WHITE);
}

void glyph_language(const Pen& p, Color tint) {
    p.disc(-0.2f, -0.12f, 0.36f, WHITE);
    p.polygon({{-0.45f, 0.1f}, {-0.55f, 0.42f}, {-0.2f, 0.18f}}, WHITE);
    // Derived from the tint so that the second bubble stands out from both the white one and the
    // darkened face.
    Color second = tint.lightened(0.4f);
    p.disc(0.28f, 0.16f, 0.28f, second);
    p.polygon({{0.4f, 0.34f}, {0.58f, 0.56f}, {0.22f, 0.42f}}, second);
}

void glyph_house(const Pen& p, Color tint) {
    p.box(-0.42f, -0.05f, 0.84f, 0.55f, WHITE);
    p.polygon({{-0.6f, 0.0f}, {0.0f, -0.55f}, {0.6f, 0.0f}}, Color::hex("#e05a47"));
    p.box(-0.1f, 0.18f, 0.2f, 0.32f, tint.darkened(0.4f));
}

void glyph_town(const Pen& p, Color) {
    p.box(-0.6f, -0.1f, 0.36f, 0.6f, WHITE);
    p.box(-0.2f, -0.55f, 0.4f, 1.05f, WHITE.darkened(0.12f));
    p.box(0.24f, -0.25f, 0.36f, 0.75f, WHITE);
    Color window = Color::hex("#ffd166");
    // The tops of the windows lie at -0.42, -0.14 and 0.14, all inside the middle tower, which
    // spans -0.55 to 0.5.
    for (int i = 0; i < 3; ++i) p.box(-0.08f, -0.42f + 0.28f * i, 0.16f, 0.14f, window);
}

void glyph_new(const Pen& p, Color) {
    std::vector<vec2> star;
    // Ten corners 36 degrees apart, beginning straight up. Even ones lie on the outer radius and
    // odd ones on the inner, which makes a star with five points.
    for (int i = 0; i < 10; ++i) {
        float a = engine::math::deg_to_rad(-90.0f + 36.0f * i);
        float radius = i % 2 == 0 ? 0.6f : 0.26f;
        star.push_back(p.at(std::cos(a) * radius, std::sin(a) * radius));
    }
    // The points went through at() already, so they go straight to the canvas; Pen::polygon would
    // convert them a second time.
    p.canvas.draw_polygon(star, WHITE);
}

using Glyph = void (*)(const Pen&, Color);
// A new glyph needs its function and an entry here. Names must not begin with "flag_", because
// Icon::draw sends those to draw_flag before it reads this table.
constexpr std::pair<std::string_view, Glyph> GLYPHS[] = {
    {"resume", glyph_resume},   {"music", glyph_music},       {"sound", glyph_sound},
    {"critter", glyph_critter}, {"borrower", glyph_borrower}, {"text", glyph_text},
    {"restart", glyph_restart}, {"quit", glyph_quit},         {"language", glyph_language},
    {"house", glyph_house},     {"town", glyph_town},         {"new", glyph_new},
};

// A flag 1.9 r wide and 1.3 r high, centred on c.
void draw_flag(engine::Canvas& canvas, std::string_view kind, vec2 c, float r) {
    // At r = 30 the field is 57 by 39 px, so it fits inside the 60 px square that the radius came
    // from.
    float fw = 1.9f * r, fh = 1.3f * r;
    Rect2 field(c - vec2(fw, fh) * 0.5f, vec2(fw, fh));
    if (kind == "flag_br") {
        canvas.draw_rect(field, Color::hex("#1f9d48"));
        std::array<vec2, 4> rhombus = {c + vec2(-0.42f * fw, 0.0f), c + vec2(0.0f, -0.4f * fh),
                                       c + vec2(0.42f * fw, 0.0f), c + vec2(0.0f, 0.4f * fh)};
        canvas.draw_polygon(rhombus, Color::hex("#ffd23f"));
        canvas.draw_circle(c, 0.24f * fh, Color::hex("#25408f"), true, 1.0f, true);
        // Both offsets are scaled by the height alone, which keeps the band's slope the same and
        // its ends near the circle's edge.
        canvas.draw_line(c + vec2(-0.23f, -0.03f) * fh, c + vec2(0.23f, 0.05f) * fh, WHITE, 2.0f,
                         true);
        return;
    }
    // Reached by every kind other than "flag_br", so an unknown flag name still draws something.
    Color red = Color::hex("#d7263d");
    canvas.draw_rect(field, Color::hex("#1f3a8a"));
    // Wide diagonals would poke past the corners; keep them on the field.
    canvas.push_clip_rect(field);
    vec2 tl = field.position, br = field.end();
    vec2 tr(br.x, tl.y), bl(tl.x, br.y);
    // White goes first and the narrower red over it, which leaves a white border on both sides.
    // For a height of 39 px the widths are 7.8 and about 2.7 px.
    for (auto [width, color] : {std::pair{0.2f, WHITE}, std::pair{0.07f, red}}) {
        canvas.draw_line(tl, br, color, width * fh);
        canvas.draw_line(tr, bl, color, width * fh);
    }
    // Must pair with the push above, or later drawing would stay clipped to this flag.
    canvas.pop_clip();
    // The upright cross comes after the diagonals so that it covers their crossing. It needs no
    // clip, since its rectangles end at the field's edges.
    for (auto [band, color] : {std::pair{0.3f, WHITE}, std::pair{0.18f, red}}) {
        canvas.draw_rect(Rect2(tl.x, c.y - band * fh * 0.5f, fw, band * fh), color);
        canvas.draw_rect(Rect2(c.x - band * fh * 0.5f, tl.y, band * fh, fh), color);
    }
}

}  // namespace

Icon::Icon(std::string kind, Color tint, std::string name)
    : Control(std::move(name)), kind_(std::move(kind)), tint_(tint) {
    // Only a starting minimum; a holder may replace it, as the menu rows do for their smaller
    // badges.
    set_custom_minimum_size({MIN_SIZE, MIN_SIZE});
    set_mouse_filter(engine::MouseFilter::Ignore);
}

void Icon::set_kind(std::string kind) {
    kind_ = std::move(kind);
    queue_redraw();
}

void Icon::set_tint(Color tint) {
    tint_ = tint;
    queue_redraw();
}

void Icon::draw(engine::Canvas& canvas) {
    vec2 s = size();
    vec2 c = s * 0.5f;
    float r = std::min(s.x, s.y) * 0.5f;
    // Written as a negation so that a NaN radius stops here too, along with zero and negative
    // ones.
    if (!(r > 0.0f)) return;
    if (kind_.starts_with("flag_")) {
        draw_flag(canvas, kind_, c, r);
        return;
    }
    canvas.draw_circle(c, r, tint_, true, 1.0f, true);
    // The check keeps the inner radius positive; below it the badge is one plain disc of the tint.
    if (r > RIM) canvas.draw_circle(c, r - RIM, tint_.darkened(0.25f), true, 1.0f, true);
    Pen pen{canvas, c, r};
    // The pen uses the full radius, rim included. A kind that matches no entry simply falls
    // through the loop.
    for (const auto& [name, glyph] : GLYPHS)
        if (name == kind_) glyph(pen, tint_);
}

}  // namespace grivvy
