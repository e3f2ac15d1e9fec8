/*
 * Checks the camera's conversions between pixels and world points, its frustum, the choice of a
 * current camera for each viewport, and the lists of drawable things kept by the render world. The
 * tests with a scene fetch the render world from the tree, add nodes and expect its lists to
 * follow at once. Nodes freed with queue_free leave those lists only after the tree is stepped, so
 * a step comes before such checks.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/core/scene_tree.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/directional_light3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/render_world.h"
#include "engine/scene/sub_viewport.h"
#include "engine/scene/world_environment.h"

using namespace engine;

namespace {
// The tolerance applies to each component, not to the distance between the points.
bool near(glm::vec3 a, glm::vec3 b, float eps = 1e-3f) {
    return glm::all(glm::epsilonEqual(a, b, eps));
}
bool near(glm::vec2 a, glm::vec2 b, float eps = 1e-2f) {
    return glm::all(glm::epsilonEqual(a, b, eps));
}
}  // namespace

TEST(Camera3D, ProjectAndUnprojectRoundTrip) {
    Camera3D cam;
    cam.set_fov(70);
    cam.set_position({1, 2, 3});
    cam.look_at({-2, 0.5f, -4});
    const glm::vec2 size(800, 600);
    for (glm::vec2 px :
         {glm::vec2(400, 300), glm::vec2(0, 0), glm::vec2(799, 20), glm::vec2(123, 456)}) {
        // The depth must not change the pixel a point lands on, so near and distant points on the
        // same ray are both tried.
        for (float depth : {0.5f, 7.0f, 300.0f}) {
            glm::vec3 world = cam.project_position(px, depth, size);
            EXPECT_TRUE(near(cam.unproject_position(world, size), px, 0.05f));
            glm::vec3 ray = cam.project_ray_normal(px, size);
            // A point placed at some depth must lie on the ray through its pixel, so the direction
            // from the ray's origin to it equals the ray normal.
            EXPECT_TRUE(near(glm::normalize(world - cam.project_ray_origin(px)), ray, 1e-3f));
            EXPECT_FALSE(cam.is_position_behind(world));
        }
    }
    // The centre pixel looks straight ahead.
    EXPECT_TRUE(near(cam.project_ray_normal({400, 300}, size), cam.global_transform().forward()));
    EXPECT_TRUE(cam.is_position_behind(cam.global_position() - cam.global_transform().forward()));
}

TEST(Camera3D, FrustumTest) {
    Camera3D cam;
    cam.set_fov(60);
    cam.set_far(100);
    Frustum f = cam.frustum(16.0f / 9.0f);  // at the origin, looking along -z
    // Boxes are given as a corner and a size, so this one spans z from -10.5 to -9.5.
    EXPECT_TRUE(f.intersects({{-0.5f, -0.5f, -10.5f}, {1, 1, 1}}));     // ahead
    EXPECT_FALSE(f.intersects({{-0.5f, -0.5f, 4.5f}, {1, 1, 1}}));      // behind
    EXPECT_FALSE(f.intersects({{-0.5f, -0.5f, -150.0f}, {1, 1, 1}}));   // beyond far
    EXPECT_FALSE(f.intersects({{30.0f, -0.5f, -10.5f}, {1, 1, 1}}));    // off to the right
    // Both ends lie outside the side planes while the middle is in view, so testing the corners
    // alone would wrongly reject it.
    EXPECT_TRUE(f.intersects({{-50.0f, -0.5f, -20.5f}, {100, 1, 1}}));  // straddling
    EXPECT_TRUE(f.has_point({0, 0, -5}));
    EXPECT_FALSE(f.has_point({0, 0, 5}));
}

TEST(Viewport, CurrentCameraBelongsToTheNearestViewport) {
    SceneTree tree;
    Viewport& main = tree.server<RenderWorld>().main_viewport();
    Node* world = tree.root()->make_child<Node3D>("World");
    auto* a = world->make_child<Camera3D>("A");
    EXPECT_EQ(main.camera(), a);  // the first camera in a viewport becomes current
    auto* b = world->make_child<Camera3D>("B");
    // A later camera does not take over by merely being added; it has to ask.
    EXPECT_TRUE(a->is_current());
    b->make_current();
    EXPECT_FALSE(a->is_current());
    EXPECT_EQ(main.camera(), b);
    b->queue_free();
    // The free is carried out during the step, and only then does the viewport look for another
    // camera.
    tree.step();
    EXPECT_EQ(main.camera(), a);  // the remaining camera takes over

    auto* split = world->make_child<SubViewport>("Split");
    split->set_size({640, 360});
    // The extra node between viewport and camera shows that the lookup climbs through ancestors,
    // not just to the direct parent.
    auto* rig = split->make_child<Node3D>("Rig");
    auto* c = rig->make_child<Camera3D>("C");
    EXPECT_EQ(viewport_of(c), split);
    EXPECT_EQ(c->viewport(), split);
    EXPECT_EQ(split->camera(), c);
    // A camera inside the sub-viewport leaves the main viewport's choice alone.
    EXPECT_EQ(main.camera(), a);
    EXPECT_EQ(viewport_of(world), &main);
    EXPECT_EQ(tree.server<RenderWorld>().sub_viewports().size(), 1u);

    // Moving the current camera into the sub-viewport keeps its place and makes it current there.
    a->set_position({3, 1, 2});
    a->reparent(split);
    EXPECT_EQ(split->camera(), a);
    EXPECT_FALSE(c->is_current());
    // No camera is left outside the sub-viewport, so the main one has none to fall back on.
    EXPECT_EQ(main.camera(), nullptr);
    EXPECT_TRUE(near(a->global_position(), {3, 1, 2}));
    EXPECT_TRUE(a->is_position_in_frustum(a->global_position() + a->global_transform().forward()));
    // Giving up the role hands it to C, the other camera in the same viewport.
    a->clear_current();
    EXPECT_EQ(split->camera(), c);

    split->queue_free();
    tree.step();
    EXPECT_TRUE(tree.server<RenderWorld>().sub_viewports().empty());
}

TEST(RenderWorld, ListsWhatIsInTheTreeAndCullsByFrustumAndRange) {
    SceneTree tree;
    RenderWorld& rw = tree.server<RenderWorld>();
    Node* world = tree.root()->make_child<Node3D>("World");
    auto* env_node = world->make_child<WorldEnvironment>();
    env_node->set_environment(std::make_shared<Environment>());
    EXPECT_EQ(rw.environment(), env_node->environment().get());
    auto* sun = world->make_child<DirectionalLight3D>();
    sun->set_rotation({-1.0f, 0.6f, 0});
    EXPECT_NEAR(glm::length(sun->direction()), 1.0f, 1e-5f);
    EXPECT_EQ(rw.lights().size(), 1u);

    auto box = std::make_shared<BoxMesh>();
    auto add = [&](glm::vec3 at) {
        auto* m = world->make_child<MeshInstance3D>();
        m->set_mesh(box);
        m->set_position(at);
        return m;
    };
    MeshInstance3D* ahead = add({0, 0, -10});
    add({0, 0, 10});                         // behind the camera
    // It lies straight ahead, so its distance of 50 against a range of 40 is what excludes it.
    MeshInstance3D* far = add({0, 0, -50});  // beyond its drawing range
    far->set_visibility_range_end(40);
    MeshInstance3D* hidden = add({0, 0, -12});
    hidden->hide();
    auto* cam = world->make_child<Camera3D>();
    // The list holds what is in the tree, whether or not it can be seen: the hidden box and the
    // one behind the camera count too.
    EXPECT_EQ(rw.geometries().size(), 4u);

    std::vector<GeometryInstance3D*> seen;
    rw.collect_visible(*cam, 16.0f / 9.0f, seen);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], ahead);
    EXPECT_TRUE(near(ahead->global_aabb().center(), {0, 0, -10}));

    world->queue_free();
    // The node pointers above dangle once the step has freed them, so the checks that follow go
    // through the render world.
    tree.step();
    EXPECT_TRUE(rw.geometries().empty());
    EXPECT_TRUE(rw.lights().empty());
    EXPECT_EQ(rw.environment(), nullptr);
    EXPECT_EQ(rw.main_viewport().camera(), nullptr);
}
