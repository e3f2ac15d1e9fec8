/*
 * Checks the short-lived effects (particle bursts, rings and floating text) and the sphere overlap
 * query. The effect tests spawn onto the fixture's plain root, find the new nodes by name prefix
 * and type, then step the tree to watch them change and free themselves. The burst count and the
 * caches are read through static functions of Fx and not through a node, so a test may meet
 * entries left by an earlier one. The cache checks therefore compare with a count read just
 * before, or bring colours of their own.
 */
#include "game/world/fx.h"
#include "engine/physics/physics.h"
#include "engine/scene/cpu_particles3d.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "world_fixture.h"

using namespace grivvy;
using engine::Color;

namespace {

struct FxTest : WorldFixture {
    engine::Node3D* root = nullptr;
    void SetUp() override {
        WorldFixture::SetUp();
        root = start_plain();
    }
    // Matches by prefix, so a name with something after "Burst" is found too, and a node of
    // another type is dropped. The pointers are borrowed from the tree and dangle once a node is
    // freed, so the tests ask again after a lifetime has run out.
    template <class T>
    std::vector<T*> children_named(const std::string& name) {
        std::vector<T*> out;
        for (auto& c : root->children())
            if (c->name().starts_with(name))
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Alpha is ignored; only red, green and blue decide.
    static bool near(Color a, Color b) {
        return std::abs(a.r - b.r) < 1e-3f && std::abs(a.g - b.g) < 1e-3f &&
               std::abs(a.b - b.b) < 1e-3f;
    }
    /// A colour not used by any other test here.
    static Color fresh(int i) {
        // Green counts 0 to 199 and blue takes the carry: 199 gives (0.995, 0), 200 gives (0,
        // 0.005). Indices below 40,000 thus give different colours.
        return {0.5f, float(i % 200) / 200.0f, float(i / 200) / 200.0f, 0.7f};
    }
};

}  // namespace

TEST_F(FxTest, BurstsStopAtFortyAliveAndFreeThemselvesWhenDone) {
    // The count is shared, so a burst left over from elsewhere would use up part of the cap and
    // spoil the numbers below.
    ASSERT_EQ(Fx::live_bursts(), 0);
    for (int i = 0; i < 45; ++i) Fx::burst(*root, {0, 1, 0}, {engine::colors::WHITE});
    EXPECT_EQ(Fx::live_bursts(), Fx::MAX_LIVE_BURSTS);
    std::vector<engine::CpuParticles3D*> bursts = children_named<engine::CpuParticles3D>("Burst");
    // Counts the nodes as well as the counter: the five calls past the cap added nothing to the
    // scene.
    ASSERT_EQ(bursts.size(), 40u);
    EXPECT_FALSE(bursts[0]->cast_shadow());
    EXPECT_TRUE(bursts[0]->config().one_shot);
    // Frees one early. Its place comes back once the step has removed the node, and the next burst
    // may take it.
    bursts[0]->queue_free();
    tree->step();
    EXPECT_EQ(Fx::live_bursts(), 39);
    Fx::burst(*root, {0, 1, 0}, {engine::colors::WHITE});
    EXPECT_EQ(Fx::live_bursts(), 40);
    run_for(1.6);  // lifetime 1.2 s
    EXPECT_EQ(Fx::live_bursts(), 0);
    EXPECT_TRUE(children_named<engine::CpuParticles3D>("Burst").empty());
    // Freed with their scene, they are no longer counted either.
    Fx::burst(*root, {0, 1, 0}, {engine::colors::WHITE});
    EXPECT_EQ(Fx::live_bursts(), 1);
    // Replacing the scene destroys `root` along with the burst, so `root` must not be used from
    // here on.
    tree->change_scene_to(std::make_unique<engine::Node3D>());
    tree->step();
    EXPECT_EQ(Fx::live_bursts(), 0);
}

TEST_F(FxTest, BurstParticlesEachKeepOneOfTheListedColours) {
    const Color red = Color::hex("#ff0000"), green = Color::hex("#00ff00"),
                blue = Color::hex("#0000ff");
    Fx::burst(*root, {0, 1, 0}, {green}, 20);
    Fx::burst(*root, {0, 1, 0}, {red, green, blue}, 30, 5.0f, 0.05f);
    tree->step(5);  // explosive: every particle is out within a few frames
    auto bursts = children_named<engine::CpuParticles3D>("Burst");
    ASSERT_EQ(bursts.size(), 2u);
    EXPECT_EQ(bursts[1]->config().amount, 30);
    for (const auto& p : bursts[0]->particles())
        if (p.alive) {
            EXPECT_TRUE(near(p.color, green));
        }
    std::vector<Color> first;
    int seen[3] = {0, 0, 0};
    for (const auto& p : bursts[1]->particles()) {
        ASSERT_TRUE(p.alive);
        first.push_back(p.color);
        // A match adds 1. The three colours lie far apart, so a particle can match only one of
        // them, and a blend would match none. A sum of 30 over 30 particles therefore means that
        // each has a listed colour.
        for (int k = 0; k < 3; ++k) seen[k] += near(p.color, std::array{red, green, blue}[k]);
    }
    EXPECT_EQ(seen[0] + seen[1] + seen[2], 30);
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
    // Compares slot by slot after ten more frames: a particle keeps the colour it started with and
    // does not run through the list as it ages.
    tree->step(10);
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(bursts[1]->particles()[i].color, first[i]) << i;
    // Same list, same prepared colour table; sizes share a cube mesh.
    int tables = Fx::color_table_count(), meshes = Fx::burst_mesh_count();
    // 0.0504 instead of 0.05: sizes this close must end up on the same mesh.
    Fx::burst(*root, {0, 1, 0}, {red, green, blue}, 30, 5.0f, 0.0504f);
    EXPECT_EQ(Fx::color_table_count(), tables);
    EXPECT_EQ(Fx::burst_mesh_count(), meshes);
}

TEST_F(FxTest, RingsShareMaterialsByColourAndTheTableEmptiesWhenFull) {
    // Same colour but different radius. Mesh and material are shared all the same, so the radius
    // has to come from the node's scale.
    Fx::ring(*root, {0, 0, 0}, 2.0f, fresh(1));
    Fx::ring(*root, {1, 0, 0}, 3.0f, fresh(1));
    auto rings = children_named<engine::MeshInstance3D>("Ring");
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0]->material_override(), rings[1]->material_override());
    EXPECT_EQ(rings[0]->mesh(), rings[1]->mesh());
    EXPECT_FALSE(rings[0]->cast_shadow());
    // Fill the table to its cap with new colours, then one more empties it first.
    int i = 2;
    while (Fx::ring_material_count() < Fx::CACHE_CAP) Fx::ring(*root, {}, 1.0f, fresh(i++));
    // The new index matters, here and in the loop above. A colour already in the table adds no
    // entry, so the loop would never reach the cap and this call would not empty it.
    Fx::ring(*root, {}, 1.0f, fresh(i++));
    EXPECT_EQ(Fx::ring_material_count(), 1);
}

TEST_F(FxTest, RingGrowsFadesAndFreesItself) {
    Fx::ring(*root, {1, 0.1f, 2}, 4.0f, Color::hex("#ffd700"), 0.45f);
    auto* ring = children_named<engine::MeshInstance3D>("Ring").at(0);
    // The start is 0.2 whatever the radius.
    EXPECT_EQ(ring->scale(), glm::vec3(0.2f));
    EXPECT_EQ(ring->position(), glm::vec3(1, 0.1f, 2));
    run_for(0.4);
    // Growth is fast at first and slows down. At a steady pace, 0.4 s of 0.45 s would give only
    // 0.2 + 0.89 * 3.8, about 3.6, which is short of the 3.8 asked for here.
    EXPECT_GT(ring->scale().x, 0.95f * 4.0f);
    EXPECT_NEAR(ring->scale().y, 2.0f, 0.05f);  // flattened to half the radius
    EXPECT_GT(ring->transparency(), 0.8f);
    // Now 0.5 s in total, past the ring's 0.45 s. `ring` no longer points at a live node.
    run_for(0.1);
    EXPECT_TRUE(children_named<engine::MeshInstance3D>("Ring").empty());
}

TEST_F(FxTest, FloatingTextRisesFadesAndIsGoneAfterItsTime) {
    Fx::float_text(*root, {0, 1, 0}, "Treasure!", Color::hex("#ffd700"), 30);
    auto* label = children_named<engine::Label3D>("FloatText").at(0);
    EXPECT_TRUE(label->billboard());
    EXPECT_TRUE(label->no_depth_test());
    EXPECT_EQ(label->font_size(), 30);
    EXPECT_EQ(label->outline_size(), 10);
    EXPECT_FLOAT_EQ(label->pixel_size(), 0.006f);
    run_for(0.45);
    EXPECT_FLOAT_EQ(label->modulate().a, 1.0f);  // the fade starts at 0.5 s
    run_for(0.8);                                // 1.25 s
    // The text is already 1.2 m above its start while it is still partly visible.
    EXPECT_NEAR(label->position().y, 2.2f, 1e-4f);
    EXPECT_LT(label->modulate().a, 0.5f);
    EXPECT_GT(label->modulate().a, 0.0f);
    run_for(0.5);  // 1.75 s
    EXPECT_TRUE(children_named<engine::Label3D>("FloatText").empty());
}

TEST_F(FxTest, OverlapSphereListsEachBodyOnceOnTheMaskedLayers) {
    auto body = [&](const char* name, glm::vec3 at, uint32_t layer, int shapes) {
        auto* b = root->make_child<engine::StaticBody3D>(name);
        b->set_collision_layer(layer);
        b->set_position(at);
        for (int i = 0; i < shapes; ++i)
            b->make_child<engine::CollisionShape3D>(std::make_shared<engine::SphereShape3D>(0.2f))
                ->set_position({0.1f * i, 0, 0});
        return b;
    };
    // Two shapes 0.1 m apart, both inside the query sphere. A query that reported shapes instead
    // of bodies would list this one twice.
    auto* twice = body("Twice", {0, 0, 0.5f}, 2, 2);
    auto* pet = body("Pet", {0.3f, 0, 0}, 2, 1);
    auto* far = body("Far", {5, 0, 0}, 2, 1);
    auto* other_layer = body("Character", {-0.3f, 0, 0}, 8, 1);
    tree->step();
    const engine::PhysicsWorld& world = *engine::PhysicsWorld::of(root);
    std::vector<engine::Node*> hits = Fx::overlap_sphere(world, {0, 0, 0}, 1.0f, 2);
    EXPECT_EQ(std::count(hits.begin(), hits.end(), twice), 1);
    EXPECT_EQ(std::count(hits.begin(), hits.end(), pet), 1);
    EXPECT_EQ(std::count(hits.begin(), hits.end(), far), 0);
    EXPECT_EQ(std::count(hits.begin(), hits.end(), other_layer), 0);
    // Layers are bits, so 2 | 8 takes in both. With the pet excluded, "Twice" and "Character"
    // remain.
    hits = Fx::overlap_sphere(world, {0, 0, 0}, 1.0f, 2 | 8, {pet});
    EXPECT_EQ(hits.size(), 2u);
    EXPECT_EQ(std::count(hits.begin(), hits.end(), pet), 0);
    EXPECT_EQ(std::count(hits.begin(), hits.end(), other_layer), 1);
}
