/*
 * Turns a flat box description into coloured triangles on a canvas. Each layer is built from
 * rounded outlines with equal point counts, so two of them can be joined point by point into a
 * band, while a single one is filled from its centre. Drawing goes from back to front: shadow,
 * fill, border, then a soft rim. The corner radii are fitted to the rectangle once at the start,
 * and the later outlines derive from that result.
 */
#include "engine/ui/style_box.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/math.h"
#include "engine/ui/canvas.h"

namespace engine {
namespace {

// Radii shrunk together so that no side holds more than its length.
Corners fitted(Corners r, glm::vec2 size) {
    r.top_left = std::max(r.top_left, 0.0f);
    r.top_right = std::max(r.top_right, 0.0f);
    r.bottom_right = std::max(r.bottom_right, 0.0f);
    r.bottom_left = std::max(r.bottom_left, 0.0f);
    // One factor for all four corners keeps their proportions. Radii of 30 on a 40x100 box add up
    // to 60 on the short side, so k = 40/60 and each becomes 20.
    float k = 1.0f;
    auto limit = [&](float a, float b, float side) {
        if (a + b > side && a + b > 0.0f) k = std::min(k, std::max(side, 0.0f) / (a + b));
    };
    limit(r.top_left, r.top_right, size.x);
    limit(r.bottom_left, r.bottom_right, size.x);
    limit(r.top_left, r.bottom_left, size.y);
    limit(r.top_right, r.bottom_right, size.y);
    return {r.top_left * k, r.top_right * k, r.bottom_right * k, r.bottom_left * k};
}

// Triangles between two outlines of the same number of points (outer, then inner).
void ring(Canvas& canvas, const std::vector<glm::vec2>& outer, const std::vector<glm::vec2>& inner,
          Color outer_color, Color inner_color) {
    // Both outlines must have the same length, since inner is indexed by outer's count. Vertices
    // alternate, outer at 2i and inner at 2i + 1, and each step adds two triangles; the modulo
    // joins the last point to the first.
    size_t n = outer.size();
    std::vector<CanvasVertex> v;
    std::vector<std::uint32_t> tri;
    v.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        v.push_back({outer[i], {}, outer_color});
        v.push_back({inner[i], {}, inner_color});
    }
    for (size_t i = 0; i < n; ++i) {
        auto a = static_cast<std::uint32_t>(2 * i),
             b = static_cast<std::uint32_t>(2 * ((i + 1) % n));
        tri.insert(tri.end(), {a, a + 1, b + 1, a, b + 1, b});
    }
    canvas.add_triangles(BatchTexture::none(), v, tri);
}

// A fan around vertex 0, the centre. It needs an outline that is convex around that centre, which
// a rounded rectangle is.
void fill(Canvas& canvas, const std::vector<glm::vec2>& outline, glm::vec2 center, Color color) {
    std::vector<CanvasVertex> v;
    std::vector<std::uint32_t> tri;
    v.push_back({center, {}, color});
    for (glm::vec2 p : outline) v.push_back({p, {}, color});
    auto n = static_cast<std::uint32_t>(outline.size());
    for (std::uint32_t i = 0; i < n; ++i) tri.insert(tri.end(), {0u, 1 + i, 1 + (i + 1) % n});
    canvas.add_triangles(BatchTexture::none(), v, tri);
}

// The outline pushed out by `by` along the corners' directions from their arc centres.
std::vector<glm::vec2> grown_outline(const Rect2& rect, Corners radii, int detail, float by) {
    // Growing the rectangle and the radii by the same amount leaves the arc centres in place, so
    // each point moves straight outwards. Even a square corner becomes a small arc here. Pass
    // radii that are already fitted, or the refit could move the centres.
    Rect2 g = rect.grown(by);
    Corners r{radii.top_left + by, radii.top_right + by, radii.bottom_right + by,
              radii.bottom_left + by};
    return rounded_rect_points(g, r, detail);
}

}  // namespace

std::vector<glm::vec2> rounded_rect_points(const Rect2& rect, Corners radii, int detail) {
    detail = std::clamp(detail, 1, 64);
    Corners r = fitted(radii, rect.size);
    glm::vec2 a = rect.position, b = rect.end();
    struct Corner {
        glm::vec2 center;
        float radius;
        float start;
    };
    const Corner corners[4] = {
        {{a.x + r.top_left, a.y + r.top_left}, r.top_left, math::PI},
        {{b.x - r.top_right, a.y + r.top_right}, r.top_right, 1.5f * math::PI},
        {{b.x - r.bottom_right, b.y - r.bottom_right}, r.bottom_right, 0.0f},
        {{a.x + r.bottom_left, b.y - r.bottom_left}, r.bottom_left, 0.5f * math::PI},
    };
    std::vector<glm::vec2> pts;
    pts.reserve(4 * (detail + 1));
    for (const Corner& c : corners) {
        for (int i = 0; i <= detail; ++i) {
            // Each corner sweeps a quarter turn from its start angle. As y points down, growing
            // angles run clockwise on screen. Both ends are included, so detail 8 gives 9 points a
            // corner and 36 in all.
            float t = c.start + 0.5f * math::PI * static_cast<float>(i) / detail;
            pts.push_back(c.center + glm::vec2(std::cos(t), std::sin(t)) * c.radius);
        }
    }
    return pts;
}

StyleBoxFlat StyleBoxFlat::filled(Color bg, float radius) {
    StyleBoxFlat box;
    box.bg_color = bg;
    box.set_corner_radius_all(radius);
    return box;
}

// Zero is a real margin; a negative one falls back to the border. A left margin of -1 with a 2 px
// border gives 2.
Sides StyleBoxFlat::margins() const {
    return {content_margin.left >= 0.0f ? content_margin.left : border_width.left,
            content_margin.top >= 0.0f ? content_margin.top : border_width.top,
            content_margin.right >= 0.0f ? content_margin.right : border_width.right,
            content_margin.bottom >= 0.0f ? content_margin.bottom : border_width.bottom};
}

Rect2 StyleBoxFlat::content_rect(const Rect2& rect) const {
    Sides m = margins();
    Rect2 r = rect.grown(-m.left, -m.top, -m.right, -m.bottom);
    // Margins larger than the rectangle leave an empty content area instead of a negative size.
    r.size = glm::max(r.size, glm::vec2(0.0f));
    return r;
}

void StyleBoxFlat::draw(Canvas& canvas, const Rect2& area) const {
    Rect2 rect = area.grown(expand_margin.left, expand_margin.top, expand_margin.right,
                            expand_margin.bottom);
    if (!(rect.size.x > 0.0f) || !(rect.size.y > 0.0f)) return;
    Corners radii = fitted(corner_radius, rect.size);
    int detail = std::clamp(corner_detail, 1, 64);
    std::vector<glm::vec2> outer = rounded_rect_points(rect, radii, detail);

    if (shadow_size > 0.0f && shadow_color.a > 0.0f) {
        Rect2 sr(rect.position + shadow_offset, rect.size);
        std::vector<glm::vec2> inner = rounded_rect_points(sr, radii, detail);
        std::vector<glm::vec2> soft = grown_outline(sr, radii, detail, shadow_size);
        // Full colour under the box's shape, then a band that fades to transparent over
        // shadow_size pixels.
        fill(canvas, inner, sr.center(), shadow_color);
        ring(canvas, soft, inner, shadow_color.with_alpha(0.0f), shadow_color);
    }

    bool has_border = (border_width.left > 0.0f || border_width.top > 0.0f ||
                       border_width.right > 0.0f || border_width.bottom > 0.0f) &&
                      border_color.a > 0.0f;
    // The border lies inside the rectangle, so wider borders shrink the filled area and not the
    // outer shape.
    Rect2 inner_rect = rect.grown(-border_width.left, -border_width.top, -border_width.right,
                                  -border_width.bottom);
    inner_rect.size = glm::max(inner_rect.size, glm::vec2(0.0f));
    Corners inner_radii{
        std::max(0.0f, radii.top_left - std::max(border_width.left, border_width.top)),
        std::max(0.0f, radii.top_right - std::max(border_width.right, border_width.top)),
        std::max(0.0f, radii.bottom_right - std::max(border_width.right, border_width.bottom)),
        std::max(0.0f, radii.bottom_left - std::max(border_width.left, border_width.bottom))};
    std::vector<glm::vec2> inner =
        has_border ? rounded_rect_points(inner_rect, inner_radii, detail) : outer;

    bool center = draw_center && bg_color.a > 0.0f;
    // With a visible border the fill stops at its inner edge, so a translucent border does not
    // show the background colour beneath it. Without one, inner is the outer outline and the fill
    // reaches the edge.
    if (center) fill(canvas, inner, inner_rect.center(), bg_color);
    if (has_border) ring(canvas, outer, inner, border_color, border_color);
    if (anti_aliased && (center || has_border)) {
        Color edge = has_border ? border_color : bg_color;
        // The rim lies one pixel outside the shape and takes the colour of whatever touches the
        // outer edge.
        ring(canvas, grown_outline(rect, radii, detail, 1.0f), outer, edge.with_alpha(0.0f), edge);
    }
}

}  // namespace engine
