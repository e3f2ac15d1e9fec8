// Times the renderer on a scene of the yard's size: 2000 objects (boxes, spheres, cylinders in
// twenty shared materials) of about 100 k triangles on a 34 m ground, a sun with shadows,
// ambient occlusion, filmic tone mapping, a few labels and a particle emitter, at 1280 x 720
// on SDL's offscreen driver (Mesa's software rasteriser without an X server). Prints the
// frame time and the draw calls for a few settings, two and four split views among them.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/math.h"
#include "engine/core/scene_tree.h"
#include "engine/os/random.h"
#include "engine/render/render_server.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/cpu_particles3d.h"
#include "engine/scene/directional_light3d.h"
#include "engine/scene/label3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/primitives/box_mesh.h"
#include "engine/scene/primitives/cylinder_mesh.h"
#include "engine/scene/primitives/sphere_mesh.h"
#include "engine/scene/render_world.h"
#include "engine/scene/standard_material3d.h"
#include "engine/scene/sub_viewport.h"
#include "engine/scene/world_environment.h"

using namespace engine;

namespace {

// Builds one fixed scene, then times it again and again while main changes settings between the
// runs. Each call to `measure` draws its own warm-up frames, times the next ones and returns a
// Result, which the `report` lambda prints as a row. The scene, environment, sun and views are
// shared by all runs and nothing is reset automatically, so each row inherits what the earlier
// ones left behind. The order of the blocks in main is therefore part of what each row means.
constexpr int OBJECTS = 2000;
constexpr int WARMUP = 20;
constexpr int FRAMES = 100;

struct Result {
    double avg_ms, median_ms, worst_ms;
    int draws;
    long long triangles;
};

// `step` runs before every frame (moving things about).
Result measure(App& app, const std::function<void(int)>& step = {}) {
    RenderServer& server = app.tree().server<RenderServer>();
    // Untimed frames, so that first-use work and the effects of the setting just changed stay out
    // of the figures.
    for (int i = 0; i < WARMUP; ++i) {
        if (step) step(i);
        app.run_frame(1.0 / 60.0);
    }
    std::vector<double> times;
    double total = 0;
    for (int i = 0; i < FRAMES; ++i) {
        // The counter carries on from the warm-up, so a step sees 0 to 119 without a jump. It runs
        // before the clock starts, so moving the objects itself is not timed, only the frame that
        // follows.
        if (step) step(WARMUP + i);
        auto t0 = std::chrono::steady_clock::now();
        app.run_frame(1.0 / 60.0);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count();
        total += ms;
        times.push_back(ms);
    }
    // After sorting, the last element is the worst frame and index 50 of 100 the upper median. The
    // draw and triangle counts are read once, after the last frame, and are not averages.
    std::sort(times.begin(), times.end());
    return {total / FRAMES, times[times.size() / 2], times.back(), server.draw_calls(),
            static_cast<long long>(server.triangles())};
}

}  // namespace

int main() {
    // The environment is settled before App is built, so that it is in place when the window is
    // made. The final 0 keeps a driver the caller has already chosen.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    AppSettings settings;
    settings.window_size = {1280, 720};
    // Waiting for the display's refresh would hide the real cost of a frame.
    settings.vsync = false;
    App app(settings);
    SceneTree& tree = app.tree();
    Node* root = tree.root();
    RenderServer& server = tree.server<RenderServer>();
    if (app.headless() || !server.is_drawing()) {
        std::fprintf(stderr, "render_yard: no GL context or no renderer\n");
        return 1;
    }

    auto* we = root->make_child<WorldEnvironment>();
    auto env = std::make_shared<Environment>();
    env->sky->top_color = Color::hex("#5ea8f0");
    env->sky->horizon_color = Color::hex("#cfe8ff");
    env->ambient_light_energy = 0.9f;
    env->tonemap_mode = Environment::ToneMapper::Filmic;
    env->ssao_enabled = true;
    env->adjustment_enabled = true;
    we->set_environment(env);

    auto* sun = root->make_child<DirectionalLight3D>();
    sun->set_rotation({math::deg_to_rad(-55.0f), math::deg_to_rad(35.0f), 0.0f});
    sun->set_energy(1.25f);
    sun->set_shadow_enabled(true);
    sun->set_shadow_blur(1.6f);
    // The far corners of the ground are about 42 m from the main camera, so the whole scene lies
    // within this distance.
    sun->set_shadow_max_distance(60.0f);

    auto ground = root->make_child<MeshInstance3D>("Ground");
    ground->set_mesh(std::make_shared<BoxMesh>(glm::vec3(34, 1, 34)));
    ground->set_material_override(std::make_shared<StandardMaterial3D>(Color::hex("#7fb04f")));
    ground->set_position({0, -0.5f, 0});

    // Shared shapes and materials, as the game's caches share them.
    std::vector<std::shared_ptr<Mesh>> meshes{
        std::make_shared<BoxMesh>(glm::vec3(0.5f)),
        std::make_shared<SphereMesh>(0.3f, 0.6f, 12, 6),
        std::make_shared<CylinderMesh>(0.2f, 0.25f, 0.8f, 12, 0),
    };
    std::vector<std::shared_ptr<Material>> materials;
    // One seeded generator serves colours first and placements after, so changing the number of
    // materials also moves every object.
    os::Random rng(7);
    for (int i = 0; i < 20; ++i)
        materials.push_back(
            std::make_shared<StandardMaterial3D>(Color::from_hsv(float(rng.randf()), 0.6f, 0.85f)));
    // Counts the ground and the objects only; labels and particles are left out. The rows print
    // the render server's own count instead.
    long long triangles = ground->mesh()->triangle_count();
    std::vector<MeshInstance3D*> objects;
    for (int i = 0; i < OBJECTS; ++i) {
        auto* mi = root->make_child<MeshInstance3D>();
        // 60 % boxes, 25 % spheres, 15 % cylinders: about 100 k triangles in all.
        int kind = i % 20 < 12 ? 0 : (i % 20 < 17 ? 1 : 2);
        mi->set_mesh(meshes[size_t(kind)]);
        // Mesh and material both follow i % 20, so a material is used with one mesh only: 0 to 11
        // on boxes, 12 to 16 on spheres, 17 to 19 on cylinders. That makes 20 pairs of 100 objects
        // each.
        mi->set_material_override(materials[size_t(i) % materials.size()]);
        mi->set_position({float(rng.randf_range(-15.0f, 15.0f)), float(rng.randf_range(0.3f, 2.5f)),
                          float(rng.randf_range(-15.0f, 15.0f))});
        mi->set_rotation({0.0f, float(rng.randf_range(0.0f, math::TAU)), 0.0f});
        triangles += meshes[size_t(kind)]->triangle_count();
        objects.push_back(mi);
    }
    for (int i = 0; i < 4; ++i) {
        auto* label = root->make_child<Label3D>();
        label->set_text("Player " + std::to_string(i + 1));
        label->set_billboard(true);
        label->set_position({-6.0f + 4.0f * i, 3.0f, 0.0f});
    }
    auto* puffs = root->make_child<CpuParticles3D>();
    puffs->set_mesh(std::make_shared<SphereMesh>(0.08f, 0.16f, 6, 3));
    puffs->config().amount = 64;
    puffs->config().initial_velocity_max = 2.0f;

    auto* camera = root->make_child<Camera3D>();
    camera->set_position({0.0f, 9.0f, 20.0f});
    camera->look_at({0.0f, 0.0f, 0.0f});

    std::printf("render_yard: %d objects, %lld triangles in the scene, 1280x720, %s (%s)\n",
                OBJECTS, triangles, server.gpu_name().c_str(), server.gpu_vendor().c_str());
    auto report = [](const char* name, const Result& r) {
        std::printf(
            "  %-34s avg %6.2f ms  median %6.2f ms  worst %6.2f ms  draws %4d  "
            "triangles %lld\n",
            name, r.avg_ms, r.median_ms, r.worst_ms, r.draws, r.triangles);
    };
    report("shadows + ambient occlusion", measure(app));
    // Four pets' worth of things on the move: their shadows are drawn every frame.
    report("same, 20 objects moving", measure(app, [&](int frame) {
               for (int k = 0; k < 20; ++k) {
                   // The largest index is 19 * 97 = 1843, so OBJECTS must stay above that. As 97
                   // shares no factor with 20, the twenty picks cover each material once.
                   MeshInstance3D* mi = objects[size_t(k) * 97];
                   // The steady 0.02 adds up to 2.4 m over the 120 calls. The objects are not put
                   // back, so later rows draw them where they stopped.
                   mi->translate({0.02f * std::sin(frame * 0.1f + k), 0.0f, 0.02f});
               }
           }));
    env->ssao_enabled = false;
    report("shadows, no ambient occlusion", measure(app));
    sun->set_shadow_enabled(false);
    report("no shadows, no ambient occlusion", measure(app));

    // Two split views at the low preset's render scale over the main view.
    env->ssao_enabled = true;
    // Shadows and occlusion are both on again, so the split views can be set against the first
    // row.
    sun->set_shadow_enabled(true);
    for (int i = 0; i < 2; ++i) {
        auto* view = root->make_child<SubViewport>();
        view->set_size({638, 720});
        auto* cam = view->make_child<Camera3D>();
        cam->set_position({i ? 6.0f : -6.0f, 4.0f, 12.0f});
        cam->look_at({0.0f, 0.5f, 0.0f});
        // Two widths of 638 with a gap of 4 fill the window: 642 + 638 = 1280.
        server.set_screen_rect(view, {{i * 642, 0}, view->size()});
    }
    // Without this the main camera's view would be drawn as well as the split ones. It stays off
    // for the remaining rows.
    server.set_main_3d_enabled(false);
    report("2 split views, shadows + AO", measure(app));
    for (SubViewport* v : tree.server<RenderWorld>().sub_viewports()) v->set_render_scale(0.6f);
    report("2 split views at 0.6 scale", measure(app));

    // Four players: four split views, a quarter of the screen each, at full scale
    // (goal: at most 33 ms).
    for (int i = 0; i < 2; ++i) {
        // Size, scale and screen place are left to the loop below, which must find these views in
        // the RenderWorld's list along with the first two.
        auto* view = root->make_child<SubViewport>();
        auto* cam = view->make_child<Camera3D>();
        cam->set_position({i ? 6.0f : -6.0f, 4.0f, -12.0f});
        cam->look_at({0.0f, 0.5f, 0.0f});
    }
    int quarter = 0;
    for (SubViewport* v : tree.server<RenderWorld>().sub_viewports()) {
        // Undoes the 0.6 that the first two views still carry.
        v->set_render_scale(1.0f);
        v->set_size({638, 358});
        // Counts 0 to 3 give the corners (0, 0), (642, 0), (0, 362) and (642, 362). Four views of
        // 638x358 hold almost as many pixels as two of 638x720, so this row mainly shows the cost
        // of more views.
        server.set_screen_rect(v, {{(quarter % 2) * 642, (quarter / 2) * 362}, v->size()});
        ++quarter;
    }
    report("4 split views, shadows + AO", measure(app));
    return 0;
}
