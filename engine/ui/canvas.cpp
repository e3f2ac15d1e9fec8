/*
 * Turns shapes, text and textures into coloured triangles for a `DrawList`. Line-like shapes go
 * through `strip` and filled discs through `fan`, while boxes, polygons, glyphs and textures build
 * their own vertices. All of them end in `add_triangles`, which applies the current transform and
 * the innermost clip, so the code before it works in untransformed coordinates. `strip`, `fan` and
 * `draw_polygon` share the scratch buffers `verts_` and `tri_`, and each clears them before
 * filling them.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/core/math.h"
#include "engine/text/font.h"

namespace engine {
namespace {

// A quarter turn that keeps the length: (1, 0) becomes (0, 1), which points down on screen.
glm::vec2 perp(glm::vec2 d) { return {-d.y, d.x}; }

// Growing with the square root of the radius keeps the gap between chord and true circle at
// roughly 0.14 px. Radius 16 gives 24 points; radius 1 would give 6 and is raised to 12; the cap
// of 96 is reached at radius 256.
int circle_points(float radius) {
    return std::clamp(static_cast<int>(std::sqrt(std::max(radius, 0.0f)) * 6.0f), 12, 96);
}

// Drops each point that lies on the last kept one. `strip` normalizes the difference of
// neighbours, and a zero-length difference would put NaN into the vertices.
std::vector<glm::vec2> without_repeats(std::span<const glm::vec2> points) {
    std::vector<glm::vec2> p;
    for (glm::vec2 q : points)
        if (p.empty() || glm::length(q - p.back()) > 1e-6f) p.push_back(q);
    return p;
}

}  // namespace

void Canvas::draw_set_transform(glm::vec2 position, float rotation, glm::vec2 scale) {
    xform_ = Transform2D::from(position, rotation, scale);
}

void Canvas::push_clip_rect(const Rect2& rect) {
    // The clip is transformed once, here, so changing the transform later does not move it.
    Rect2 r = xform_.xform_rect(rect);
    // Each entry is already cut by the one below it, so `clips_.back()` alone is the whole active
    // clip and popping restores the previous one.
    if (!clips_.empty()) r = r.intersection(clips_.back());
    clips_.push_back(r);
}

void Canvas::pop_clip() {
    if (!clips_.empty()) clips_.pop_back();
}

// The width of a soft edge in local units, chosen to come out about one unit wide after the
// transform: at scale 2 it is 0.5. Unequal axes are averaged, and a scale near zero falls back to
// 1 instead of dividing by it.
float Canvas::feather() const {
    glm::vec2 s = xform_.scale();
    float k = 0.5f * (s.x + s.y);
    return k > 1e-3f ? 1.0f / k : 1.0f;
}

void Canvas::add_triangles(const BatchTexture& texture, std::span<const CanvasVertex> verts,
                           std::span<const std::uint32_t> tri) {
    if (tri.empty()) return;
    // The caller's vertices are read-only and often are `verts_` itself, so the transform is
    // applied to a copy.
    std::vector<CanvasVertex> moved(verts.begin(), verts.end());
    for (CanvasVertex& v : moved) v.position = xform_.xform(v.position);
    out_.add(texture, clips_.empty() ? nullptr : &clips_.back(), moved, tri);
}

// A band of `width` along the points, with mitred joins (limited at sharp turns).
void Canvas::strip(std::span<const glm::vec2> points, Color color, float width, bool antialiased) {
    std::vector<glm::vec2> p = without_repeats(points);
    // A loop needs at least three points besides a repeated end. The repeat is removed and the
    // modulo indexing below joins the last point to the first: the five points of a box outline
    // become four corners.
    bool closed = p.size() > 2 && glm::length(p.front() - p.back()) < 1e-4f;
    if (closed) p.pop_back();
    size_t n = p.size();
    if (n < 2) return;
    float hw = (width > 0.0f ? width : 1.0f) * 0.5f;
    float f = antialiased ? feather() : 0.0f;
    // Vertices per point, in this order: the edge on the normal's side, the opposite edge, then
    // with antialiasing the two transparent rim points outside them. The index arithmetic below
    // depends on this layout.
    int per = antialiased ? 4 : 2;
    // Same colour with zero alpha, so the rim fades out without shifting towards another colour.
    Color clear = color.with_alpha(0.0f);
    verts_.clear();
    tri_.clear();
    for (size_t i = 0; i < n; ++i) {
        bool has_prev = closed || i > 0, has_next = closed || i + 1 < n;
        glm::vec2 n0{0.0f}, n1{0.0f};
        // `n0` is the normal of the segment arriving at the point and `n1` of the one leaving it;
        // an open end has just one of them.
        if (has_prev) n0 = perp(glm::normalize(p[i] - p[(i + n - 1) % n]));
        if (has_next) n1 = perp(glm::normalize(p[(i + 1) % n] - p[i]));
        glm::vec2 m;
        float k = 1.0f;
        if (has_prev && has_next) {
            glm::vec2 sum = n0 + n1;
            float len = glm::length(sum);
            // When the line turns straight back the two normals cancel out, and `n0` stands in for
            // a direction that cannot be normalized.
            m = len < 1e-6f ? n0 : sum / len;
            // Moving along the averaged normal must go further than the half width to keep the
            // band's width through the turn. At a right angle the dot product is 0.707, so k is
            // 1.41. The floor of 0.35 limits k to about 2.86, which stops long spikes at sharp
            // turns.
            k = 1.0f / std::max(glm::dot(m, n0), 0.35f);
        } else {
            m = has_prev ? n0 : n1;
        }
        verts_.push_back({p[i] + m * hw * k, {}, color});
        verts_.push_back({p[i] - m * hw * k, {}, color});
        if (antialiased) {
            verts_.push_back({p[i] + m * (hw + f) * k, {}, clear});
            verts_.push_back({p[i] - m * (hw + f) * k, {}, clear});
        }
    }
    auto quad = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        tri_.insert(tri_.end(), {a, b, c, a, c, d});
    };
    // A closed line has one more segment, from the last point back to the first.
    size_t segments = closed ? n : n - 1;
    for (size_t s = 0; s < segments; ++s) {
        auto a = static_cast<std::uint32_t>(s * per);
        auto b = static_cast<std::uint32_t>(((s + 1) % n) * per);
        quad(a, a + 1, b + 1, b);
        if (antialiased) {
            // The two rim quads, one on each side of the solid band.
            quad(a + 2, a, b, b + 2);
            quad(a + 1, a + 3, b + 3, b + 1);
        }
    }
    add_triangles(BatchTexture::none(), verts_, tri_);
}

// A filled convex outline as a fan around `center`, with an optional soft rim outside.
void Canvas::fan(std::span<const glm::vec2> ring, glm::vec2 center, Color color, bool antialiased) {
    size_t n = ring.size();
    if (n < 3) return;
    verts_.clear();
    tri_.clear();
    // Vertex 0 is the centre, 1 to n are the ring, and the rim points follow from n + 1 in ring
    // order.
    verts_.push_back({center, {}, color});
    for (glm::vec2 q : ring) verts_.push_back({q, {}, color});
    for (size_t i = 0; i < n; ++i) {
        tri_.insert(tri_.end(), {0u, static_cast<std::uint32_t>(1 + i),
                                 static_cast<std::uint32_t>(1 + (i + 1) % n)});
    }
    if (antialiased) {
        float f = feather();
        // The winding decides on which side `perp` lands; the sign turns the normals outward for
        // either direction of travel.
        float sign = geometry2d::signed_area(ring) >= 0.0f ? 1.0f : -1.0f;
        Color clear = color.with_alpha(0.0f);
        for (size_t i = 0; i < n; ++i) {
            // The outward normal from the nearest distinct neighbours on both sides.
            glm::vec2 prev = ring[i], next = ring[i];
            // Repeated ring points are stepped over, as they give no edge direction. The bound on
            // k ends the search even if all points coincide.
            for (size_t k = 1; k < n && prev == ring[i]; ++k) prev = ring[(i + n - k) % n];
            for (size_t k = 1; k < n && next == ring[i]; ++k) next = ring[(i + k) % n];
            glm::vec2 out = -perp(math::safe_normalize(ring[i] - prev)) -
                            perp(math::safe_normalize(next - ring[i]));
            out = math::safe_normalize(out * sign);
            // If both edge normals cancel out, the direction away from the centre is used.
            if (out == glm::vec2(0.0f)) out = math::safe_normalize(ring[i] - center);
            verts_.push_back({ring[i] + out * f, {}, clear});
        }
        for (size_t i = 0; i < n; ++i) {
            auto a = static_cast<std::uint32_t>(1 + i),
                 b = static_cast<std::uint32_t>(1 + (i + 1) % n);
            auto oa = static_cast<std::uint32_t>(1 + n + i),
                 ob = static_cast<std::uint32_t>(1 + n + (i + 1) % n);
            tri_.insert(tri_.end(), {a, oa, ob, a, ob, b});
        }
    }
    add_triangles(BatchTexture::none(), verts_, tri_);
}

void Canvas::draw_line(glm::vec2 from, glm::vec2 to, Color color, float width, bool antialiased) {
    glm::vec2 pts[2] = {from, to};
    strip(pts, color, width, antialiased);
}

void Canvas::draw_polyline(std::span<const glm::vec2> points, Color color, float width,
                           bool antialiased) {
    strip(points, color, width, antialiased);
}

void Canvas::draw_arc(glm::vec2 center, float radius, float start_angle, float end_angle,
                      int point_count, Color color, float width, bool antialiased) {
    // At least two points, since the step below divides by n - 1.
    int n = std::max(point_count, 2);
    std::vector<glm::vec2> pts;
    pts.reserve(n);
    for (int i = 0; i < n; ++i) {
        float a = start_angle + (end_angle - start_angle) * static_cast<float>(i) / (n - 1);
        pts.push_back(center + glm::vec2(std::cos(a), std::sin(a)) * radius);
    }
    // Rounding in `cos` and `sin` can leave the ends of a full turn slightly apart, so the first
    // point is copied for `strip` to recognise the loop.
    if (std::abs(end_angle - start_angle) >= math::TAU - 1e-4f) pts.back() = pts.front();
    strip(pts, color, width, antialiased);
}

void Canvas::draw_circle(glm::vec2 center, float radius, Color color, bool filled, float width,
                         bool antialiased, int point_count) {
    // Written as a negation so that a NaN radius is rejected too.
    if (!(radius > 0.0f)) return;
    int n = point_count > 2 ? point_count : circle_points(radius);
    std::vector<glm::vec2> ring;
    ring.reserve(n + 1);
    for (int i = 0; i < n; ++i) {
        // Dividing by n, not n - 1, keeps the last point from landing on the first.
        float a = math::TAU * static_cast<float>(i) / n;
        ring.push_back(center + glm::vec2(std::cos(a), std::sin(a)) * radius);
    }
    if (filled) {
        fan(ring, center, color, antialiased);
    } else {
        // The repeated first point makes `strip` close the ring.
        ring.push_back(ring.front());
        strip(ring, color, width, antialiased);
    }
}

void Canvas::draw_rect(const Rect2& rect, Color color, bool filled, float width) {
    glm::vec2 a = rect.position, c = rect.end();
    if (filled) {
        CanvasVertex v[4] = {
            {a, {}, color}, {{c.x, a.y}, {}, color}, {c, {}, color}, {{a.x, c.y}, {}, color}};
        std::uint32_t tri[6] = {0, 1, 2, 0, 2, 3};
        add_triangles(BatchTexture::none(), v, tri);
    } else {
        glm::vec2 pts[5] = {a, {c.x, a.y}, c, {a.x, c.y}, a};
        strip(pts, color, width, false);
    }
}

void Canvas::draw_polygon(std::span<const glm::vec2> points, Color color) {
    Color one[1] = {color};
    draw_polygon(points, one);
}

void Canvas::draw_polygon(std::span<const glm::vec2> points, std::span<const Color> colors) {
    // Surplus colours are ignored.
    if (colors.empty() || (colors.size() > 1 && colors.size() < points.size())) return;
    std::vector<int> idx = geometry2d::triangulate_polygon(points);
    if (idx.empty()) return;
    verts_.clear();
    tri_.clear();
    // Vertices keep the order of `points`, because the triangulation's indices refer to it.
    for (size_t i = 0; i < points.size(); ++i)
        verts_.push_back({points[i], {}, colors.size() == 1 ? colors[0] : colors[i]});
    for (int i : idx) tri_.push_back(static_cast<std::uint32_t>(i));
    add_triangles(BatchTexture::none(), verts_, tri_);
}

void Canvas::draw_text_layout(const TextLayout& layout, glm::vec2 top_left, Color color,
                              bool outline_quads) {
    const std::vector<GlyphQuad>& quads = outline_quads ? layout.outline_quads : layout.fill_quads;
    if (quads.empty()) return;
    float ps = static_cast<float>(FontLibrary::shared().atlas().page_size());
    if (!(ps > 0.0f)) return;
    // One run of triangles per atlas page in a row.
    size_t i = 0;
    std::vector<CanvasVertex> verts;
    std::vector<std::uint32_t> tri;
    // Only neighbouring quads of one page are merged, which keeps the drawing order: pages 0, 0,
    // 1, 0 give three runs.
    while (i < quads.size()) {
        int page = quads[i].page;
        verts.clear();
        tri.clear();
        for (; i < quads.size() && quads[i].page == page; ++i) {
            const GlyphQuad& q = quads[i];
            glm::vec2 p0 = top_left + glm::vec2(q.dst.x, q.dst.y);
            glm::vec2 p1 = p0 + glm::vec2(q.dst.w, q.dst.h);
            // Atlas pixels become texture coordinates by dividing by the page size.
            glm::vec2 t0 = glm::vec2(q.src_x, q.src_y) / ps;
            glm::vec2 t1 = glm::vec2(q.src_x + q.src_w, q.src_y + q.src_h) / ps;
            auto base = static_cast<std::uint32_t>(verts.size());
            verts.push_back({p0, t0, color});
            verts.push_back({{p1.x, p0.y}, {t1.x, t0.y}, color});
            verts.push_back({p1, t1, color});
            verts.push_back({{p0.x, p1.y}, {t0.x, t1.y}, color});
            tri.insert(tri.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        add_triangles(BatchTexture::atlas(page), verts, tri);
    }
}

void Canvas::draw_string(Font font, glm::vec2 baseline, std::string_view text, int font_size,
                         Color color, HAlign align, float width) {
    if (text.empty()) return;
    TextStyle style;
    style.font = font;
    style.font_size = font_size;
    style.width = width > 0.0f ? width : 0.0f;
    style.align = align;
    TextLayout layout = FontLibrary::shared().layout(text, style);
    // A layout is placed by its top, so the ascent is taken off the baseline: baseline 100 with
    // ascent 15 puts the top at 85.
    draw_text_layout(layout, {baseline.x, baseline.y - layout.ascent}, color, false);
}

void Canvas::draw_string_outline(Font font, glm::vec2 baseline, std::string_view text,
                                 int font_size, int outline_size, Color color, HAlign align,
                                 float width) {
    if (text.empty() || outline_size <= 0) return;
    TextStyle style;
    style.font = font;
    style.font_size = font_size;
    // The outline is part of the layout request, and the fill quads of the result are left
    // undrawn. Pass `draw_string` the same font, size, alignment and width to put the fill in the
    // same place.
    style.outline = outline_size;
    style.width = width > 0.0f ? width : 0.0f;
    style.align = align;
    TextLayout layout = FontLibrary::shared().layout(text, style);
    draw_text_layout(layout, {baseline.x, baseline.y - layout.ascent}, color, true);
}

void Canvas::draw_texture(const std::shared_ptr<const CanvasTexture>& texture, glm::vec2 position,
                          Color modulate) {
    if (!texture) return;
    draw_texture_rect(texture, Rect2(position, glm::vec2(texture->size())), modulate);
}

void Canvas::draw_texture_rect(const std::shared_ptr<const CanvasTexture>& texture,
                               const Rect2& rect, Color modulate) {
    if (!texture) return;
    draw_texture_rect_region(texture, rect, Rect2(glm::vec2(0.0f), glm::vec2(texture->size())),
                             modulate);
}

void Canvas::draw_texture_rect_region(const std::shared_ptr<const CanvasTexture>& texture,
                                      const Rect2& rect, const Rect2& source, Color modulate) {
    if (!texture) return;
    glm::vec2 size(texture->size());
    // An empty texture has no coordinates to map to, and the next line would divide by zero.
    if (!(size.x > 0.0f) || !(size.y > 0.0f)) return;
    // In a 64 px wide texture, a source 16 px wide starting at 32 spans 0.5 to 0.75.
    glm::vec2 t0 = source.position / size, t1 = source.end() / size;
    glm::vec2 a = rect.position, c = rect.end();
    CanvasVertex v[4] = {{a, t0, modulate},
                         {{c.x, a.y}, {t1.x, t0.y}, modulate},
                         {c, t1, modulate},
                         {{a.x, c.y}, {t0.x, t1.y}, modulate}};
    std::uint32_t tri[6] = {0, 1, 2, 0, 2, 3};
    add_triangles(BatchTexture::of(texture), v, tri);
}

}  // namespace engine
