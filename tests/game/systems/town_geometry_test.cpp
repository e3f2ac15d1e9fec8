// The triangle lists of a town chunk: which way every triangle faces, buildings given either way
// round, edges of no length, ribbons and centre dashes, and tree spots in parks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <vector>

#include "engine/os/random.h"
#include "engine/ui/geometry.h"
#include "game/systems/town_geometry.h"

using namespace grivvy;
namespace geo = grivvy::town_geometry;
using glm::vec3;
using Points = grivvy::town_map::Points;

namespace {

const Points SQUARE{{0, 0}, {10, 0}, {10, 10}, {0, 10}};  // positive area
// Concave at (5, 5) and running the same way round as SQUARE. Its area is 20 * 5 + 5 * 15 = 175,
// which the roof tests rely on.
const Points L_SHAPE{{0, 0}, {20, 0}, {20, 5}, {5, 5}, {5, 20}, {0, 20}};

struct Tri {
    vec3 a, b, c, n;
    engine::Color color;
};

// Looks up three corners per index triple. Normal and colour come from the first corner alone, so
// a triangle is taken to be flat and of one colour. Writing the bound as i + 2 < size() keeps an
// empty list from wrapping around, as size() - 2 would.
std::vector<Tri> triangles(const engine::MeshArrays& m) {
    std::vector<Tri> out;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        uint32_t a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
        out.push_back({m.positions[a], m.positions[b], m.positions[c], m.normals[a], m.colors[a]});
    }
    return out;
}

/// Seen from the side the normal points to, the corners run clockwise.
void expect_clockwise_from_normal(const engine::MeshArrays& m) {
    // The sizes must match first, because triangles() uses position indices to read normals and
    // colours. A failed ASSERT leaves this helper, not the test that called it.
    ASSERT_EQ(m.normals.size(), m.positions.size());
    ASSERT_EQ(m.colors.size(), m.positions.size());
    for (const Tri& t : triangles(m)) {
        // For corners (0,0,0), (1,0,0), (0,0,1) the cross product is (0,-1,0); against an upward
        // normal the dot is -1, which passes. The strict comparison also fails triangles of zero
        // area and NaN normals.
        EXPECT_LT(glm::dot(glm::cross(t.b - t.a, t.c - t.a), t.n), 0.0f);
        EXPECT_NEAR(glm::length(t.n), 1.0f, 1e-5f);
    }
}

float area_facing_up(const engine::MeshArrays& m) {
    float sum = 0.0f;
    // Half the cross product's length is a triangle's area whichever way it turns. Wall normals
    // are horizontal, so for a building this sums the roof, and overlapping roof triangles would
    // count twice.
    for (const Tri& t : triangles(m))
        if (t.n.y > 0.5f) sum += 0.5f * glm::length(glm::cross(t.b - t.a, t.c - t.a));
    return sum;
}

/// The wall triangles as sorted corner lists, for comparing two builds.
std::vector<std::array<float, 9>> walls(const engine::MeshArrays& m) {
    std::vector<std::array<float, 9>> out;
    for (const Tri& t : triangles(m)) {
        // Roofs are left out, as two builds may cut the same outline into different triangles.
        // They are compared by total area instead.
        if (t.n.y > 0.5f) continue;
        std::array<vec3, 3> c{t.a, t.b, t.c};
        // Sorting the corners hides which one a triangle starts from and which way it turns, so
        // winding needs its own check. Both builds must still split a wall along the same
        // diagonal, and coordinates are compared exactly.
        std::sort(c.begin(), c.end(),
                  [](vec3 p, vec3 q) { return std::tie(p.x, p.y, p.z) < std::tie(q.x, q.y, q.z); });
        out.push_back({c[0].x, c[0].y, c[0].z, c[1].x, c[1].y, c[1].z, c[2].x, c[2].y, c[2].z});
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(TownGeometry, EveryTriangleFacesAlongItsNormal) {
    engine::MeshArrays m;
    std::vector<vec3> faces;
    // The same outline turned round must still give upward-facing triangles, so the flat polygons
    // and the buildings below are fed both ways round.
    Points reversed(SQUARE.rbegin(), SQUARE.rend());
    geo::_add_flat_poly(m, SQUARE, geo::PARK_Y, geo::PARK_COLOR);
    geo::_add_flat_poly(m, reversed, geo::WATER_Y, geo::WATER_COLOR);
    geo::_add_ribbon(m, {{0, 0}, {10, 3}, {4, 9}}, 5.0f, geo::ROAD_Y, geo::OTHER_ROAD_COLOR);
    geo::_add_building(m, faces, L_SHAPE, 12.0f, 4);
    geo::_add_building(m, faces, Points(L_SHAPE.rbegin(), L_SHAPE.rend()), 12.0f, 4);
    expect_clockwise_from_normal(m);
    // The collision faces are the building triangles corner for corner.
    EXPECT_EQ(faces.size() % 3, 0u);
    ASSERT_GT(faces.size(), 0u);
    // Both buildings append to the same faces list and are added to the mesh last, with one
    // position per triangle corner. Their vertices are therefore the tail of m.positions; any
    // shape added after them would shift this offset.
    const size_t first_building = m.positions.size() - faces.size();
    for (size_t i = 0; i < faces.size(); ++i) EXPECT_EQ(faces[i], m.positions[first_building + i]);
}

TEST(TownGeometry, BuildingWallsFaceOutwardAndSideWallsAreShaded) {
    engine::MeshArrays m;
    std::vector<vec3> faces;
    geo::_add_building(m, faces, SQUARE, 8.0f, 13);
    const engine::Color wall = geo::wall_color(13), roof = geo::roof_color(13);
    // Indices 13 and 1 share their colours, which fits a palette that wraps after 12: 13 - 12 = 1.
    EXPECT_EQ(wall, geo::wall_color(1));
    EXPECT_EQ(roof, geo::roof_color(1));
    int walls_seen = 0;
    for (const Tri& t : triangles(m)) {
        vec3 mid = (t.a + t.b + t.c) / 3.0f;
        if (t.n.y > 0.5f) {
            EXPECT_EQ(t.color, roof);
            EXPECT_FLOAT_EQ(mid.y, 8.0f);
            continue;
        }
        ++walls_seen;
        // Points from the square's vertical centre line to the triangle, with the height cancelled
        // out. On the wall at z = 0 its z part is -5, so an outward normal of (0,0,-1) gives a dot
        // of 5. This works because the square is convex and centred on (5, 5).
        vec3 out = mid - vec3(5.0f, mid.y, 5.0f);
        EXPECT_GT(glm::dot(out, t.n), 0.0f) << "outward";
        // Walls facing along x are darkened by 0.08; those facing along z keep the plain wall
        // colour.
        EXPECT_EQ(t.color, std::fabs(t.n.x) > 0.5f ? wall.darkened(0.08f) : wall);
        for (vec3 p : {t.a, t.b, t.c}) EXPECT_TRUE(p.y == geo::GROUND_Y || p.y == 8.0f);
    }
    // Four edges give two triangles each, and the roof of a four-cornered outline adds 4 - 2 = 2.
    // The total of 10 leaves no room for a floor.
    EXPECT_EQ(walls_seen, 8);
    EXPECT_EQ(m.triangle_count(), 10);
    EXPECT_FLOAT_EQ(area_facing_up(m), 100.0f);
}

TEST(TownGeometry, FootprintEitherWayRoundBuildsTheSameBuilding) {
    engine::MeshArrays ccw, cw;
    std::vector<vec3> faces;
    geo::_add_building(ccw, faces, L_SHAPE, 9.0f, 2);
    geo::_add_building(cw, faces, Points(L_SHAPE.rbegin(), L_SHAPE.rend()), 9.0f, 2);
    EXPECT_EQ(walls(ccw), walls(cw));
    EXPECT_EQ(ccw.triangle_count(), cw.triangle_count());
    EXPECT_NEAR(area_facing_up(ccw), 175.0f, 1e-3f);
    EXPECT_NEAR(area_facing_up(cw), 175.0f, 1e-3f);
}

TEST(TownGeometry, DegenerateFootprintsAddNoBrokenTriangles) {
    engine::MeshArrays m;
    std::vector<vec3> faces;
    geo::_add_building(m, faces, {{0, 0}, {5, 0}}, 9.0f, 0);
    EXPECT_TRUE(m.empty()) << "two points";
    // A repeated corner makes an edge of no length: skipped, with no NaN normal.
    geo::_add_building(m, faces, {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 9.0f, 0);
    // The doubled (10, 0) and the closing (0, 0) leave four real edges, so the count equals the
    // plain square's: 8 wall triangles and 2 for the roof.
    EXPECT_EQ(m.triangle_count(), 10);
    for (vec3 n : m.normals) EXPECT_FALSE(std::isnan(n.x) || std::isnan(n.y) || std::isnan(n.z));
    // A self-crossing outline gets its walls but no roof.
    engine::MeshArrays bow;
    // The first and third edges cross at (5, 5), and the two halves turn opposite ways, so the
    // signed area is 0. The four edges still have length and give 4 * 2 = 8 wall triangles.
    geo::_add_building(bow, faces, {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, 9.0f, 0);
    EXPECT_EQ(area_facing_up(bow), 0.0f);
    EXPECT_EQ(bow.triangle_count(), 8);
}

TEST(TownGeometry, RibbonPiecesOverlapAtTheJointsAndTinyPairsAreSkipped) {
    engine::MeshArrays m;
    geo::_add_ribbon(m, {{0, 0}, {0.005f, 0}}, 4.0f, geo::ROAD_Y, geo::OTHER_ROAD_COLOR);
    EXPECT_TRUE(m.empty());
    geo::_add_ribbon(m, {{0, 0}, {10, 0}}, 4.0f, geo::ROAD_Y, geo::OTHER_ROAD_COLOR);
    ASSERT_EQ(m.triangle_count(), 2);
    const engine::AABB box = m.compute_aabb();
    // Each end runs 1.8 past its point, here 0.45 of the 4 m width, which is what lets
    // neighbouring pieces overlap at a bend. Sideways the ribbon reaches half its width, 2. The
    // skipped pair above added nothing to this box.
    EXPECT_NEAR(box.position.x, -1.8f, 1e-5f);
    EXPECT_NEAR(box.end().x, 11.8f, 1e-5f);
    EXPECT_NEAR(box.position.z, -2.0f, 1e-5f);
    EXPECT_NEAR(box.end().z, 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(box.position.y, geo::ROAD_Y);
}

TEST(TownGeometry, CentreDashesEveryNineMetres) {
    engine::MeshArrays m;
    geo::_add_dashes(m, {{0, 0}, {3.9f, 0}});
    EXPECT_TRUE(m.empty()) << "a pair shorter than 4 m";
    // t = 2 and 11 fit a 20 m pair (t + 3 < 20), t = 20 does not.
    geo::_add_dashes(m, {{0, 0}, {20, 0}});
    ASSERT_EQ(m.triangle_count(), 4);
    std::vector<float> starts;
    // A dash is two triangles with unshared corners, so six positions in a row belong to one dash.
    // Sharing corners between the triangles would break this grouping.
    for (size_t i = 0; i < m.positions.size(); i += 6) {
        float lo = 1e9f;
        for (size_t k = i; k < i + 6; ++k) lo = std::min(lo, m.positions[k].x);
        starts.push_back(lo);
        EXPECT_FLOAT_EQ(m.positions[i].y, geo::MARKING_Y + geo::DASH_LIFT);
        EXPECT_EQ(m.colors[i], geo::DASH_COLOR);
    }
    ASSERT_EQ(starts.size(), 2u);
    // The lowest x lies 0.1125 before t = 2 because a dash overruns its start point, as the ribbon
    // ends do.
    EXPECT_NEAR(starts[0], 2.0f - 0.1125f, 1e-4f);
    EXPECT_NEAR(starts[1], 11.0f - 0.1125f, 1e-4f);
}

TEST(TownGeometry, TreesOnePer140SquareMetresAtMost90) {
    struct Case {
        const char* what;
        Points pts;
        int at_least, at_most;
    };
    // The expected count is area / 140, rounded down and capped. 200 * 200 = 40,000 would give 285
    // and is cut to 90; 40 * 35 = 1,400 gives 10; 100 gives none. The sliver covers 3,000 of a box
    // of about 1,003,000, so roughly 0.3% of random points in the box land inside, and its lower
    // bound stays 0.
    const Case cases[] = {
        {"14,000 m2 or more: 90", {{0, 0}, {200, 0}, {200, 200}, {0, 200}}, 90, 90},
        {"1,400 m2: 10", {{0, 0}, {40, 0}, {40, 35}, {0, 35}}, 10, 10},
        {"too small for one", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, 0},
        // A thin diagonal sliver fills few of its bounding box's tries.
        {"thin shape", {{0, 0}, {1000, 1000}, {1000, 1003}, {0, 3}}, 0, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh generator with a fixed seed keeps a case independent of how many numbers the
        // previous one drew.
        engine::os::Random rng(42);
        std::vector<vec3> spots = geo::_scatter_trees(c.pts, rng);
        EXPECT_GE(static_cast<int>(spots.size()), c.at_least);
        EXPECT_LE(static_cast<int>(spots.size()), c.at_most);
        for (vec3 s : spots) {
            EXPECT_EQ(s.y, 0.0f);
            EXPECT_TRUE(engine::geometry2d::is_point_in_polygon({s.x, s.z}, c.pts));
            // The scale is worked out from the spot alone, with no generator passed in. Its range
            // includes 0.8 and excludes 1.3.
            float scale = geo::tree_scale(s);
            EXPECT_GE(scale, 0.8f);
            EXPECT_LT(scale, 1.3f);
        }
    }
    engine::os::Random a(9), b(9);
    EXPECT_EQ(geo::_scatter_trees(SQUARE, a), geo::_scatter_trees(SQUARE, b));
}

TEST(TownGeometry, RoadColoursByClass) {
    EXPECT_EQ(geo::road_color("trunk"), engine::Color::hex("#4a4c55"));
    EXPECT_EQ(geo::road_color("footway"), engine::Color::hex("#c9bfa9"));
    EXPECT_EQ(geo::road_color("motorway"), engine::Color::hex("#5e6067"));
    // parse_chunk() turns a class that is not text into "", so the empty class needs a colour too;
    // it shares motorway's.
    EXPECT_EQ(geo::road_color(""), engine::Color::hex("#5e6067"));
    EXPECT_TRUE(geo::is_tree_kind("garden"));
    EXPECT_FALSE(geo::is_tree_kind("cemetery"));
    EXPECT_FALSE(geo::is_tree_kind(""));
}
