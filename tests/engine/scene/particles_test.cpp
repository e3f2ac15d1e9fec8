/*
 * Runs particle emitters in fixed steps of 1/60 s and checks them at moments worked out from
 * lifetime and emission window. The burst test steps a whole SceneTree, while the others call
 * advance() on an emitter outside any tree, so time moves only when the test says so. Random
 * settings are checked by bounds or by membership in a palette; the motion test removes the
 * randomness and compares positions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/gtc/epsilon.hpp>
#include <map>

#include "engine/core/scene_tree.h"
#include "engine/scene/cpu_particles3d.h"
#include "engine/scene/primitives/box_mesh.h"

using namespace engine;

namespace {
bool near(glm::vec3 a, glm::vec3 b, float eps = 1e-3f) {
    return glm::all(glm::epsilonEqual(a, b, eps));
}
}  // namespace

TEST(CpuParticles3D, OneShotBurstKeepsItsColoursAndExpires) {
    SceneTree tree;
    auto* burst = tree.root()->make_child<CpuParticles3D>();
    burst->set_mesh(std::make_shared<BoxMesh>(glm::vec3(0.08f)));
    ParticleConfig& c = burst->config();
    c.amount = 30;
    c.lifetime = 1.2f;
    c.one_shot = true;
    // With a lifetime of 1.2 s this leaves an emission window of 1.2 * (1 - 0.95) = 0.06 s.
    c.explosiveness = 0.95f;
    c.spread = 70;
    c.initial_velocity_min = 2.5f;
    c.initial_velocity_max = 5.0f;
    c.angular_velocity_min = -360;
    c.angular_velocity_max = 360;
    const std::vector<Color> palette = {colors::GOLD, colors::WHITE, colors::AQUAMARINE};
    c.color_initial_ramp = Gradient::choices(palette);
    int finished = 0;
    burst->finished.connect([&] { ++finished; });

    tree.step(6);  // 0.1 s: the whole burst is out (it emits within 0.06 s)
    ASSERT_EQ(burst->alive_count(), 30);
    std::map<int, Color> first;
    int kinds[3] = {0, 0, 0};
    // Colours are filed by slot index, so the later comparison relies on particles keeping their
    // slots while they live.
    for (size_t i = 0; i < burst->particles().size(); ++i) {
        Color col = burst->particle_color(burst->particles()[i]);
        auto it = std::find(palette.begin(), palette.end(), col);
        ASSERT_NE(it, palette.end());
        ++kinds[it - palette.begin()];
        first[int(i)] = col;
        EXPECT_GT(burst->particle_transform(burst->particles()[i]).origin.y, 0.0f);  // thrown up
    }
    // The product is zero as soon as one count is, so a single check covers the three.
    EXPECT_GT(kinds[0] * kinds[1] * kinds[2], 0);  // all three colours show
    // Now at 36 steps, 0.6 s: half a lifetime, so the particles are alive and must not have
    // changed colour.
    tree.step(30);
    for (size_t i = 0; i < burst->particles().size(); ++i)
        EXPECT_EQ(burst->particle_color(burst->particles()[i]), first[int(i)]);
    EXPECT_TRUE(burst->emitting());

    // The last particle is born by 0.06 s and gone by 1.26 s; 6 + 30 + 42 = 78 steps reach 1.3 s.
    tree.step(42);  // 1.3 s in all: past the last emission plus the lifetime
    EXPECT_EQ(burst->alive_count(), 0);
    EXPECT_FALSE(burst->emitting());
    EXPECT_EQ(finished, 1);
    tree.step(60);
    EXPECT_EQ(finished, 1);  // and it stays finished
}

TEST(CpuParticles3D, ContinuousEmitterHoldsItsAmountAndRunsOutWhenStopped) {
    CpuParticles3D rain;
    ParticleConfig& c = rain.config();
    c.amount = 20;
    c.lifetime = 1.0f;
    c.emission_shape = ParticleConfig::Shape::Box;
    c.emission_box_extents = {18, 0.5f, 18};
    // 150 steps are 2.5 s, over two lifetimes, so slots have been reused by now.
    for (int i = 0; i < 150; ++i) rain.advance(1.0 / 60);
    // One slot may be empty at the moment of looking, between an expiry and the next emission.
    EXPECT_GE(rain.alive_count(), 19);
    for (const auto& p : rain.particles())
        if (p.alive) {
            EXPECT_LE(std::abs(p.position.x), 18.0f);
        }
    rain.set_emitting(false);
    // 62 steps are 1.03 s, just past the lifetime, so even a particle born in the last step before
    // the stop has expired.
    for (int i = 0; i < 62; ++i) rain.advance(1.0 / 60);
    EXPECT_EQ(rain.alive_count(), 0);
    rain.set_emitting(true);
    rain.advance(1.0 / 60);
    EXPECT_GT(rain.alive_count(), 0);
}

TEST(CpuParticles3D, WorldParticlesStayBehindLocalOnesFollow) {
    for (bool local : {false, true}) {
        SCOPED_TRACE(local ? "local" : "world");
        Node3D root;
        auto* e = root.make_child<CpuParticles3D>();
        e->set_position({5, 0, 0});
        ParticleConfig& c = e->config();
        c.amount = 1;
        c.lifetime = 2.0f;
        c.spread = 0;
        // No spread and equal speed limits leave nothing to chance, so the height can be
        // calculated.
        c.initial_velocity_min = c.initial_velocity_max = 2.0f;
        c.gravity = {0, -2, 0};
        c.local_coords = local;
        for (int i = 0; i < 30; ++i) e->advance(1.0 / 60);
        // After 0.5 s: up by 2 x 0.5 - 2 x 0.5^2 / 2 (stepped, so roughly).
        glm::vec3 at = e->particle_transform(e->particles()[0]).origin;
        EXPECT_TRUE(near(at, {5, 0.75f, 0}, 0.02f)) << at.y;
        // Moving the root without advancing separates the modes: a local particle now reads z =
        // 10, a world one stays at z = 0.
        root.set_position({0, 0, 10});
        glm::vec3 moved = e->particle_transform(e->particles()[0]).origin;
        EXPECT_TRUE(near(moved, local ? at + glm::vec3(0, 0, 10) : at));
    }
}
