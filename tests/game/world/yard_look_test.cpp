/*
 * Tests the yard's fences, planting, materials and textures through what the builders return or
 * add to a node. The fence and planting tests start from an empty world and read the instance
 * groups back through groups_of(). They pick a group by its index, so they depend on the order in
 * which the builders add their children.
 */
#include <cmath>

#include "engine/scene/image_texture.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/multi_mesh_instance3d.h"
#include "engine/scene/standard_material3d.h"
#include "game/world/yard_look.h"
#include "world_fixture.h"

using namespace grivvy;
namespace look = grivvy::yard_look;
using engine::Color;

namespace {

// Looks at direct children only, in child order. The pointers are borrowed from the nodes, so the
// world must outlive the list.
std::vector<engine::MultiMesh*> groups_of(const engine::Node& world) {
    std::vector<engine::MultiMesh*> out;
    for (auto& c : world.children())
        if (auto* m = dynamic_cast<engine::MultiMeshInstance3D*>(c.get()))
            out.push_back(m->multimesh().get());
    return out;
}

bool finite(const engine::Transform3D& t) {
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            if (!std::isfinite(t.basis[c][r])) return false;
    return std::isfinite(t.origin.x) && std::isfinite(t.origin.y) && std::isfinite(t.origin.z);
}

}  // namespace

TEST(YardLook, FenceCountsPicketsAndPostsByLength) {
    struct Case {
        float length;
        int pickets, posts;
    };
    // Posts fit floor(length / 2.4) + 1: 33.2 / 2.4 = 13.8 gives 14, and 14 / 2.4 = 5.8 gives 6.
    // Pickets fit a 0.24 m step rounded down: 138.3 gives 138, 58.3 gives 58.
    for (Case c : {Case{33.2f, 138, 14}, Case{14.0f, 58, 6}}) {
        engine::Node3D world;
        glm::vec3 a(-16.6f, 0, -16.5f);
        look::picket_fence(world, a, a + glm::vec3(c.length, 0, 0));
        std::vector<engine::MultiMesh*> g = groups_of(world);
        ASSERT_EQ(g.size(), 4u);  // pickets, tops, posts, caps
        EXPECT_EQ(g[0]->drawn_count(), c.pickets) << c.length;
        EXPECT_EQ(g[1]->drawn_count(), c.pickets) << c.length;
        EXPECT_EQ(g[2]->drawn_count(), c.posts) << c.length;
        EXPECT_EQ(g[3]->drawn_count(), c.posts) << c.length;
        // Posts every 2.4 m from the start: the last one 31.2 m along a 33.2 m fence.
        float last = g[2]->instance_transform(c.posts - 1).origin.x - a.x;
        EXPECT_NEAR(last, 2.4f * (c.posts - 1), 1e-3f);
        EXPECT_NEAR(g[0]->instance_transform(0).origin.x - a.x, 0.12f, 1e-4f);
        // An instance's origin is its middle, so a 1.04 m picket that starts 0.08 m up is centred
        // at 0.60 m.
        EXPECT_NEAR(g[0]->instance_transform(0).origin.y, 0.08f + 1.04f * 0.5f, 1e-4f);
    }
}

TEST(YardLook, FenceOfNoLengthHasOnePostAndNoNaN) {
    engine::Node3D world;
    // Start and end coincide, so a direction found by dividing by the length would be 0 / 0. The
    // post at the start remains.
    look::picket_fence(world, {2, 0, 3}, {2, 0, 3});
    std::vector<engine::MultiMesh*> g = groups_of(world);
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g[0]->drawn_count(), 0);
    EXPECT_EQ(g[2]->drawn_count(), 1);
    for (auto& c : world.children())
        if (auto* n = dynamic_cast<engine::Node3D*>(c.get())) {
            EXPECT_TRUE(finite(n->transform()));
        }
    for (engine::MultiMesh* m : g)
        for (int i = 0; i < m->drawn_count(); ++i) EXPECT_TRUE(finite(m->instance_transform(i)));
}

TEST(YardLook, KeepOutAreasBlockRectanglesAndCircles) {
    look::KeepOut k;
    // A rectangle is x, z, width, depth. Its low edges block and its high edges do not: (0, 0) is
    // inside, x = 1 and z = 2 are outside.
    k.rects = {{0, 0, 1, 2}};
    // The middle value is the radius, the outer two the centre's x and z. The rim is free: (6, 5)
    // is exactly 1 away, while (5.7, 5.7) is about 0.99 away and blocked.
    k.circles = {{5, 1.0f, 5}};
    const std::tuple<float, float, bool> cases[] = {
        {0, 0, true},       {0.99f, 1.99f, true}, {1, 0.5f, false}, {0.5f, 2, false},
        {-0.01f, 1, false}, {5.99f, 5, true},     {6, 5, false},    {5.7f, 5.7f, true},
    };
    for (auto [x, z, blocked] : cases) EXPECT_EQ(k.blocks(x, z), blocked) << x << ", " << z;
}

TEST(YardLook, GrassAndFlowersStayOutOfKeptAreas) {
    engine::Node3D world;
    engine::os::Random gen = look::rng();
    look::KeepOut left_half;
    // Spans x from -20 to -20 + 20 = 0, hence the x >= 0 expected below.
    left_half.rects = {{-20, -20, 20, 40}};
    left_half.circles = {{8, 3.0f, 8}};
    look::grass_clumps(world, 200, gen, left_half);
    look::flowers(world, gen, {0, 0, 0}, {15, 15}, 50, {Color::hex("#ffe066")}, left_half);
    std::vector<engine::MultiMesh*> g = groups_of(world);
    ASSERT_EQ(g.size(), 3u);  // clumps, stems, heads
    // The full count is reached although part of the ground is blocked, so a blocked try must be
    // repeated, not dropped.
    EXPECT_EQ(g[0]->drawn_count(), 200);
    EXPECT_EQ(g[1]->drawn_count(), 50);
    for (engine::MultiMesh* m : g)
        for (int i = 0; i < m->drawn_count(); ++i) {
            glm::vec3 p = m->instance_transform(i).origin;
            EXPECT_GE(p.x, 0.0f);
            EXPECT_GE(std::hypot(p.x - 8, p.z - 8), 3.0f);
        }
    for (int i = 0; i < g[2]->drawn_count(); ++i)
        EXPECT_EQ(g[2]->instance_color(i), Color::hex("#ffe066"));

    // Everything blocked: the tries run out and nothing is shown.
    engine::Node3D blocked_world;
    look::KeepOut all;
    all.rects = {{-20, -20, 40, 40}};
    look::grass_clumps(blocked_world, 100, gen, all);
    look::flowers(blocked_world, gen, {0, 0, 0}, {15, 15}, 10, {}, all);
    for (engine::MultiMesh* m : groups_of(blocked_world)) {
        EXPECT_EQ(m->drawn_count(), 0);
        EXPECT_GE(m->instance_count(), 1);
    }
}

TEST(YardLook, MaterialsAndTexturesAreMadeOncePerKey) {
    auto a = look::wood(Color::hex("#123456"), {0.3f, 2.0f, 0.3f});
    auto b = look::wood(Color::hex("#123456"), {0.3f, 2.0f, 0.3f});
    // The scale is part of the material's key but not of the texture's, so c is a new material
    // around the same texture.
    auto c = look::wood(Color::hex("#123456"), {1.0f, 1.0f, 1.0f});
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a->albedo_texture, c->albedo_texture);
    EXPECT_TRUE(a->triplanar && a->world_triplanar);
    EXPECT_EQ(a->uv_scale, glm::vec3(0.3f, 2.0f, 0.3f));
    EXPECT_EQ(look::plain(Color::hex("#abcdef")), look::plain(Color::hex("#abcdef")));
    EXPECT_NE(look::plain(Color::hex("#abcdef")), look::plain(Color::hex("#abcdef"), 0.3f));

    auto first = look::noise_tex("yl_test", 1, 0.1f, 0.0f, 1.0f);
    // The name alone decides: the numbers all differ here and the first texture still comes back.
    // A different texture needs its own name, as yl_narrow has below.
    auto again = look::noise_tex("yl_test", 99, 0.5f, 0.9f, 0.95f, engine::Noise::Type::Cellular);
    EXPECT_EQ(first, again);
    EXPECT_EQ(first->width(), 80);
    EXPECT_TRUE(first->mipmaps());
    // Grey values stay in lo..hi.
    auto narrow =
        look::noise_tex("yl_narrow", 2, 0.1f, 0.74f, 1.0f, engine::Noise::Type::SimplexSmooth, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            Color p = narrow->image().get_pixel(x, y);
            EXPECT_GE(p.r, 0.74f - 0.01f);
            EXPECT_EQ(p.r, p.g);
        }
}

TEST(YardLook, SidingAndRoofTexturesDrawTheirShadowLines) {
    const engine::Image& siding = look::siding_tex()->image();
    ASSERT_EQ(siding.width(), 64);
    for (int x : {0, 17, 40}) {
        // Row 16 is darkest, 17 lighter and 20 lighter still, so the shadow must fade over more
        // than one row.
        EXPECT_LT(siding.get_pixel(x, 16).r, siding.get_pixel(x, 17).r);
        EXPECT_LT(siding.get_pixel(x, 17).r, siding.get_pixel(x, 20).r);
    }
    const engine::Image& roof = look::roof_tex()->image();
    ASSERT_EQ(roof.width(), 64);
    // The course shadow under each row, and the tile gaps shifted by 8 px on odd rows.
    EXPECT_LT(roof.get_pixel(5, 0).r, 0.56f);
    // Row 5 has a gap at x = 16. Row 21, one course on, has it at x = 8 instead.
    EXPECT_LT(roof.get_pixel(16, 5).r, roof.get_pixel(20, 5).r);
    EXPECT_LT(roof.get_pixel(8, 21).r, roof.get_pixel(16, 21).r);
}
