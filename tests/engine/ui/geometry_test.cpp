#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/geometry.h"

using namespace engine;
using glm::vec2;

namespace {

float area_of(const std::vector<vec2>& poly) { return std::abs(geometry2d::signed_area(poly)); }

float triangles_area(const std::vector<vec2>& poly, const std::vector<int>& tris) {
    float sum = 0.0f;
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        std::vector<vec2> t{poly[tris[i]], poly[tris[i + 1]], poly[tris[i + 2]]};
        sum += area_of(t);
    }
    return sum;
}

float total_area(const std::vector<std::vector<vec2>>& polys) {
    float sum = 0.0f;
    for (auto& p : polys) sum += area_of(p);
    return sum;
}

// A heart outline like the bond widget's: concave at the top notch.
std::vector<vec2> heart() {
    std::vector<vec2> pts;
    for (int i = 0; i < 40; ++i) {
        float t = math::TAU * i / 40.0f;
        float x = 16.0f * std::pow(std::sin(t), 3.0f);
        float y =
            13.0f * std::cos(t) - 5.0f * std::cos(2 * t) - 2.0f * std::cos(3 * t) - std::cos(4 * t);
        pts.push_back({22.0f + x * 44.0f / 36.0f, 18.0f - y * 40.0f / 34.0f});
    }
    return pts;
}

}  // namespace

TEST(Geometry, TriangulatesConcaveShapesInEitherWinding) {
    // An L, a star and the heart: the triangles cover exactly the shape's area.
    std::vector<vec2> ell{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}};
    std::vector<vec2> star;
    for (int i = 0; i < 10; ++i) {
        float a = -math::PI / 2 + i * math::PI / 5;
        float r = i % 2 ? 0.26f : 0.6f;
        star.push_back({std::cos(a) * r, std::sin(a) * r});
    }
    for (auto poly : {ell, star, heart()}) {
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<int> tris = geometry2d::triangulate_polygon(poly);
            ASSERT_FALSE(tris.empty());
            EXPECT_EQ(tris.size(), 3 * (poly.size() - 2));
            EXPECT_NEAR(triangles_area(poly, tris), area_of(poly), 1e-3f * area_of(poly));
            std::reverse(poly.begin(), poly.end());
        }
    }
    // Every triangle of the L lies inside it (its centroid is in the shape).
    std::vector<int> tris = geometry2d::triangulate_polygon(ell);
    for (size_t i = 0; i < tris.size(); i += 3) {
        vec2 c = (ell[tris[i]] + ell[tris[i + 1]] + ell[tris[i + 2]]) / 3.0f;
        EXPECT_TRUE(geometry2d::is_point_in_polygon(c, ell));
    }
}

TEST(Geometry, RejectsWhatCannotBeTriangulated) {
    std::vector<vec2> bow_tie{{0, 0}, {2, 2}, {2, 0}, {0, 2}};
    std::vector<vec2> two_points{{0, 0}, {1, 1}};
    std::vector<vec2> flat{{0, 0}, {1, 0}, {2, 0}};
    // A figure eight that touches itself at one corner.
    std::vector<vec2> touching{{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1}};
    for (const auto& poly : {bow_tie, two_points, flat, touching}) {
        EXPECT_TRUE(geometry2d::triangulate_polygon(poly).empty());
        EXPECT_FALSE(geometry2d::can_triangulate(poly));
    }
    // Repeated points and a closing point equal to the first are fine.
    std::vector<vec2> square{{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    std::vector<int> tris = geometry2d::triangulate_polygon(square);
    EXPECT_EQ(tris.size(), 6u);
    EXPECT_NEAR(triangles_area(square, tris), 1.0f, 1e-5f);
}

TEST(Geometry, IntersectsAndClipsPolygons) {
    std::vector<vec2> a{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    std::vector<vec2> b{{1, 1}, {3, 1}, {3, 3}, {1, 3}};
    auto both = geometry2d::intersect_polygons(a, b);
    ASSERT_EQ(both.size(), 1u);
    EXPECT_NEAR(area_of(both[0]), 1.0f, 1e-4f);
    auto rest = geometry2d::clip_polygons(a, b);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_NEAR(area_of(rest[0]), 3.0f, 1e-4f);
    EXPECT_TRUE(geometry2d::can_triangulate(rest[0]));

    // Edges lying on each other (the same square shifted along one side) still work.
    std::vector<vec2> shifted{{1, 0}, {3, 0}, {3, 2}, {1, 2}};
    auto half = geometry2d::intersect_polygons(a, shifted);
    ASSERT_EQ(half.size(), 1u);
    EXPECT_NEAR(area_of(half[0]), 2.0f, 1e-3f);

    // Far apart: nothing in common, all of a left.
    std::vector<vec2> far{{10, 10}, {11, 10}, {11, 11}};
    EXPECT_TRUE(geometry2d::intersect_polygons(a, far).empty());
    auto kept = geometry2d::clip_polygons(a, far);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NEAR(area_of(kept[0]), 4.0f, 1e-5f);

    // A hole: the outline and the inner part reversed.
    std::vector<vec2> inner{{0.5f, 0.5f}, {1.5f, 0.5f}, {1.5f, 1.5f}, {0.5f, 1.5f}};
    auto holed = geometry2d::clip_polygons(a, inner);
    ASSERT_EQ(holed.size(), 2u);
    EXPECT_LT(geometry2d::signed_area(holed[0]) * geometry2d::signed_area(holed[1]), 0.0f);
    EXPECT_TRUE(geometry2d::clip_polygons(inner, a).empty());
}

TEST(Geometry, FillsAConcaveShapeBelowALevel) {
    // The liquid in the heart: the part of the outline below 60 % of its height.
    std::vector<vec2> shape = heart();
    float level = 40.0f * (1.0f - 0.6f);
    std::vector<vec2> below{{-10, level}, {60, level}, {60, 60}, {-10, 60}};
    auto parts = geometry2d::intersect_polygons(shape, below);
    ASSERT_FALSE(parts.empty());
    for (auto& p : parts) {
        EXPECT_TRUE(geometry2d::can_triangulate(p));
        for (vec2 q : p) EXPECT_GE(q.y, level - 1e-3f);
    }
    auto above = geometry2d::clip_polygons(shape, below);
    EXPECT_NEAR(total_area(parts) + total_area(above), area_of(shape), 1e-2f * area_of(shape));
    // The notch at the top splits the part above the level in two lobes.
    std::vector<vec2> top{{-10, -20}, {60, -20}, {60, 8.0f}, {-10, 8.0f}};
    EXPECT_EQ(geometry2d::intersect_polygons(shape, top).size(), 2u);
}

TEST(Geometry, TransformsComposeAndInvert) {
    Transform2D t = Transform2D::from({10, 5}, math::PI / 2, {2, -1});
    vec2 p(3, 4);
    vec2 q = t.xform(p);
    // Scale (6, -4), turn a quarter clockwise on screen (x to y), move.
    EXPECT_NEAR(q.x, 10 + 4, 1e-4f);
    EXPECT_NEAR(q.y, 5 + 6, 1e-4f);
    vec2 back = t.affine_inverse().xform(q);
    EXPECT_NEAR(back.x, 3, 1e-4f);
    EXPECT_NEAR(back.y, 4, 1e-4f);
    Transform2D u = Transform2D::translation({1, 1}) * t;
    EXPECT_NEAR(u.xform(p).x, q.x + 1, 1e-4f);
    Rect2 box = Transform2D::rotation(math::PI / 4).xform_rect(Rect2(0, 0, 2, 2));
    EXPECT_NEAR(box.size.x, 2 * std::sqrt(2.0f), 1e-4f);
}
