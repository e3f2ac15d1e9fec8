/*
 * Turns flat map outlines and lines into coloured triangles, appended to a mesh the caller owns,
 * and picks spots and sizes for trees. Areas, road pieces, dashes, walls and roofs all end in
 * add_triangle, which settles the winding and can also copy the corners into a separate face list.
 * Dashes are built as narrow ribbons, and a building is a ring of wall quads closed by a flat
 * polygon as its roof. Colours come from fixed tables that are parsed on first use.
 */
#include "game/systems/town_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <utility>

#include "engine/os/random.h"
#include "engine/ui/geometry.h"

namespace grivvy::town_geometry {

using engine::Color;
using town_map::Points;

const Color PARK_COLOR = Color::hex("#8fcf74");
const Color CEMETERY_COLOR = Color::hex("#a6bf8e");
const Color WATER_COLOR = Color::hex("#5aa9e6");
const Color DASH_COLOR = Color::hex("#f2e7a6");
const Color TRUNK_COLOR = Color::hex("#7a5232");
const Color CROWN_COLOR = Color::hex("#4e9a3c");
const Color LABEL_COLOR = Color::hex("#fff3c4");
const Color OTHER_ROAD_COLOR = Color::hex("#5e6067");

namespace {

constexpr glm::vec3 UP{0.0f, 1.0f, 0.0f};

constexpr std::array<std::pair<std::string_view, std::string_view>, 12> ROAD_COLORS{{
    {"trunk", "#4a4c55"},
    {"primary", "#4f515a"},
    {"secondary", "#55575f"},
    {"tertiary", "#585a62"},
    {"residential", "#5e6067"},
    {"unclassified", "#5e6067"},
    {"living_street", "#6a6b70"},
    {"service", "#6f7074"},
    {"pedestrian", "#b9b2a4"},
    {"footway", "#c9bfa9"},
    {"path", "#c2b48f"},
    {"track", "#a99a76"},
}};
constexpr std::array<std::string_view, 12> WALL_COLORS{"#f2d7b6", "#f6c9b0", "#cfe6c8", "#c6dcef",
                                                       "#e4d3ef", "#f7e6a6", "#efe9df", "#f4bfb6",
                                                       "#bfe3dc", "#e9d0a8", "#d8d4f0", "#f0e0c8"};
constexpr std::array<std::string_view, 4> ROOF_COLORS{"#b2563c", "#8f4a3a", "#9aa1a6", "#c4703f"};
constexpr std::array<std::string_view, 4> TREE_KINDS{"park", "garden", "village_green",
                                                     "recreation_ground"};

/// Pairs shorter than this (m) make no road piece.
constexpr float MIN_PIECE = 0.01f;
/// Each piece is lengthened by this share of the width at both ends.
constexpr float JOINT_OVERLAP = 0.45f;
constexpr float DASH_MIN_PAIR = 4.0f, DASH_START = 2.0f, DASH_LENGTH = 3.0f, DASH_EVERY = 9.0f;
constexpr float DASH_WIDTH = 0.25f;
/// Walls that face along x are up to this much darker.
constexpr float SIDE_SHADE = 0.08f;
constexpr float TREE_AREA = 140.0f;
constexpr int MAX_TREES = 90;
constexpr int TRIES_PER_TREE = 6;

/// The colour of a table row, parsed once.
template <size_t N>
Color pick(const std::array<std::string_view, N>& table, int c) {
    // This cache belongs to the template instance for N, not to the table, so the first table of a
    // given length fills it. Walls (12) and roofs (4) must keep different lengths, or one would
    // show the other's colours.
    static const std::array<Color, N> parsed = [&] {
        std::array<Color, N> out;
        for (size_t i = 0; i < N; ++i) out[i] = Color::hex(table[i]);
        return out;
    }();
    // The remainder keeps the sign of c, so a negative one is moved up by N: with 12 rows, c = -1
    // gives row 11 and c = 13 gives row 1.
    int i = c % static_cast<int>(N);
    return parsed[static_cast<size_t>(i < 0 ? i + static_cast<int>(N) : i)];
}

// The second map coordinate becomes world z; y is the height.
glm::vec3 at(glm::vec2 p, float y) { return {p.x, y, p.y}; }

/// The quad a, b, c, d as the triangles (a, b, c) and (a, c, d).
void add_quad(engine::MeshArrays& out, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d,
              glm::vec3 normal, Color color, std::vector<glm::vec3>* faces = nullptr) {
    add_triangle(out, a, b, c, normal, color, faces);
    add_triangle(out, a, c, d, normal, color, faces);
}

}  // namespace

Color road_color(std::string_view cls) {
    static const std::array<Color, ROAD_COLORS.size()> parsed = [] {
        std::array<Color, ROAD_COLORS.size()> out;
        for (size_t i = 0; i < ROAD_COLORS.size(); ++i) out[i] = Color::hex(ROAD_COLORS[i].second);
        return out;
    }();
    for (size_t i = 0; i < ROAD_COLORS.size(); ++i)
        if (ROAD_COLORS[i].first == cls) return parsed[i];
    return OTHER_ROAD_COLOR;
}

Color wall_color(int c) { return pick(WALL_COLORS, c); }
Color roof_color(int c) { return pick(ROOF_COLORS, c); }

bool is_tree_kind(std::string_view kind) {
    return std::find(TREE_KINDS.begin(), TREE_KINDS.end(), kind) != TREE_KINDS.end();
}

// Shoelace sum over each edge from the previous point to the current one, starting with the
// closing edge. The square (0,0), (2,0), (2,2), (0,2) gives +4, and the reverse order gives -4.
// Doubles limit the rounding when large products cancel.
float _signed_area(const Points& pts) {
    double sum = 0.0;
    for (size_t i = 0; i < pts.size(); ++i) {
        glm::vec2 p = pts[(i + pts.size() - 1) % pts.size()], q = pts[i];
        sum += double(p.x) * q.y - double(q.x) * p.y;
    }
    return static_cast<float>(sum * 0.5);
}

void add_triangle(engine::MeshArrays& out, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 normal,
                  Color color, std::vector<glm::vec3>* faces) {
    // Counter-clockwise seen from the normal's side: turn it around.
    if (glm::dot(glm::cross(b - a, c - a), normal) > 0.0f) std::swap(b, c);
    // Indices count from the vertices already present, so shapes can share one mesh: after 6
    // vertices the next triangle is 6, 7, 8. Corners are never shared between triangles, which
    // keeps each one's normal and colour flat.
    uint32_t first = static_cast<uint32_t>(out.positions.size());
    for (glm::vec3 p : {a, b, c}) {
        out.positions.push_back(p);
        out.normals.push_back(normal);
        out.colors.push_back(color);
    }
    out.indices.insert(out.indices.end(), {first, first + 1, first + 2});
    if (faces) faces->insert(faces->end(), {a, b, c});
}

void _add_flat_poly(engine::MeshArrays& out, const Points& pts, float y, Color color,
                    std::vector<glm::vec3>* faces) {
    if (pts.size() < 3) return;
    // The result holds three point indices per triangle. Their winding does not matter here,
    // because add_triangle turns each one to face up.
    std::vector<int> tris = engine::geometry2d::triangulate_polygon(pts);
    for (size_t i = 0; i + 2 < tris.size(); i += 3)
        add_triangle(out, at(pts[size_t(tris[i])], y), at(pts[size_t(tris[i + 1])], y),
                     at(pts[size_t(tris[i + 2])], y), UP, color, faces);
}

void _add_ribbon(engine::MeshArrays& out, const Points& pts, float w, float y, Color color) {
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        glm::vec2 a = pts[i], b = pts[i + 1];
        float len = glm::length(b - a);
        // Guards the division below; written with a negation so that a NaN length is skipped as
        // well.
        if (!(len >= MIN_PIECE)) continue;
        glm::vec2 d = (b - a) / len;
        a -= d * (JOINT_OVERLAP * w);
        b += d * (JOINT_OVERLAP * w);
        glm::vec2 side = glm::vec2(-d.y, d.x) * (w * 0.5f);
        add_quad(out, at(a + side, y), at(b + side, y), at(b - side, y), at(a - side, y), UP,
                 color);
    }
}

void _add_dashes(engine::MeshArrays& out, const Points& pts) {
    const float y = MARKING_Y + DASH_LIFT;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        glm::vec2 a = pts[i], b = pts[i + 1];
        float len = glm::length(b - a);
        if (!(len >= DASH_MIN_PAIR)) continue;
        glm::vec2 d = (b - a) / len;
        // A 20 m pair gets dashes at 2 to 5 m and 11 to 14 m; the next would start at 20 m and is
        // dropped. Pairs of 5 m or less get none. The pattern starts again at each point, and the
        // ribbon's overlap adds about 0.11 m to both ends of a dash.
        for (float t = DASH_START; t + DASH_LENGTH < len; t += DASH_EVERY)
            _add_ribbon(out, {a + d * t, a + d * (t + DASH_LENGTH)}, DASH_WIDTH, y, DASH_COLOR);
    }
}

// Here h is the world height of the roof, not a distance above GROUND_Y. Walls and roof also go
// into faces; no floor is made.
void _add_building(engine::MeshArrays& out, std::vector<glm::vec3>& faces, const Points& footprint,
                   float h, int c) {
    if (footprint.size() < 3) return;
    // Walls face outward only when the footprint runs the positive way round.
    Points pts = footprint;
    if (_signed_area(pts) < 0.0f) std::reverse(pts.begin(), pts.end());
    const Color wall = wall_color(c), roof = roof_color(c);
    for (size_t i = 0; i < pts.size(); ++i) {
        glm::vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
        // The edge turned by a quarter: for the edge (0,0) to (2,0) of a positive footprint this
        // is (0, 0, -2), pointing away from the inside. On a reversed footprint it would point
        // inward, and add_triangle would wind the wall to match.
        glm::vec3 n(b.y - a.y, 0.0f, -(b.x - a.x));
        float len = glm::length(n);
        // An edge of no length has no outward side.
        if (!(len > 0.0f)) continue;
        n /= len;
        add_quad(out, at(a, GROUND_Y), at(b, GROUND_Y), at(b, h), at(a, h), n,
                 wall.darkened(SIDE_SHADE * std::fabs(n.x)), &faces);
    }
    _add_flat_poly(out, pts, h, roof, &faces);
}

// Draws random points in the bounding box and keeps those inside the outline. An area of 1000 asks
// for 7 trees and allows 42 tries; below 140 there are none. A thin or slanted outline may run out
// of tries and return fewer. Nothing keeps spots apart.
std::vector<glm::vec3> _scatter_trees(const Points& pts, engine::os::Random& rng) {
    std::vector<glm::vec3> spots;
    if (pts.size() < 3) return spots;
    glm::vec2 lo = pts[0], hi = pts[0];
    for (glm::vec2 p : pts) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    const float area = std::fabs(_signed_area(pts));
    const int count = std::clamp(static_cast<int>(area / TREE_AREA), 0, MAX_TREES);
    for (int tries = 0; tries < TRIES_PER_TREE * count && static_cast<int>(spots.size()) < count;
         ++tries) {
        // x is drawn before z, and rejected tries use up numbers too, so changing the order or
        // count of draws moves the trees for a given generator state.
        float x = static_cast<float>(rng.randf_range(lo.x, hi.x));
        float z = static_cast<float>(rng.randf_range(lo.y, hi.y));
        if (engine::geometry2d::is_point_in_polygon({x, z}, pts)) spots.push_back({x, 0.0f, z});
    }
    return spots;
}

// Depends on the spot alone, so a tree keeps its size whenever it is rebuilt there. The result
// runs from 0.8 to just under 1.3: x = 1, z = 0 gives 13.7, remainder 0.2, scale about 1.0.
float tree_scale(glm::vec3 spot) {
    return 0.8f + std::fmod(std::fabs(13.7f * spot.x + 7.3f * spot.z), 0.5f);
}

}  // namespace grivvy::town_geometry
