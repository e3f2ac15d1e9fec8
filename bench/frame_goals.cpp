// The frame-time goals on the weakest machines the game meets, Mesa's software rasteriser
// (SDL_VIDEODRIVER=offscreen) at 1280x720 with the default settings (shadows and ambient
// occlusion on):
//   - the yard from player 1's start view, HUD shown: at most 16.7 ms a frame;
//   - 1000 extra props and four players, headless: physics plus game logic at most 4 ms.
// Prints medians of several rounds (wall time and the processor time of every thread, which a
// busy machine disturbs less) and what each part of the frame costs: the frame without ambient
// occlusion, without shadows, without the HUD, so a change shows where it pays.
//
//   bench_frame_goals [rounds=5] [logic]   (logic: the headless part alone)
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/clocks.h"
#include "engine/app/app.h"
#include "engine/core/scene_tree.h"
#include "engine/io/paths.h"
#include "engine/os/os.h"
#include "engine/os/random.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_server.h"
#include "engine/scene/directional_light3d.h"
#include "engine/scene/environment.h"
#include "engine/scene/render_world.h"
#include "engine/ui/canvas_layer.h"
#include "game/core/services.h"
#include "game/systems/day_night.h"
#include "game/world/backyard.h"
#include "game/world/prop.h"

namespace {

using bench::cpu_ms;
using bench::thread_ms;

constexpr int FRAMES = 30;  // a round
constexpr const char* PROP_IDS[] = {"box", "ball", "stick", "crate", "gnome", "bucket"};

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Times {
    double wall = 0, cpu = 0, main = 0;  // ms, medians
};

/// Frames of one setting in `rounds` rounds, each setting in turn within a round, so that a
/// change in the machine's load hits them all alike.
std::vector<Times> measure(engine::App& app, const std::vector<std::function<void()>>& settings,
                           int rounds) {
    std::vector<std::vector<double>> wall(settings.size()), cpu(settings.size()),
        main(settings.size());
    for (int r = 0; r < rounds; ++r)
        for (size_t s = 0; s < settings.size(); ++s) {
            settings[s]();
            // Long enough for the casters that keep still to join the cached shadow layer again.
            for (int i = 0; i < 25; ++i) app.run_frame(1.0 / 60.0);
            for (int i = 0; i < FRAMES; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                const double c0 = cpu_ms(), m0 = thread_ms();
                app.run_frame(1.0 / 60.0);
                cpu[s].push_back(cpu_ms() - c0);
                main[s].push_back(thread_ms() - m0);
                wall[s].push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count());
            }
        }
    std::vector<Times> out;
    for (size_t s = 0; s < settings.size(); ++s)
        out.push_back({median(wall[s]), median(cpu[s]), median(main[s])});
    return out;
}

bool time_yard_frames(int rounds) {
    engine::AppSettings app_settings;
    app_settings.window_size = {1280, 720};
    app_settings.vsync = false;
    engine::App app(app_settings);
    if (app.headless()) return false;
    engine::SceneTree& tree = app.tree();
    grivvy::start_services(tree);
    tree.change_scene_to(std::make_unique<grivvy::Backyard>());
    for (int i = 0; i < 40; ++i) app.run_frame(1.0 / 60.0);  // the pet lands, the camera settles
    if (auto* day_night = dynamic_cast<grivvy::DayNight*>(tree.first_node_in_group("day_night")))
        day_night->paused = true;
    engine::RenderWorld& world = tree.server<engine::RenderWorld>();
    engine::Environment* env = world.environment();
    engine::DirectionalLight3D* sun = nullptr;
    for (engine::Light3D* l : world.lights())
        if (auto* d = dynamic_cast<engine::DirectionalLight3D*>(l); d && d->shadow_enabled())
            sun = d;
    auto* hud = dynamic_cast<engine::CanvasLayer*>(tree.first_node_in_group("hud"));
    auto set = [&](bool ao, bool shadows, bool hud_on) {
        return [=] {
            if (env) env->ssao_enabled = ao;
            if (sun) sun->set_shadow_enabled(shadows);
            if (hud) hud->set_visible(hud_on);
        };
    };
    const std::vector<Times> t =
        measure(app,
                {set(true, true, true), set(false, true, true), set(true, false, true),
                 set(true, true, false), set(false, false, false)},
                rounds);
    app.run_frame(1.0 / 60.0);
    const auto& rs = tree.server<engine::RenderServer>();
    std::printf("yard, start view, %dx%d on %s, medians of %d frames:\n", app.drawable_size().x,
                app.drawable_size().y, rs.gpu_name().c_str(), rounds * FRAMES);
    std::printf(
        "  shadows + AO + HUD (the default):  %6.2f ms (goal <= 16.7 ms)  processor %6.1f ms, "
        "main thread %5.1f ms\n",
        t[0].wall, t[0].cpu, t[0].main);
    const char* names[] = {"", "without ambient occlusion:", "without shadows:", "without the HUD:",
                           "none of the three:"};
    for (size_t i = 1; i < t.size(); ++i)
        std::printf("  %-34s %6.2f ms  processor %6.1f ms, main thread %5.1f ms\n", names[i],
                    t[i].wall, t[i].cpu, t[i].main);
    std::printf("  drawn: %d draw calls, %lld triangles, %d objects\n", rs.draw_calls(),
                static_cast<long long>(rs.triangles()), rs.objects());
    return true;
}

/// Four players and 1000 extra props, headless: whole steps (physics and every callback).
void time_logic() {
    engine::os::set_display_server_name("headless");
    engine::SceneTree tree;
    grivvy::start_services(tree);
    tree.change_scene_to(std::make_unique<grivvy::Backyard>());
    tree.step();
    auto* yard = dynamic_cast<grivvy::Backyard*>(tree.current_scene());
    if (!yard) return;
    for (int i = 1; i < 4; ++i) yard->add_player(i);
    engine::os::Random rng(7);
    int spawned = 0;
    for (int i = 0; i < 1000; ++i) {
        const glm::vec3 at(float(rng.randf_range(-14.0, 14.0)), float(rng.randf_range(1.5, 9.0)),
                           float(rng.randf_range(-14.0, 14.0)));
        if (grivvy::Prop::spawn(*yard, PROP_IDS[i % 6], at, float(rng.randf_range(0.0, 6.28))))
            ++spawned;
        if (i % 50 == 49) tree.step();
    }
    std::vector<double> falling, settled;
    for (int i = 0; i < 60 * 8; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        tree.step();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        (i < 60 * 3 ? falling : settled).push_back(ms);
    }
    double mean = 0;
    for (double ms : settled) mean += ms;
    mean /= double(std::max<size_t>(settled.size(), 1));
    std::printf(
        "4 players, %d props, headless, physics + game logic a frame: median %.2f ms, mean "
        "%.2f ms after 3 s (goal <= 4 ms); the first 3 s (falling) median %.2f ms; %d bodies "
        "awake at the end\n",
        spawned, median(settled), mean, median(falling),
        tree.server<engine::PhysicsWorld>().active_body_count());
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::string user = (std::filesystem::temp_directory_path() / "grivvy-bench-XXXXXX").string();
    if (!mkdtemp(user.data())) return 1;
    engine::io::set_user_dir(user);
    engine::os::set_args({});
    engine::os::set_fixed_seed(7);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const bool logic_only = argc > 2 && std::string(argv[2]) == "logic";
    if (!logic_only && !time_yard_frames(rounds)) std::printf("no display: no frames timed\n");
    time_logic();
    std::filesystem::remove_all(user);
    return 0;
}
