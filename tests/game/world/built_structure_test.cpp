/*
 * Checks how a blueprint record becomes a list of coloured boxes, and how those boxes become
 * bodies in a scene. The first two tests need no tree: they make records with a small helper, ask
 * for the boxes and compare size, place, turn and colour. The fixture tests start a plain root,
 * build under a site node and read back the children that appear. The order of the boxes is part
 * of what is pinned down, since boxes are picked by index. Vectors and colours are compared with a
 * tolerance because they come out of float arithmetic.
 */
#include "game/world/built_structure.h"

#include <cmath>

#include "engine/physics/bodies.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/standard_material3d.h"
#include "game/core/collision_layers.h"
#include "game/world/ghost_blueprint.h"
#include "world_fixture.h"

using namespace grivvy;
namespace bs = grivvy::built_structure;
using engine::Color;
using glm::vec3;

namespace {

// `colors` goes into the record unchecked, so a test can pass a string where an object belongs.
// Left out, it is an empty object and the fallback colours apply.
Json bp(const char* visual, vec3 s, Json colors = Json::object()) {
    return Json{
        {"id", "t"}, {"visual", visual}, {"footprint", {s.x, s.y, s.z}}, {"colors", colors}};
}

// Compares one axis at a time, so a failure names the axis that is off.
void expect_vec(vec3 a, vec3 b, const std::string& what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-5f) << what << " axis " << i;
}

// Alpha is left out, so colours that differ only in opacity count as equal. The tolerance is below
// one step of an 8-bit channel (1/255, about 0.0039), so neighbouring hex values still differ.
bool same_color(Color a, Color b) {
    return std::abs(a.r - b.r) < 1e-3f && std::abs(a.g - b.g) < 1e-3f &&
           std::abs(a.b - b.b) < 1e-3f;
}

}  // namespace

TEST(BuiltStructure, BoxesPerVisual) {
    // visual -> the number of boxes and one box checked in full (index, size, centre, turn).
    struct Case {
        const char* visual;
        size_t count;
        size_t index;
        vec3 size, pos, rot;
    };
    // Three different lengths, so that a swapped axis shows up in the results.
    const vec3 s{2.0f, 1.2f, 1.6f};
    // The ramp slab is the hypotenuse over depth and height: sqrt(2.56 + 1.44) = 2.0 m.
    const float len = std::sqrt(1.6f * 1.6f + 1.2f * 1.2f);
    // Heights count from the ground, so a box filling the footprint is centred at 1.2 / 2 = 0.6.
    // The lintel is 0.36 high and centred at 1.02, which puts its top at 1.2, level with the
    // footprint; its z of -0.8 is half the depth of 1.6.
    const Case cases[] = {
        // house: the lintel over the door gap; the right roof slab.
        {"house", 8, 5, {0.9f, 0.36f, 0.08f}, {0, 1.02f, -0.8f}, {0, 0, 0}},
        {"house", 8, 7, {1.24f, 0.08f, 1.8f}, {0.5f, 1.64f, 0}, {0, 0, -0.62f}},
        {"ring", 4, 2, {0.08f, 1.2f, 1.6f}, {1.0f, 0.6f, 0}, {0, 0, 0}},
        {"ramp", 2, 0, {2.0f, 0.12f, len}, {0, 0.54f, 0}, {-std::atan2(1.2f, 1.6f), 0, 0}},
        {"ramp", 2, 1, {2.0f, 1.2f, 0.12f}, {0, 0.6f, 0.74f}, {0, 0, 0}},
        {"tunnel", 3, 2, {2.0f, 0.1f, 1.6f}, {0, 1.15f, 0}, {0, 0, 0}},
        {"cushion", 5, 4, {1.1f, 0.6f, 0.88f}, {0, 0.9f, 0}, {0, 0.4f, 0}},
        {"roof", 7, 6, {2.0f, 0.3f, 0.04f}, {0, 1.02f, 0.8f}, {0.2f, 0, 0}},
        {"rug", 2, 1, {1.4f, 0.24f, 0.96f}, {0, 1.205f, 0}, {0, 0, 0}},
        {"wall", 1, 0, s, {0, 0.6f, 0}, {0, 0, 0}},
        {"floor", 1, 0, s, {0, 0.6f, 0}, {0, 0, 0}},
        {"tower", 1, 0, s, {0, 0.6f, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<bs::Box> boxes = bs::boxes(bp(c.visual, s));
        // Has to stop the test: with too few boxes the index below would read past the end.
        ASSERT_EQ(boxes.size(), c.count) << c.visual;
        const bs::Box& b = boxes[c.index];
        std::string what = std::string(c.visual) + " #" + std::to_string(c.index);
        expect_vec(b.size, c.size, what + " size");
        expect_vec(b.pos, c.pos, what + " pos");
        expect_vec(b.rot, c.rot, what + " rot");
    }

    // The house's front (-z) leaves a door gap 0.9 m wide between its two front walls.
    std::vector<bs::Box> house = bs::boxes(bp("house", s));
    // The inner edge of a front wall is its centre plus or minus half its width. The gap between
    // the two edges equals the lintel's width of 0.9 in the table above.
    float left_inner = house[3].pos.x + house[3].size.x / 2;
    float right_inner = house[4].pos.x - house[4].size.x / 2;
    EXPECT_NEAR(right_inner - left_inner, 0.9f, 1e-5f);
    EXPECT_NEAR(house[3].pos.z, -0.8f, 1e-6f);
    // The ramp's slab rises toward +z.
    const bs::Box slab = bs::boxes(bp("ramp", s))[0];
    // Turning the slab's own +z axis by its pitch of about -36.9 degrees gives a y of 0.6. With
    // the sign reversed it would be -0.6, and the ramp would fall toward +z.
    glm::mat3 turn = engine::basis::from_euler(slab.rot);
    EXPECT_GT((turn * vec3(0, 0, 1)).y, 0.5f);
    // Without a footprint: the default one.
    std::vector<bs::Box> plain = bs::boxes(Json{{"id", "x"}});
    // The record has no visual either, and still yields one box.
    ASSERT_EQ(plain.size(), 1u);
    expect_vec(plain[0].size, bs::DEFAULT_FOOTPRINT, "default");
}

TEST(BuiltStructure, ColoursFromTheRecordWithFallbacks) {
    const vec3 s{1, 1, 1};
    // hex, name, junk, a number and no colors record at all.
    EXPECT_TRUE(same_color(bs::boxes(bp("wall", s, {{"main", "#112233"}}))[0].color,
                           Color::hex("#112233")));
    // The colour name is found despite its capitals and the space.
    EXPECT_TRUE(same_color(bs::boxes(bp("wall", s, {{"main", "Hot Pink"}}))[0].color,
                           Color::hex("#ff69b4")));
    for (Json colors :
         {Json{{"main", "not a colour"}}, Json{{"main", "#12"}}, Json{{"main", 7}}, Json("oops")})
        EXPECT_TRUE(same_color(bs::boxes(bp("wall", s, colors))[0].color, Color::hex("#b8a58a")))
            << colors.dump();
    // Derived shades: the ramp's back wall is the slab darkened, the tunnel's top lightened,
    // the cushion's top halfway between its two colours, the roof's valances darker cloth.
    Color slab = Color::hex("#c49a5a");
    EXPECT_TRUE(same_color(bs::boxes(bp("ramp", s))[1].color, slab.darkened(0.15f)));
    EXPECT_TRUE(
        same_color(bs::boxes(bp("tunnel", s))[2].color, Color::hex("#d2ae78").lightened(0.1f)));
    std::vector<bs::Box> cushion =
        bs::boxes(bp("cushion", s, {{"main", "#000000"}, {"accent", "#ffffff"}}));
    EXPECT_TRUE(same_color(cushion[0].color, Color::hex("#000000")));
    EXPECT_TRUE(same_color(cushion[2].color, Color::hex("#ffffff")));
    // Black and white as the two ends make the mix easy to read: halfway is 0.5 on each channel.
    EXPECT_TRUE(same_color(cushion[4].color, Color(0.5f, 0.5f, 0.5f)));
    // Only the posts get a colour here. The cloth checked below keeps its fallback, so one given
    // key does not disturb the others.
    std::vector<bs::Box> roof = bs::boxes(bp("roof", s, {{"post", "#ff0000"}}));
    EXPECT_TRUE(same_color(roof[0].color, Color::hex("#ff0000")));
    EXPECT_TRUE(same_color(roof[6].color, Color::hex("#9b7fd4").darkened(0.1f)));
}

// Adds nothing to WorldFixture; unlike the tests above, these need a running tree.
struct StructureBuild : WorldFixture {};

TEST_F(StructureBuild, SolidBoxesOnTheStaticLayerAndASignReadingFromTheFront) {
    engine::Node3D* root = start_plain();
    auto* site = root->make_child<engine::Node3D>("Site");
    Json house = bp("house", {2.0f, 1.2f, 1.6f}, {{"main", "#a0703f"}});
    house["sign"] = "MY HOUSE";
    bs::build(*site, house, root);
    std::vector<engine::StaticBody3D*> bodies;
    engine::Label3D* sign = nullptr;
    // Sorts the children by type, so the test does not depend on where the sign stands among the
    // boxes.
    for (auto& c : site->children()) {
        if (auto* b = dynamic_cast<engine::StaticBody3D*>(c.get())) bodies.push_back(b);
        if (auto* l = dynamic_cast<engine::Label3D*>(c.get())) sign = l;
    }
    ASSERT_EQ(bodies.size(), 8u);
    for (engine::StaticBody3D* b : bodies) {
        EXPECT_EQ(b->collision_layer(), layers::WORLD);
        EXPECT_EQ(b->collision_mask(), layers::WORLD);
        // The collision shape comes first and the mesh second. Swapped, both casts would give null
        // and the test would stop.
        auto* shape = dynamic_cast<engine::CollisionShape3D*>(b->child(0));
        auto* mesh = dynamic_cast<engine::MeshInstance3D*>(b->child(1));
        ASSERT_TRUE(shape && mesh);
        auto* mat = dynamic_cast<engine::StandardMaterial3D*>(mesh->material_override().get());
        ASSERT_NE(mat, nullptr);
        EXPECT_FALSE(mat->unshaded);
    }
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->text(), "MY HOUSE");
    EXPECT_FALSE(sign->billboard());
    // The sign hangs at the lintel's centre height. The lintel's outer face is at -0.8 - 0.04 =
    // -0.84, so at -0.86 the text stands 0.02 m in front of it and is not buried in the wood.
    expect_vec(sign->position(), {0, 1.02f, -0.86f}, "sign");
    // A label reads from its +z side; turned half a turn that side faces the door (-z).
    glm::vec3 reads_toward = sign->global_transform().basis * vec3(0, 0, 1);
    EXPECT_LT(reads_toward.z, -0.99f);

    // Solid: a ray down through the roof ridge stops on it.
    tree->step();
    auto& physics = tree->server<engine::PhysicsWorld>();
    engine::QueryParams only_world;
    only_world.collision_mask = layers::WORLD;
    // At x = 0.5 the ray comes down through the middle of the right roof slab, near y = 1.69. The
    // walls end at 1.2, so a hit above that is the roof.
    auto hit = physics.intersect_ray({0.5f, 5.0f, 0.0f}, {0.5f, -1.0f, 0.0f}, only_world);
    ASSERT_TRUE(hit.has_value());
    EXPECT_GT(hit->position.y, 1.2f);
}

TEST_F(StructureBuild, ARingWithoutAKnownFillItemPoursNothing) {
    base("items.json", R"({"items": [{"id": "ball", "shape": "sphere", "size": [0.15]}]})");
    engine::Node3D* root = start_plain();
    for (const char* fill : {"", "no_such_item"}) {
        auto* site = root->make_child<engine::Node3D>("Site");
        Json ring = bp("ring", {1.4f, 0.8f, 1.4f});
        ring["fill_item"] = fill;
        // Counted after the site has been added, so the site itself does not show up as a
        // difference.
        int before = root->child_count();
        bs::build(*site, ring, root);
        EXPECT_EQ(root->child_count(), before) << fill;
        // The four walls still stand: an unknown fill item costs only the fill.
        EXPECT_EQ(site->child_count(), 4) << fill;
    }
    auto* site = root->make_child<engine::Node3D>("Site");
    Json ring = bp("ring", {1.4f, 0.8f, 1.4f});
    ring["fill_item"] = "ball";  // fill_count defaults to 14
    int before = root->child_count();
    bs::build(*site, ring, root);
    // Poured items become children of the node passed as the last argument, not of the site.
    EXPECT_EQ(root->child_count(), before + bs::DEFAULT_FILL_COUNT);
}
