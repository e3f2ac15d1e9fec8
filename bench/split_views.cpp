// Times whole frames of the yard at 1280 x 720 on SDL's offscreen driver (Mesa's software
// rasteriser) in split screen: two and then four players, each view following its own pet (the
// co-op camera kept from merging them) and drawn as the game draws them (quarter-screen views
// at the world's lower resolution, near views sharing one sun shadow map), the HUD over it
// all, against the same yard and pets
// seen through one view (player 1's camera in the main view, the split views stopped). Rounds
// of the two alternate, so a change in the machine's load hits both. Prints the median frame
// time of each, wall clock and processor time, and the ratios (goal: four views within 1.6 x
// the single view). `--shot=<prefix>` saves a picture of each split.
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
#include "engine/render/render_server.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/sub_viewport.h"
#include "engine/ui/canvas_layer.h"
#include "game/core/services.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/coop_camera.h"
#include "game/systems/day_night.h"
#include "game/world/backyard.h"

namespace {

using bench::cpu_ms;
using bench::thread_ms;

constexpr int WARMUP = 20, ROUNDS = 6, FRAMES = 15;

/// Where the pets stand and which way they look: far enough apart that the co-op camera
/// would split them anyway.
struct Spot {
    glm::vec3 at;
    float yaw;
};
constexpr Spot SPOTS[] = {
    {{0.0f, 0.0f, 5.0f}, 0.0f},
    {{-8.0f, 0.0f, 8.0f}, -0.8f},
    {{8.0f, 0.0f, -6.0f}, 2.4f},
    {{-6.0f, 0.0f, -7.0f}, 3.6f},
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

struct Samples {
    std::vector<double> wall, cpu, main;  // ms
    int draws = 0;
    long long triangles = 0;
};

/// The yard in split screen, or seen through one view: player 1's camera pose in the main view.
struct Bench {
    engine::App& app;
    grivvy::Backyard& world;
    engine::Camera3D* single = nullptr;

    /// Keeps every pet on its spot and looking its way.
    void hold() {
        for (size_t i = 0; i < world.pawns.size() && i < std::size(SPOTS); ++i)
            if (grivvy::PetPawn* p = world.pawns[i].get()) {
                p->set_global_position(SPOTS[i].at);
                p->velocity = glm::vec3(0.0f);
                p->cam_yaw = SPOTS[i].yaw;
            }
    }
    void show_split(bool split) {
        if (engine::CanvasLayer* layer = world.split_layer()) layer->set_visible(split);
        for (engine::SubViewport* v : world.split_viewports())
            v->set_update_mode(split ? engine::Viewport::UpdateMode::Always
                                     : engine::Viewport::UpdateMode::Disabled);
        if (!single) single = world.make_child<engine::Camera3D>("SingleView");
        single->set_visible(!split);
        if (split)
            single->clear_current(false);
        else
            single->make_current();
    }
    void frame() {
        hold();
        if (single && single->is_current())
            if (const engine::Camera3D* own = world.pawn ? world.pawn->camera.get() : nullptr) {
                single->set_global_transform(own->global_transform());
                single->set_fov(own->fov());
            }
        app.run_frame(1.0 / 60.0);
    }
    void run(Samples& into, int frames) {
        for (int i = 0; i < frames; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            const double c0 = cpu_ms(), m0 = thread_ms();
            frame();
            into.cpu.push_back(cpu_ms() - c0);
            into.main.push_back(thread_ms() - m0);
            into.wall.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count());
        }
        into.draws = app.tree().server<engine::RenderServer>().draw_calls();
        into.triangles = app.tree().server<engine::RenderServer>().triangles();
    }
    /// Rounds of one view and of the split views in turn.
    void compare(int views, const std::string& shot) {
        Samples one, split;
        for (bool s : {false, true}) {
            show_split(s);
            for (int i = 0; i < WARMUP; ++i) frame();
        }
        for (int round = 0; round < ROUNDS; ++round)
            for (bool s : {false, true}) {
                show_split(s);
                frame();  // the switch settles
                run(s ? split : one, FRAMES);
            }
        const double w1 = median(one.wall), c1 = median(one.cpu), m1 = median(one.main);
        const double ws = median(split.wall), cs = median(split.cpu), ms = median(split.main);
        std::printf(
            "  %d pets, 1 view:  median %6.2f ms (processor %6.1f ms, main thread %5.1f ms), "
            "%4d draw calls, %lld triangles\n",
            views, w1, c1, m1, one.draws, one.triangles);
        std::printf(
            "  %d pets, %d views: median %6.2f ms (processor %6.1f ms, main thread %5.1f ms), "
            "%4d draw calls, %lld triangles\n",
            views, views, ws, cs, ms, split.draws, split.triangles);
        std::printf("  %d views / 1 view: %.2f x wall, %.2f x processor, %.2f x main thread%s\n",
                    views, ws / w1, cs / c1, ms / m1, views == 4 ? " (goal: within 1.6 x)" : "");
        save_shot(shot, views);
    }
    void save_shot(const std::string& prefix, int views) {
        engine::Window* window = app.window();
        if (prefix.empty() || !window) return;
        show_split(true);
        window->request_capture();
        frame();
        const std::string file = prefix + std::to_string(views) + ".png";
        if (engine::io::save_png(file, window->last_capture()))
            std::printf("saved %s\n", file.c_str());
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::string shot;
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).starts_with("--shot=")) shot = argv[i] + 7;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // A fresh per-user folder: the bench never touches a real save.
    std::string user = (std::filesystem::temp_directory_path() / "grivvy-bench-XXXXXX").string();
    if (!mkdtemp(user.data())) return 1;
    engine::io::set_user_dir(user);

    engine::AppSettings settings;
    settings.window_size = {1280, 720};
    settings.vsync = false;
    engine::App app(settings);
    engine::SceneTree& tree = app.tree();
    if (app.headless() || !tree.server<engine::RenderServer>().is_drawing()) {
        std::fprintf(stderr, "split_views: no GL context or no renderer\n");
        std::filesystem::remove_all(user);
        return 1;
    }
    grivvy::start_services(tree);
    tree.change_scene_to(std::make_unique<grivvy::Backyard>());
    app.run_frame(1.0 / 60.0);
    auto* world = dynamic_cast<grivvy::Backyard*>(tree.current_scene());
    if (!world) return 1;
    // The same light every frame, and every player in a view of their own.
    if (auto* day_night = dynamic_cast<grivvy::DayNight*>(tree.first_node_in_group("day_night")))
        day_night->paused = true;
    if (auto* coop = dynamic_cast<grivvy::CoopCamera*>(world->find_child("CoopCamera")))
        coop->enabled = false;

    const glm::ivec2 size = app.drawable_size();
    std::printf("split_views: the yard at %dx%d on %s\n", size.x, size.y,
                tree.server<engine::RenderServer>().gpu_name().c_str());
    Bench bench{app, *world};
    world->add_player(1);
    bench.compare(2, shot);
    world->add_player(2);
    world->add_player(3);
    bench.compare(4, shot);
    std::filesystem::remove_all(user);
    return 0;
}
