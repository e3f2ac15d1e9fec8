/*
 * Does the plane geometry of the interface: rectangles, affine transforms and polygon work.
 * Polygon functions take float points and calculate in doubles. Triangulation cuts ears from a
 * shrinking ring of indices, while the boolean operations find where two outlines cross, link both
 * as vertex rings at the crossings and walk along them to trace the result. Both first check that
 * their input is simple and give an empty list when they cannot finish. No state is kept between
 * calls.
 */
#include "engine/ui/geometry.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

namespace engine {

// ---- Rect2 ----

bool Rect2::has_point(glm::vec2 p) const {
    return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x &&
           p.y < position.y + size.y;
}

Rect2 Rect2::intersection(const Rect2& other) const {
    glm::vec2 lo = glm::max(position, other.position);
    glm::vec2 hi = glm::min(end(), other.end());
    // Rectangles that only share an edge count as apart: x ranges 0..10 and 10..20 give lo 10 and
    // hi 10. Returning zero size here keeps negative sizes out of the result.
    if (hi.x <= lo.x || hi.y <= lo.y) return Rect2(lo, glm::vec2(0.0f));
    return Rect2(lo, hi - lo);
}

// An empty rectangle still counts through its position, so merging with a default Rect2 stretches
// the result to (0, 0).
Rect2 Rect2::merge(const Rect2& other) const {
    glm::vec2 lo = glm::min(position, other.position);
    glm::vec2 hi = glm::max(end(), other.end());
    return Rect2(lo, hi - lo);
}

// The size takes both sides because the position has already moved: x 10, width 20, grown by 2
// left and 3 right gives x 8, width 25. Nothing is clamped, so shrinking too far leaves a negative
// size, which empty() reports as empty.
Rect2 Rect2::grown(float left, float top, float right, float bottom) const {
    return Rect2(position - glm::vec2(left, top), size + glm::vec2(left + right, top + bottom));
}

// ---- Transform2D ----

Transform2D Transform2D::translation(glm::vec2 offset) {
    Transform2D t;
    t.origin = offset;
    return t;
}

Transform2D Transform2D::rotation(float angle) {
    Transform2D t;
    float c = std::cos(angle), s = std::sin(angle);
    // x and y hold the images of the unit axes: a quarter turn sends (1, 0) to (0, 1), which is
    // down on screen.
    t.x = {c, s};
    t.y = {-s, c};
    return t;
}

Transform2D Transform2D::scaling(glm::vec2 scale) {
    Transform2D t;
    t.x = {scale.x, 0.0f};
    t.y = {0.0f, scale.y};
    return t;
}

Transform2D Transform2D::from(glm::vec2 position, float rotation, glm::vec2 scale) {
    float c = std::cos(rotation), s = std::sin(rotation);
    Transform2D t;
    // Scaling each turned axis by its own factor gives translation * rotation * scaling without
    // the matrix products.
    t.x = glm::vec2(c, s) * scale.x;
    t.y = glm::vec2(-s, c) * scale.y;
    t.origin = position;
    return t;
}

Transform2D Transform2D::operator*(const Transform2D& rhs) const {
    Transform2D t;
    // The axes are directions and take only the basis; the origin is a point and takes this
    // transform's move too. Translation (5, 0) times scaling 2 sends (1, 0) to (2, 0) and then to
    // (7, 0).
    t.x = basis_xform(rhs.x);
    t.y = basis_xform(rhs.y);
    t.origin = xform(rhs.origin);
    return t;
}

Transform2D Transform2D::affine_inverse() const {
    float det = x.x * y.y - y.x * x.y;
    // The determinant is the area factor, so a zero scale on one axis is enough to land here. The
    // limit is absolute: uniform scales below about 1e-6 count as degenerate too.
    if (std::abs(det) < 1e-12f) return Transform2D{};
    Transform2D t;
    t.x = glm::vec2(y.y, -x.y) / det;
    t.y = glm::vec2(-y.x, x.x) / det;
    // The forward transform adds its origin last, so the inverse must take it off first, which
    // equals moving by minus the origin put through the inverse basis. The two axes of t must
    // therefore be set before this line.
    t.origin = -t.basis_xform(origin);
    return t;
}

glm::vec2 Transform2D::scale() const { return {glm::length(x), glm::length(y)}; }

// Compares exactly, so rounding left over from a turn and its reverse can make this false.
bool Transform2D::is_translation_only() const {
    return x == glm::vec2(1.0f, 0.0f) && y == glm::vec2(0.0f, 1.0f);
}

Rect2 Transform2D::xform_rect(const Rect2& rect) const {
    glm::vec2 p0 = xform(rect.position);
    glm::vec2 p1 = xform(rect.position + glm::vec2(rect.size.x, 0.0f));
    glm::vec2 p2 = xform(rect.end());
    glm::vec2 p3 = xform(rect.position + glm::vec2(0.0f, rect.size.y));
    // After a turn or a mirror any of the four corners may be the outermost, so two opposite ones
    // would not do.
    glm::vec2 lo = glm::min(glm::min(p0, p1), glm::min(p2, p3));
    glm::vec2 hi = glm::max(glm::max(p0, p1), glm::max(p2, p3));
    return Rect2(lo, hi - lo);
}

// ---- polygons ----

namespace geometry2d {
namespace {

using dvec2 = glm::dvec2;

// Twice the signed area of the triangle spanned by a and b; positive when b lies clockwise from a
// on screen, as (1, 0) and (0, 1) give 1.
double cross(dvec2 a, dvec2 b) { return a.x * b.y - a.y * b.x; }

// Side of c against the line a-b, with a tolerance scaled by the lengths involved.
int orientation(dvec2 a, dvec2 b, dvec2 c) {
    double v = cross(b - a, c - a);
    // Squared lengths have the unit of the cross product, so the answer does not depend on the
    // polygon's scale. Two spans of length 10 give 1e-12 * 200 = 2e-10.
    double tol = 1e-12 * (glm::dot(b - a, b - a) + glm::dot(c - a, c - a));
    if (v > tol) return 1;
    if (v < -tol) return -1;
    return 0;
}

// Tests only the bounding box of a-b, so it is right only for a point already known to lie on the
// line; callers check orientation first.
bool on_segment(dvec2 a, dvec2 b, dvec2 p) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

bool segments_touch(dvec2 a, dvec2 b, dvec2 c, dvec2 d) {
    int o1 = orientation(a, b, c), o2 = orientation(a, b, d);
    int o3 = orientation(c, d, a), o4 = orientation(c, d, b);
    // Each segment has its ends on different sides of the other's line. Since 0 counts as a side
    // of its own, an end resting on the other segment is caught here too; the checks below settle
    // segments on one line.
    if (o1 != o2 && o3 != o4) return true;
    if (o1 == 0 && on_segment(a, b, c)) return true;
    if (o2 == 0 && on_segment(a, b, d)) return true;
    if (o3 == 0 && on_segment(c, d, a)) return true;
    if (o4 == 0 && on_segment(c, d, b)) return true;
    return false;
}

// The diagonal of the bounding box, used to size tolerances. The lower bound keeps them above zero
// when all points coincide.
double polygon_scale(std::span<const glm::vec2> polygon) {
    if (polygon.empty()) return 1.0;
    glm::vec2 lo = polygon[0], hi = polygon[0];
    for (glm::vec2 p : polygon) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return std::max(1e-6, static_cast<double>(glm::length(hi - lo)));
}

// Indices of the points without repeats of the previous point (nor of the first at the end).
std::vector<int> distinct_points(std::span<const glm::vec2> polygon) {
    // Holds positions in the caller's list rather than points, so triangulate_polygon can answer
    // in the caller's numbering.
    std::vector<int> idx;
    for (int i = 0; i < static_cast<int>(polygon.size()); ++i) {
        if (!idx.empty() && polygon[i] == polygon[idx.back()]) continue;
        idx.push_back(i);
    }
    while (idx.size() > 1 && polygon[idx.front()] == polygon[idx.back()]) idx.pop_back();
    return idx;
}

bool simple(const std::vector<dvec2>& p) {
    size_t n = p.size();
    if (n < 3) return false;
    for (size_t i = 0; i < n; ++i) {
        dvec2 a = p[i], b = p[(i + 1) % n], c = p[(i + 2) % n];
        // A neighbour that folds straight back on its edge overlaps it.
        if (orientation(a, b, c) == 0 && glm::dot(b - a, c - b) < 0.0) return false;
        for (size_t j = i + 2; j < n; ++j) {
            // The first and last edges are neighbours through corner 0. With four corners the
            // pairs tested are 0-2 and 1-3.
            if (i == 0 && j == n - 1) continue;
            if (segments_touch(a, b, p[j], p[(j + 1) % n])) return false;
        }
    }
    return true;
}

// Shoelace sum whose sign follows the winding: (0,0), (1,0), (1,1), (0,1) adds 0 + 1 + 1 + 0,
// giving an area of 1.
double area_of(const std::vector<dvec2>& p) {
    double a = 0.0;
    for (size_t i = 0; i < p.size(); ++i) a += cross(p[i], p[(i + 1) % p.size()]);
    return 0.5 * a;
}

bool inside(dvec2 p, const std::vector<dvec2>& poly) {
    bool in = false;
    size_t n = poly.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        dvec2 a = poly[i], b = poly[j];
        // Follows a ray from p towards larger x and flips at each edge it meets. Counting an end
        // at the ray's height as being on one side makes a corner count once where the outline
        // passes through, and skips level edges, so the division below never has a zero divisor.
        if ((a.y > p.y) != (b.y > p.y)) {
            double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < x) in = !in;
        }
    }
    return in;
}

std::vector<dvec2> to_double(std::span<const glm::vec2> polygon) {
    std::vector<dvec2> out;
    for (int i : distinct_points(polygon)) out.emplace_back(polygon[i]);
    return out;
}

// ---- Greiner-Hormann clipping ----

struct GhVertex {
    dvec2 p;
    // Positions in the same ring's vector, valid only once the whole ring is built.
    int next = -1, prev = -1;
    bool intersection = false;
    // Direction to walk from a crossing: true follows next, false follows prev.
    bool entry = false;
    bool visited = false;
    // Position of the same crossing in the other polygon's ring; stays -1 for plain corners.
    int neighbour = -1;
};

// Edge i runs from corner i to the next one. t and u are the fractions along the subject's and the
// clip polygon's edge where they meet.
struct Crossing {
    int s_edge, c_edge;
    double t, u;
    dvec2 p;
};

enum class Op { Intersect, Difference };

// Builds the ring of one polygon with its crossings inserted in order along each edge.
// `crossing_vertex[k]` receives the vertex index of crossing k.
std::vector<GhVertex> ring_with_crossings(const std::vector<dvec2>& poly,
                                          const std::vector<Crossing>& crossings, bool subject,
                                          std::vector<int>& crossing_vertex) {
    std::vector<std::vector<std::pair<double, int>>> per_edge(poly.size());
    for (int k = 0; k < static_cast<int>(crossings.size()); ++k) {
        const Crossing& c = crossings[k];
        if (subject)
            per_edge[c.s_edge].push_back({c.t, k});
        else
            per_edge[c.c_edge].push_back({c.u, k});
    }
    std::vector<GhVertex> ring;
    for (size_t i = 0; i < poly.size(); ++i) {
        GhVertex v;
        v.p = poly[i];
        ring.push_back(v);
        // Orders crossings as met along the edge: fractions 0.7 and 0.2 are inserted as 0.2, 0.7.
        // Otherwise the ring would double back and the alternating marks would be wrong.
        std::sort(per_edge[i].begin(), per_edge[i].end());
        for (auto& [alpha, k] : per_edge[i]) {
            GhVertex x;
            x.p = crossings[k].p;
            x.intersection = true;
            crossing_vertex[k] = static_cast<int>(ring.size());
            ring.push_back(x);
        }
    }
    int n = static_cast<int>(ring.size());
    for (int i = 0; i < n; ++i) {
        ring[i].next = (i + 1) % n;
        ring[i].prev = (i + n - 1) % n;
    }
    return ring;
}

// False when a corner of one polygon lies on the other's edge (or a crossing sits at a
// corner): the caller nudges the clip polygon and tries again.
bool find_crossings(const std::vector<dvec2>& s, const std::vector<dvec2>& c,
                    std::vector<Crossing>& out, double eps) {
    // A failed attempt leaves a partial list behind, so every attempt starts afresh.
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        dvec2 a = s[i], b = s[(i + 1) % s.size()];
        for (size_t j = 0; j < c.size(); ++j) {
            dvec2 p = c[j], q = c[(j + 1) % c.size()];
            dvec2 r = b - a, d = q - p;
            double den = cross(r, d);
            double len = glm::length(r) * glm::length(d);
            // den is len times the sine of the angle between the edges, so this limits the angle
            // whatever the lengths.
            if (std::abs(den) <= 1e-12 * len) {
                // Parallel: only a problem when they lie on one line and overlap.
                if (orientation(a, b, p) == 0 && (on_segment(a, b, p) || on_segment(a, b, q) ||
                                                  on_segment(p, q, a) || on_segment(p, q, b)))
                    return false;
                continue;
            }
            // Solves a + r * t = p + d * u; taking the cross product with d removes u, and with r
            // removes t.
            double t = cross(p - a, d) / den;
            double u = cross(p - a, r) / den;
            // eps is a distance while t and u are fractions: 1e-6 on an edge of length 100 becomes
            // 1e-8.
            double te = eps / std::max(glm::length(r), 1e-300);
            double ue = eps / std::max(glm::length(d), 1e-300);
            if (t < -te || t > 1.0 + te || u < -ue || u > 1.0 + ue) continue;
            // Misses have already been skipped, so this hit is within eps of an edge's end. What
            // passes lies strictly inside both edges.
            if (t <= te || t >= 1.0 - te || u <= ue || u >= 1.0 - ue) return false;
            out.push_back({static_cast<int>(i), static_cast<int>(j), t, u, a + r * t});
        }
    }
    return true;
}

// Narrowing to float can make neighbouring points equal, so repeats are dropped again, and
// outlines left with fewer than three points vanish.
std::vector<std::vector<glm::vec2>> to_float(const std::vector<std::vector<dvec2>>& polys) {
    std::vector<std::vector<glm::vec2>> out;
    for (auto& poly : polys) {
        std::vector<glm::vec2> f;
        for (dvec2 p : poly) {
            glm::vec2 v(p);
            if (f.empty() || f.back() != v) f.push_back(v);
        }
        while (f.size() > 1 && f.front() == f.back()) f.pop_back();
        if (f.size() >= 3) out.push_back(std::move(f));
    }
    return out;
}

std::vector<std::vector<glm::vec2>> boolean_op(std::span<const glm::vec2> a,
                                               std::span<const glm::vec2> b, Op op) {
    std::vector<dvec2> s = to_double(a);
    std::vector<dvec2> c = to_double(b);
    if (!simple(s)) return {};
    if (!simple(c)) {
        if (op == Op::Intersect) return {};
        return to_float({s});
    }
    double scale = std::max(polygon_scale(a), polygon_scale(b));
    double eps = scale * 1e-9;
    std::vector<Crossing> crossings;
    // Corners lying on the other outline make the entry and exit marks ambiguous; moving the
    // clip polygon by an invisible amount removes the coincidence.
    bool ok = find_crossings(s, c, crossings, eps);
    for (int attempt = 1; !ok && attempt <= 8; ++attempt) {
        // Each nudge adds to the earlier ones, so eight attempts move the polygon by 36 steps in
        // total. The uneven components take corners off level, upright and 45-degree edges, along
        // which a shift could keep them touching.
        dvec2 nudge = dvec2(0.6180339887, 0.7548776662) * (scale * 1e-6 * attempt);
        for (dvec2& p : c) p += nudge;
        ok = find_crossings(s, c, crossings, eps);
    }
    if (!ok) return {};

    // Tested after any nudge, so it matches the crossings. Without crossings one corner speaks for
    // its whole polygon; with them it fixes where the alternation below begins.
    bool s_in_c = inside(s[0], c);
    bool c_in_s = inside(c[0], s);
    std::vector<std::vector<dvec2>> result;
    if (crossings.empty()) {
        if (op == Op::Intersect) {
            if (s_in_c)
                result.push_back(s);
            else if (c_in_s)
                result.push_back(c);
        } else {
            if (s_in_c) return {};
            result.push_back(s);
            if (c_in_s) result.emplace_back(c.rbegin(), c.rend());
        }
        return to_float(result);
    }

    std::vector<int> s_of(crossings.size()), c_of(crossings.size());
    std::vector<GhVertex> sr = ring_with_crossings(s, crossings, true, s_of);
    std::vector<GhVertex> cr = ring_with_crossings(c, crossings, false, c_of);
    for (size_t k = 0; k < crossings.size(); ++k) {
        sr[s_of[k]].neighbour = c_of[k];
        cr[c_of[k]].neighbour = s_of[k];
    }
    // An intersection follows the subject inside the clip polygon, a difference outside it. If
    // s[0] is outside, the first crossing leads in: intersecting walks forward, difference walks
    // back. Each further crossing swaps sides, hence the flip.
    bool s_forward = (op == Op::Intersect) != s_in_c;
    // Both operations use the parts of the clip outline that lie inside the subject, so op plays
    // no role here.
    bool c_forward = true != c_in_s;
    for (GhVertex& v : sr)
        if (v.intersection) {
            v.entry = s_forward;
            s_forward = !s_forward;
        }
    for (GhVertex& v : cr)
        if (v.intersection) {
            v.entry = c_forward;
            c_forward = !c_forward;
        }

    // Intersecting squares (0,0)-(2,2) and (1,1)-(3,3), both listed from their first corner
    // through (2,0) and (3,1): starting at crossing (2,1), the subject leads through (2,2) to
    // (1,2), then the clip ring leads through (1,1) back to (2,1), closing the outline.
    std::vector<GhVertex>* rings[2] = {&sr, &cr};
    // Bounds a walk that fails to close: two rings of 6 vertices allow 56 steps. Reaching it
    // discards the whole result.
    size_t guard = 4 * (sr.size() + cr.size()) + 8;
    for (int k = 0; k < static_cast<int>(crossings.size()); ++k) {
        int start = s_of[k];
        if (sr[start].visited) continue;
        std::vector<dvec2> out{sr[start].p};
        int side = 0, cur = start;
        size_t steps = 0;
        do {
            std::vector<GhVertex>& ring = *rings[side];
            std::vector<GhVertex>& other = *rings[1 - side];
            ring[cur].visited = true;
            // Marking both copies ends the walk whichever ring it returns on, and stops the same
            // outline from being traced again.
            other[ring[cur].neighbour].visited = true;
            bool forward = ring[cur].entry;
            do {
                cur = forward ? ring[cur].next : ring[cur].prev;
                out.push_back(ring[cur].p);
            } while (!ring[cur].intersection && ++steps < guard);
            // The same point on the other ring, so nothing is added to the outline. The closing
            // point repeats the first one; to_float drops it.
            cur = ring[cur].neighbour;
            side = 1 - side;
        } while (!(*rings[side])[cur].visited && ++steps < guard);
        if (steps >= guard) return {};
        result.push_back(std::move(out));
    }
    return to_float(result);
}

}  // namespace

float signed_area(std::span<const glm::vec2> polygon) {
    double a = 0.0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        dvec2 p(polygon[i]), q(polygon[(i + 1) % polygon.size()]);
        // Summing in doubles and narrowing at the end limits cancellation far from the origin.
        // Repeated points add 0.
        a += cross(p, q);
    }
    return static_cast<float>(0.5 * a);
}

bool segments_intersect(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d) {
    return segments_touch(dvec2(a), dvec2(b), dvec2(c), dvec2(d));
}

bool is_point_in_polygon(glm::vec2 p, std::span<const glm::vec2> polygon) {
    if (polygon.size() < 3) return false;
    std::vector<dvec2> poly;
    // Repeated points may stay: an edge without length never spans the ray.
    for (glm::vec2 q : polygon) poly.emplace_back(q);
    return inside(dvec2(p), poly);
}

bool is_simple_polygon(std::span<const glm::vec2> polygon) {
    std::vector<dvec2> p = to_double(polygon);
    if (p.size() < 3) return false;
    double s = polygon_scale(polygon);
    // The limit grows with the square of the size, as area does: a diagonal of 100 gives 1e-8.
    if (std::abs(area_of(p)) <= 1e-12 * s * s) return false;
    return simple(p);
}

std::vector<int> triangulate_polygon(std::span<const glm::vec2> polygon) {
    std::vector<int> idx = distinct_points(polygon);
    if (idx.size() < 3) return {};
    std::vector<dvec2> p;
    for (int i : idx) p.emplace_back(polygon[i]);
    double scale = polygon_scale(polygon);
    double area = area_of(p);
    if (std::abs(area) <= 1e-12 * scale * scale || !simple(p)) return {};
    // Makes convex corners positive for either winding, so the tests below need only one form.
    double sign = area > 0.0 ? 1.0 : -1.0;
    double eps = 1e-12 * scale * scale;

    // Corners still to be cut, as positions in p; idx turns them into the caller's indices on
    // output.
    std::vector<int> ring(p.size());
    for (size_t i = 0; i < ring.size(); ++i) ring[i] = static_cast<int>(i);
    std::vector<int> tris;
    auto corner = [&](size_t k) {
        size_t m = ring.size();
        dvec2 a = p[ring[(k + m - 1) % m]], b = p[ring[k]], c = p[ring[(k + 1) % m]];
        // Twice the area of the corner's triangle: positive when convex, near 0 when straight,
        // negative when it bends inwards.
        return sign * cross(b - a, c - b);
    };
    auto contains = [&](dvec2 a, dvec2 b, dvec2 c, dvec2 q) {
        // Inclusive test on the ear's side: a point on its edge blocks it too.
        double d1 = sign * cross(b - a, q - a);
        double d2 = sign * cross(c - b, q - b);
        double d3 = sign * cross(a - c, q - c);
        return d1 >= -eps && d2 >= -eps && d3 >= -eps;
    };
    // Each pass removes one corner or gives up, so the loop ends. Square 0, 1, 2, 3 yields 3, 0, 1
    // first and then the remaining 1, 2, 3; triangles keep the polygon's winding.
    while (ring.size() > 3) {
        size_t m = ring.size();
        bool clipped = false;
        for (size_t k = 0; k < m && !clipped; ++k) {
            if (corner(k) <= eps) continue;
            int ia = ring[(k + m - 1) % m], ib = ring[k], ic = ring[(k + 1) % m];
            bool ear = true;
            for (size_t j = 0; j < m && ear; ++j) {
                int v = ring[j];
                if (v == ia || v == ib || v == ic) continue;
                if (p[v] == p[ia] || p[v] == p[ib] || p[v] == p[ic]) continue;
                if (contains(p[ia], p[ib], p[ic], p[v])) ear = false;
            }
            if (!ear) continue;
            tris.insert(tris.end(), {idx[ia], idx[ib], idx[ic]});
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(k));
            clipped = true;
        }
        if (clipped) continue;
        // No ear: drop a corner that adds no area (three points on a line), else give up.
        for (size_t k = 0; k < m && !clipped; ++k) {
            if (std::abs(corner(k)) <= eps) {
                ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(k));
                clipped = true;
            }
        }
        // Triangles found so far are dropped too, so callers never get a partly covered polygon.
        if (!clipped) return {};
    }
    // With three corners left this is the whole remaining triangle; a flat one is left out.
    if (std::abs(corner(1)) > eps)
        tris.insert(tris.end(), {idx[ring[0]], idx[ring[1]], idx[ring[2]]});
    return tris;
}

// Costs a full triangulation, so a caller who also needs the triangles does better to call
// triangulate_polygon and test for empty.
bool can_triangulate(std::span<const glm::vec2> polygon) {
    return !triangulate_polygon(polygon).empty();
}

std::vector<std::vector<glm::vec2>> intersect_polygons(std::span<const glm::vec2> a,
                                                       std::span<const glm::vec2> b) {
    return boolean_op(a, b, Op::Intersect);
}

std::vector<std::vector<glm::vec2>> clip_polygons(std::span<const glm::vec2> a,
                                                  std::span<const glm::vec2> b) {
    // The order matters: a is the outline being cut, b the one taken away.
    return boolean_op(a, b, Op::Difference);
}

}  // namespace geometry2d
}  // namespace engine
