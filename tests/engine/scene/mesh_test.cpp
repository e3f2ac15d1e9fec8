/*
 * Checks generated meshes against counts and bounds worked out by hand, along with their normals,
 * winding and coarser levels of detail. It also covers building a surface from loose triangles,
 * the order in which materials override each other, and the bounds of instanced meshes. The shape
 * tests run one set of checks over a table, so a new shape needs only a new row. Front faces are
 * clockwise throughout, and the face normal helper relies on that.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <glm/gtc/epsilon.hpp>
#include <memory>

#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/multi_mesh.h"
#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/primitives/capsule_mesh.h"
#include "engine/scene/primitives/cylinder_mesh.h"
#include "engine/scene/primitives/plane_mesh.h"
#include "engine/scene/primitives/prism_mesh.h"
#include "engine/scene/primitives/quad_mesh.h"
#include "engine/scene/primitives/sphere_mesh.h"
#include "engine/scene/primitives/torus_mesh.h"
#include "engine/scene/standard_material3d.h"
#include "engine/scene/surface_builder.h"

using namespace engine;

namespace {

bool near(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
    return glm::all(glm::epsilonEqual(a, b, eps));
}

// The normal of a clockwise front face.
glm::vec3 face_normal(const MeshArrays& a, int t) {
    glm::vec3 p0 = a.positions[a.indices[3 * t]], p1 = a.positions[a.indices[3 * t + 1]],
              p2 = a.positions[a.indices[3 * t + 2]];
    return glm::cross(p2 - p0, p1 - p0);
}

struct Shape {
    const char* name;
    // A function rather than a finished mesh, so that each shape is built inside the trace that
    // names it.
    std::function<std::shared_ptr<Mesh>()> make;
    // Round shapes repeat the first column of vertices at the seam, where the texture coordinate
    // differs. A sphere of 20 segments and 9 rings has 21 columns and 9 + 2 rows, 231 vertices.
    // Its 10 bands give 8 * 40 triangles in the middle and 20 at each pole, 360 in all.
    int vertices, triangles;
    glm::vec3 lo, hi;
    // False for the torus because normals on its inner side point towards the centre. In a flat
    // shape the normals are at right angles to the line from the centre, so the check would say
    // nothing.
    bool convex;  // normals point away from the centre
};

}  // namespace

TEST(PrimitiveMesh, CountsBoundsNormalsAndWinding) {
    // Faces that meet at a hard edge do not share vertices: the box has 6 * 4 = 24, the prism 3 *
    // 4 + 2 * 3 = 18. A cylinder of 16 segments has 2 * 17 on the side and 17 + 1 for each cap, 70
    // in all. The cone has no top cap and one side triangle per segment, so 26 + 14 = 40 vertices
    // and 12 + 12 = 24 triangles. The short capsule has no straight part, so its halves share the
    // equator row: 15 rows, not 16.
    const Shape shapes[] = {
        {"box",
         [] { return std::make_shared<BoxMesh>(glm::vec3(1, 2, 3)); },
         24,
         12,
         {-0.5f, -1, -1.5f},
         {0.5f, 1, 1.5f},
         true},
        {"sphere 20x9",
         [] { return std::make_shared<SphereMesh>(0.5f, 1.0f, 20, 9); },
         231,
         360,
         {-0.5f, -0.5f, -0.5f},
         {0.5f, 0.5f, 0.5f},
         true},
        {"squashed sphere",
         [] { return std::make_shared<SphereMesh>(1.0f, 3.0f, 8, 3); },
         45,
         48,
         {-1, -1.5f, -1},
         {1, 1.5f, 1},
         true},
        {"capsule",
         [] { return std::make_shared<CapsuleMesh>(0.5f, 2.0f, 16, 4); },
         204,
         320,
         {-0.5f, -1, -0.5f},
         {0.5f, 1, 0.5f},
         true},
        {"short capsule is two half spheres",
         [] { return std::make_shared<CapsuleMesh>(0.5f, 0.4f, 16, 6); },
         15 * 17,
         416,
         {-0.5f, -0.5f, -0.5f},
         {0.5f, 0.5f, 0.5f},
         true},
        {"cylinder",
         [] { return std::make_shared<CylinderMesh>(0.5f, 0.5f, 2.0f, 16); },
         70,
         64,
         {-0.5f, -1, -0.5f},
         {0.5f, 1, 0.5f},
         true},
        {"cone",
         [] { return std::make_shared<CylinderMesh>(0.0f, 0.13f, 0.3f, 12); },
         40,
         24,
         {-0.13f, -0.15f, -0.13f},
         {0.13f, 0.15f, 0.13f},
         true},
        {"tapered with a ring",
         [] { return std::make_shared<CylinderMesh>(1, 2, 4, 8, 1); },
         47,
         48,
         {-2, -2, -2},
         {2, 2, 2},
         true},
        {"prism",
         [] { return std::make_shared<PrismMesh>(glm::vec3(5.4f, 2.3f, 19.4f)); },
         18,
         8,
         {-2.7f, -1.15f, -9.7f},
         {2.7f, 1.15f, 9.7f},
         true},
        {"lopsided prism",
         [] { return std::make_shared<PrismMesh>(glm::vec3(1), 0.0f); },
         18,
         8,
         {-0.5f, -0.5f, -0.5f},
         {0.5f, 0.5f, 0.5f},
         true},
        {"torus",
         [] { return std::make_shared<TorusMesh>(0.5f, 1.0f, 32, 8); },
         297,
         512,
         {-1, -0.25f, -1},
         {1, 0.25f, 1},
         false},
        {"quad",
         [] { return std::make_shared<QuadMesh>(glm::vec2(2, 1)); },
         4,
         2,
         {-1, -0.5f, 0},
         {1, 0.5f, 0},
         false},
        {"plane",
         [] { return std::make_shared<PlaneMesh>(glm::vec2(3, 4)); },
         4,
         2,
         {-1.5f, 0, -2},
         {1.5f, 0, 2},
         false},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        std::shared_ptr<Mesh> mesh = s.make();
        ASSERT_EQ(mesh->surface_count(), 1);
        const MeshArrays& a = mesh->surface_arrays(0);
        EXPECT_EQ(a.vertex_count(), s.vertices);
        EXPECT_EQ(a.triangle_count(), s.triangles);
        EXPECT_EQ(a.normals.size(), a.positions.size());
        EXPECT_EQ(a.uvs.size(), a.positions.size());
        EXPECT_TRUE(near(mesh->aabb().position, s.lo)) << mesh->aabb().position.x;
        EXPECT_TRUE(near(mesh->aabb().end(), s.hi));
        // Must stop the test on failure, because the loops below use these indices to read the
        // arrays.
        for (uint32_t i : a.indices) ASSERT_LT(i, a.positions.size());
        glm::vec3 center = mesh->aabb().center();
        for (int v = 0; v < a.vertex_count(); ++v) {
            EXPECT_NEAR(glm::length(a.normals[v]), 1.0f, 1e-4f);
            if (s.convex) {
                // The small negative limit leaves room for rounding.
                EXPECT_GT(glm::dot(a.normals[v], a.positions[v] - center), -1e-4f);
            }
        }
        // Front faces run clockwise: the face normal agrees with its corners' normals.
        for (int t = 0; t < a.triangle_count(); ++t) {
            glm::vec3 fn = face_normal(a, t);
            // A triangle without area has no direction, so this comes before the winding check and
            // names the cause.
            ASSERT_GT(glm::length(fn), 1e-9f) << "degenerate triangle " << t;
            // On a curved surface no single corner normal equals the face normal, but their sum
            // must lie on the same side.
            glm::vec3 vn = a.normals[a.indices[3 * t]] + a.normals[a.indices[3 * t + 1]] +
                           a.normals[a.indices[3 * t + 2]];
            ASSERT_GT(glm::dot(fn, vn), 0.0f) << "triangle " << t << " faces inward";
        }
    }
}

TEST(PrimitiveMesh, BadSizesFromDataGiveAnEmptyShapeNotNaN) {
    // The negative radius and the NaN height both become 0, and the segment counts are brought
    // into their allowed range.
    SphereMesh s(-1.0f, NAN, -5, 100000);
    EXPECT_EQ(s.radial_segments(), 3);
    EXPECT_EQ(s.rings(), PrimitiveMesh::MAX_SEGMENTS);
    for (glm::vec3 p : s.surface_arrays(0).positions) EXPECT_EQ(p, glm::vec3(0.0f));
    // The normals keep unit length although the positions are all zero, so they cannot be had by
    // normalising positions.
    for (glm::vec3 n : s.surface_arrays(0).normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
    uint64_t before = s.version();
    s.set_radius(2.0f);
    EXPECT_GT(s.version(), before);  // the renderer sees the change
    EXPECT_NEAR(s.aabb().end().z, 2.0f, 1e-4f);
    // The height is still 0: setting the radius does not bring it back.
    EXPECT_EQ(s.aabb().size.y, 0.0f);
}

// Coarser copies keep the shape (same bounds, same surface) with fewer triangles; the level
// chosen goes coarser only as the shape shrinks on screen, and follows a change of size.
TEST(PrimitiveMesh, LevelsOfDetailKeepTheShapeWithFewerTriangles) {
    struct Round {
        const char* name;
        std::shared_ptr<PrimitiveMesh> mesh;
        float radius;  // every vertex lies this far from the axis or centre, or less
    };
    const Round shapes[] = {
        {"sphere", std::make_shared<SphereMesh>(0.5f, 1.0f, 20, 10), 0.5f},
        {"capsule", std::make_shared<CapsuleMesh>(0.3f, 1.5f, 16, 6), 0.3f},
        {"cylinder", std::make_shared<CylinderMesh>(0.2f, 0.4f, 1.0f, 24), 0.4f},
    };
    for (const Round& r : shapes) {
        SCOPED_TRACE(r.name);
        const PrimitiveMesh& m = *r.mesh;
        // Level 0 is the mesh itself and LOD_LEVELS is one past the last level, so neither has a
        // separate copy.
        EXPECT_EQ(m.lod_mesh(0), nullptr);
        EXPECT_EQ(m.lod_mesh(PrimitiveMesh::LOD_LEVELS), nullptr);
        int previous = m.triangle_count();
        for (int level = 1; level < PrimitiveMesh::LOD_LEVELS; ++level) {
            std::shared_ptr<Mesh> coarse = m.lod_mesh(level);
            ASSERT_NE(coarse, nullptr);
            EXPECT_EQ(coarse, m.lod_mesh(level));  // made once
            EXPECT_LT(coarse->triangle_count(), previous);
            previous = coarse->triangle_count();
            // Fewer segments cut the curve's extremes by up to r (1 - cos 30 degrees).
            const float cut = 0.14f * r.radius;
            EXPECT_TRUE(near(coarse->aabb().position, m.aabb().position, cut));
            EXPECT_TRUE(near(coarse->aabb().end(), m.aabb().end(), cut));
            // The coarse vertices must not stick out beyond the full shape. Only x and z count,
            // since these shapes stand around the y axis.
            for (glm::vec3 p : coarse->surface_arrays(0).positions)
                EXPECT_LE(glm::length(glm::vec2(p.x, p.z)), r.radius + 1e-4f);
        }
        // Big on screen: full detail; then coarser, never finer, as it shrinks.
        EXPECT_EQ(m.lod_for(1000.0f), 0);
        int level = 0;
        // Each turn shrinks the size on screen by a fifth, in steps small enough to catch a level
        // that flips back to a finer one.
        for (float ppu = 1000.0f; ppu > 0.01f; ppu *= 0.8f) {
            EXPECT_GE(m.lod_for(ppu), level) << ppu;
            level = m.lod_for(ppu);
        }
        // The walk must end at the coarsest level, which shows that the last copy is really
        // reached.
        EXPECT_EQ(level, PrimitiveMesh::LOD_LEVELS - 1);
    }
    // A changed size shows in the coarse copies too.
    SphereMesh ball(0.5f, 1.0f, 20, 10);
    // Held across the size change to show that a new copy is made and the old one is not altered:
    // it still ends at 0.5, while the new one ends at half the new height, 2.
    std::shared_ptr<Mesh> before = ball.lod_mesh(1);
    ball.set_radius(2.0f);
    ball.set_height(4.0f);
    EXPECT_NEAR(ball.lod_mesh(1)->aabb().end().y, 2.0f, 1e-3f);
    EXPECT_NEAR(before->aabb().end().y, 0.5f, 1e-3f);
    // Flat shapes and shapes already at the fewest segments have no levels.
    BoxMesh box;
    SphereMesh pebble(0.5f, 1.0f, PrimitiveMesh::LOD_MIN_SEGMENTS, 3);
    // The casts give both entries one type, which the braced list needs.
    for (const PrimitiveMesh* flat :
         {static_cast<const PrimitiveMesh*>(&box), static_cast<const PrimitiveMesh*>(&pebble)}) {
        EXPECT_EQ(flat->lod_for(0.01f), 0);
        EXPECT_EQ(flat->lod_mesh(1), nullptr);
    }
}

TEST(SurfaceBuilder, FlatAndSmoothNormalsAndMerging) {
    // A roof ridge: two triangles sharing the edge from (0,1,0) to (0,1,1), clockwise from above.
    auto build = [](SurfaceBuilder& b) {
        // The colour applies to the corners added after it, so it is set once before both
        // triangles.
        b.set_color(Color(0.2f, 0.8f, 0.2f));
        b.add_triangle({-1, 0, 0}, {0, 1, 0}, {0, 1, 1});
        // The last argument is the side the triangle should face. As listed, the corners face (-1,
        // -1, 0), against the wanted (1, 1, 0), so the builder has to reverse them.
        b.add_triangle_facing({1, 0, 0}, {0, 1, 0}, {0, 1, 1}, {1, 1, 0});  // given the wrong way
    };
    SurfaceBuilder flat;
    build(flat);
    flat.generate_normals(false);
    const MeshArrays& f = flat.arrays();
    // Corners 0 to 2 belong to the left slope and 3 to 5 to the right one, as nothing is merged
    // yet.
    EXPECT_TRUE(near(f.normals[0], glm::normalize(glm::vec3(-1, 1, 0))));
    EXPECT_TRUE(near(f.normals[3], glm::normalize(glm::vec3(1, 1, 0))));
    EXPECT_EQ(f.colors[4], Color(0.2f, 0.8f, 0.2f));
    flat.index();
    EXPECT_EQ(flat.vertex_count(), 6);  // different normals keep the ridge split

    SurfaceBuilder smooth;
    build(smooth);
    // Normals come before indexing because merging compares them: corners with the same place but
    // different normals stay apart.
    smooth.generate_normals(true);
    EXPECT_TRUE(near(smooth.arrays().normals[1], {0, 1, 0}));  // the ridge averages both faces
    smooth.index();
    // Six corners less the two ridge points that both triangles share, whose normals are now
    // equal.
    EXPECT_EQ(smooth.vertex_count(), 4);
    EXPECT_EQ(smooth.triangle_count(), 2);

    ArrayMesh mesh;
    smooth.commit(mesh);
    // The first commit emptied the builder.
    smooth.commit(mesh);  // nothing left: no empty surface
    EXPECT_EQ(mesh.surface_count(), 1);
    EXPECT_TRUE(near(mesh.aabb().position, {-1, 0, 0}));
}

TEST(MeshInstance3D, MaterialPrecedenceAndInstancedBounds) {
    auto own = std::make_shared<StandardMaterial3D>(colors::WHITE);
    auto per_surface = std::make_shared<StandardMaterial3D>(colors::BLACK);
    auto whole = std::make_shared<StandardMaterial3D>(colors::GOLD);
    auto box = std::make_shared<BoxMesh>();
    box->set_material(own);
    MeshInstance3D node;
    node.set_mesh(box);
    // With no override set, the mesh's own material is used. Each step below adds a stronger one:
    // first for a single surface, then for the whole node.
    EXPECT_EQ(node.active_material(0), own);
    node.set_surface_override_material(0, per_surface);
    EXPECT_EQ(node.active_material(0), per_surface);
    node.set_material_override(whole);
    EXPECT_EQ(node.active_material(0), whole);
    // The box has no surface 5; the override for the whole node is returned without regard to the
    // index.
    EXPECT_EQ(node.active_material(5), whole);

    MultiMesh mm(box, 3, true);
    // Instance 1 is never placed and stays at the origin, which is why the bounds below start at
    // -0.5 when only the first two are drawn.
    mm.set_instance_transform(0, Transform3D(glm::vec3(10, 0, 0)));
    mm.set_instance_transform(2, Transform3D(glm::vec3(-10, 0, 0)));
    mm.set_instance_color(7, colors::GOLD);  // out of range: ignored
    mm.set_visible_instance_count(2);
    EXPECT_EQ(mm.drawn_count(), 2);
    EXPECT_TRUE(near(mm.aabb().position, {-0.5f, -0.5f, -0.5f}));  // the third is not drawn
    EXPECT_TRUE(near(mm.aabb().end(), {10.5f, 0.5f, 0.5f}));
    // A count of -1 draws every instance, so the one at x = -10 widens the bounds to -10.5.
    mm.set_visible_instance_count(-1);
    EXPECT_TRUE(near(mm.aabb().position, {-10.5f, -0.5f, -0.5f}));
}
