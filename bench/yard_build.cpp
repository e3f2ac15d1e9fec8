// Times building the whole backyard headless, as the main scene does at every start and
// reload: the environment, the static yard with its decoration, the props and the actors.
// The first build also makes the textures and materials; later builds find them cached.
// Also counts what the yard asks the renderer to draw. With a display (SDL_VIDEODRIVER=offscreen
// renders on Mesa's software rasteriser) it then times whole frames of the yard seen from above
// the gate by day, at night in the rain, and with the HUD and without it; `--shot=<file.png>`
// saves one of them.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/clocks.h"
#include "engine/app/app.h"
#include "engine/app/window.h"
#include "engine/core/scene_tree.h"
#include "engine/io/image_codec.h"
#include "engine/io/paths.h"
#include "engine/os/os.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/multi_mesh_instance3d.h"
#include "engine/scene/render_world.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/control.h"
#include "game/core/services.h"
#include "game/systems/day_night.h"
#include "game/world/backyard.h"
#if __has_include("engine/render/render_server.h")
#include "engine/render/render_server.h"
#define GRIVVY_HAS_RENDER_SERVER 1
#endif

namespace {

using bench::cpu_ms;

double build_ms(engine::SceneTree& tree) {
    auto t0 = std::chrono::steady_clock::now();
    tree.change_scene_to(std::make_unique<grivvy::Backyard>());
    tree.step();
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

struct DrawCounts {
    int geometries = 0;
    long triangles = 0;
};

DrawCounts count_draws(engine::SceneTree& tree) {
    DrawCounts out;
    for (engine::GeometryInstance3D* g : tree.server<engine::RenderWorld>().geometries()) {
        if (!g->is_visible_in_tree()) continue;
        ++out.geometries;
        if (auto* m = dynamic_cast<engine::MeshInstance3D*>(g); m && m->mesh())
            out.triangles += m->mesh()->triangle_count();
        if (auto* mm = dynamic_cast<engine::MultiMeshInstance3D*>(g); mm && mm->multimesh())
            if (const auto& mesh = mm->multimesh()->mesh())
                out.triangles += long(mesh->triangle_count()) * mm->multimesh()->drawn_count();
    }
    return out;
}

/// Medians of 30 whole frames: wall time, and the processor time of every thread (the software
/// rasteriser's included), which a busy machine disturbs far less.
struct FrameTimes {
    double median = 0.0, best = 0.0, cpu = 0.0;  // ms
};

FrameTimes time_30(engine::App& app) {
    std::vector<double> wall, cpu;
    for (int i = 0; i < 30; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = cpu_ms();
        app.run_frame(1.0 / 60.0);
        cpu.push_back(cpu_ms() - c0);
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], wall.front(), cpu[cpu.size() / 2]};
}

/// One whole frame (events, physics, the frame, drawing), timed.
double frame_ms(engine::App& app) {
    auto t0 = std::chrono::steady_clock::now();
    app.run_frame(1.0 / 60.0);
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

/// Whole frames (one physics step, one frame, drawing) of the yard through an overview camera:
/// the pet's camera is not in the game yet. False without a display.
bool time_frames(const std::string& shot) {
    engine::App app;
    if (app.headless()) return false;
    engine::SceneTree& tree = app.tree();
    grivvy::start_services(tree);
    tree.change_scene_to(std::make_unique<grivvy::Backyard>());
    app.run_frame(1.0 / 60.0);
    engine::Node* world = tree.current_scene();
    if (!world) return false;
    auto* camera = world->make_child<engine::Camera3D>("OverviewCamera");
    camera->set_fov(55.0f);
    camera->set_position({0.0f, 13.0f, 15.0f});
    camera->look_at({0.0f, 0.0f, -2.0f});
    camera->make_current();
    for (int i = 0; i < 10; ++i) app.run_frame(1.0 / 60.0);
    // By day (the clock standing still), then at night in the rain once the drops fill the air.
    auto* day_night = dynamic_cast<grivvy::DayNight*>(tree.first_node_in_group("day_night"));
    if (day_night) day_night->paused = true;
    const FrameTimes day = time_30(app);
    glm::ivec2 size = app.drawable_size();
    std::printf(
        "frame at %dx%d, median of 30:     %.2f ms (best %.2f ms, target < 33 ms; "
        "processor %.1f ms)\n",
        size.x, size.y, day.median, day.best, day.cpu);
    if (day_night) {
        day_night->set_hour(22.0);
        day_night->start_rain(600.0);
        for (int i = 0; i < 90; ++i) app.run_frame(1.0 / 60.0);
        const FrameTimes night = time_30(app);
        std::printf(
            "night with rain, median of 30:     %.2f ms (best %.2f ms; processor %.1f ms, "
            "%.2f x the day's; goal within 1.25 x)\n",
            night.median, night.best, night.cpu, night.cpu / day.cpu);
    }
#ifdef GRIVVY_HAS_RENDER_SERVER
    const auto& rs = tree.server<engine::RenderServer>();
    std::printf("drawn: %d draw calls, %lld triangles, %d objects (%s on %s)\n", rs.draw_calls(),
                static_cast<long long>(rs.triangles()), rs.objects(), rs.rendering_method().c_str(),
                rs.gpu_name().c_str());
#endif
    if (!shot.empty()) {
        if (engine::Window* window = app.window()) {
            window->request_capture();
            app.run_frame(1.0 / 60.0);
            if (engine::io::save_png(shot, window->last_capture()))
                std::printf("saved %s\n", shot.c_str());
        }
    }
    // What the HUD costs of a frame, its work and its drawing: frames with it and without it
    // (hidden and stopped) in alternating rounds, so a change in the machine's load hits both.
    if (auto* hud = dynamic_cast<engine::CanvasLayer*>(tree.first_node_in_group("hud"))) {
        std::vector<double> on, off;
        for (int round = 0; round < 8; ++round)
            for (bool shown : {true, false}) {
                hud->set_visible(shown);
                hud->set_process_mode(shown ? engine::ProcessMode::Inherit
                                            : engine::ProcessMode::Disabled);
                app.run_frame(1.0 / 60.0);
                std::vector<double>& into = shown ? on : off;
                for (int i = 0; i < 15; ++i) into.push_back(frame_ms(app));
            }
        std::sort(on.begin(), on.end());
        std::sort(off.begin(), off.end());
        const double with_ms = on[on.size() / 2], without_ms = off[off.size() / 2];
        std::printf(
            "with the HUD / without, median of %zu: %.2f / %.2f ms: the HUD costs %.2f ms "
            "(target <= 2 ms)\n",
            on.size(), with_ms, without_ms, with_ms - without_ms);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string shot;
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).starts_with("--shot=")) shot = argv[i] + 7;

    // A fresh per-user folder: the bench never touches a real save.
    std::string user = (std::filesystem::temp_directory_path() / "grivvy-bench-XXXXXX").string();
    if (!mkdtemp(user.data())) return 1;
    engine::io::set_user_dir(user);
    engine::os::set_display_server_name("headless");

    double first = 0.0;
    std::vector<double> warm;
    DrawCounts draws;
    int children = 0;
    {
        engine::SceneTree tree;
        grivvy::start_services(tree);
        tree.step();
        first = build_ms(tree);
        for (int i = 0; i < 20; ++i) warm.push_back(build_ms(tree));
        draws = count_draws(tree);
        children = tree.current_scene() ? tree.current_scene()->child_count() : 0;
    }

    std::sort(warm.begin(), warm.end());
    std::printf("yard build, first (makes textures): %.2f ms (target < 300 ms)\n", first);
    std::printf("yard build, cached, median of 20:   %.2f ms (best %.2f ms)\n",
                warm[warm.size() / 2], warm.front());
    std::printf("world children: %d, drawn nodes: %d, triangles: %ld (budget about 100 k)\n",
                children, draws.geometries, draws.triangles);
    std::fflush(stdout);

    if (!time_frames(shot)) std::printf("no display: no frames timed\n");
    std::filesystem::remove_all(user);
    return 0;
}
