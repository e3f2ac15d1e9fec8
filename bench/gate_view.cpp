// Times whole frames (one physics step, one frame, drawing) of the yard at 1280x720 through the
// pet's own camera: the view at the start, facing the house, and the view from the front gate
// out onto the main street, which draws the street's shops, patio, stall and hedges on top of
// the yard. On the software rasteriser (SDL_VIDEODRIVER=offscreen) the gate view should stay
// within 1.3 times the start view. Also times the overview from above the gate that the yard's
// earlier figures were taken from. `--shots=<folder>` saves one picture of each view.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/app.h"
#include "engine/app/window.h"
#include "engine/core/scene_tree.h"
#include "engine/io/image_codec.h"
#include "engine/io/paths.h"
#include "engine/render/render_server.h"
#include "engine/scene/camera3d.h"
#include "game/core/services.h"
#include "game/pawn/pet_pawn.h"
#include "game/world/backyard.h"

namespace {

constexpr int FRAMES = 40;
constexpr double STEP = 1.0 / 60.0;
constexpr double GOAL = 1.3;

struct Timing {
    double median = 0.0, best = 0.0;
    int draw_calls = 0;
    long long triangles = 0;
};

Timing time_frames(engine::App& app, const std::string& shot) {
    for (int i = 0; i < 10; ++i) app.run_frame(STEP);  // caches and shadows settle
    std::vector<double> times;
    for (int i = 0; i < FRAMES; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        app.run_frame(STEP);
        auto t1 = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(times.begin(), times.end());
    const auto& rs = app.tree().server<engine::RenderServer>();
    Timing out{times[times.size() / 2], times.front(), rs.draw_calls(), rs.triangles()};
    if (!shot.empty())
        if (engine::Window* window = app.window()) {
            window->request_capture();
            app.run_frame(STEP);
            if (engine::io::save_png(shot, window->last_capture()))
                std::printf("saved %s\n", shot.c_str());
        }
    return out;
}

void report(const char* what, const Timing& t) {
    std::printf("%-34s %6.2f ms median of %d (best %.2f ms), %d draw calls, %lld triangles\n", what,
                t.median, FRAMES, t.best, t.draw_calls, t.triangles);
}

/// Stands the pet at `at` facing `toward`, its camera behind it.
void stand(grivvy::PetPawn& pet, glm::vec3 at, glm::vec3 toward) {
    pet.set_global_position(at);
    pet.velocity = glm::vec3(0.0f);
    const glm::vec3 d = toward - at;
    const float yaw = std::atan2(-d.x, -d.z);
    pet.set_rotation({0.0f, yaw, 0.0f});
    pet.cam_yaw = yaw;
    if (engine::Node3D* rig = pet.cam_rig.get()) rig->set_global_position(at);
}

}  // namespace

int main(int argc, char** argv) {
    std::string shots;
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).starts_with("--shots=")) shots = argv[i] + 8;
    auto shot = [&](const char* name) {
        return shots.empty() ? std::string() : (std::filesystem::path(shots) / name).string();
    };

    // A fresh per-user folder: the bench never touches a real save.
    std::string user = (std::filesystem::temp_directory_path() / "grivvy-bench-XXXXXX").string();
    if (!mkdtemp(user.data())) return 1;
    engine::io::set_user_dir(user);

    engine::AppSettings settings;
    settings.window_size = {1280, 720};
    settings.vsync = false;
    engine::App app(settings);
    if (app.headless()) {
        std::printf("no display: no frames timed\n");
        std::filesystem::remove_all(user);
        return 0;
    }
    engine::SceneTree& tree = app.tree();
    grivvy::start_services(tree);
    tree.change_scene_to(std::make_unique<grivvy::Backyard>());
    app.run_frame(STEP);
    auto* world = dynamic_cast<grivvy::Backyard*>(tree.current_scene());
    grivvy::PetPawn* pet = world ? world->pawn.get() : nullptr;
    if (!pet) return 1;

    // The start view: the pet lands and its camera settles behind it.
    tree.step(30);
    const Timing start = time_frames(app, shot("start_view.png"));

    // From the open gate, looking out across the street.
    stand(*pet, {0.0f, 0.2f, 15.6f}, {0.0f, 0.2f, 30.0f});
    tree.step(36);
    const Timing gate = time_frames(app, shot("gate_view.png"));

    // The overview from above the gate.
    auto* camera = world->make_child<engine::Camera3D>("OverviewCamera");
    camera->set_fov(55.0f);
    camera->set_position({0.0f, 13.0f, 15.0f});
    camera->look_at({0.0f, 0.0f, -2.0f});
    camera->make_current();
    const Timing overview = time_frames(app, shot("overview.png"));

    const glm::ivec2 size = app.drawable_size();
    const auto& rs = tree.server<engine::RenderServer>();
    std::printf("frames at %dx%d (%s on %s)\n", size.x, size.y, rs.rendering_method().c_str(),
                rs.gpu_name().c_str());
    report("start view (the pet's camera):", start);
    report("gate view onto the street:", gate);
    std::printf("gate view / start view:            %.2fx (goal within %.1fx)\n",
                gate.median / start.median, GOAL);
    report("overview from above the gate:", overview);
    std::filesystem::remove_all(user);
    return 0;
}
