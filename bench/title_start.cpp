// Times the game's start as a player meets it, on whatever GL the display gives
// (SDL_VIDEODRIVER=offscreen renders on Mesa's software rasteriser): from the start of the
// process to the title's first drawn frame (goal at most 300 ms), then from "Play!" to the
// yard's first drawn frame (goal under 300 ms). Frames are paced to 60 a second as in the game,
// so the two frames the title waits after its fanfare count too. A second start in the same
// process shows what the first pays for making the yard's textures and the driver's shaders.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "engine/app/app.h"
#include "engine/core/scene_tree.h"
#include "engine/io/paths.h"
#include "engine/os/os.h"
#include "game/core/services.h"
#include "game/ui/title.h"
#include "game/world/backyard.h"

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point PROCESS_START = Clock::now();  // before main, with the statics

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

/// One paced pass of the main loop.
void frame(engine::App& app) {
    const Clock::time_point start = Clock::now();
    app.run_frame(1.0 / 60.0);
    app.show_frame();  // as the game's loop does with time to spare
    std::this_thread::sleep_until(start + std::chrono::microseconds(16667));
}

template <class Scene>
bool until_drawn(engine::App& app, int max_frames) {
    for (int i = 0; i < max_frames; ++i) {
        frame(app);
        if (dynamic_cast<Scene*>(app.tree().current_scene())) return true;
    }
    return false;
}

}  // namespace

int main() {
    engine::os::set_args({});
    // A user folder of its own: no save of the player's is read or written.
    const std::string user = "/tmp/grivvy_bench_title_" + std::to_string(::getpid());
    engine::io::set_user_dir(user);
    const double before_window = ms_since(PROCESS_START);
    engine::App app;
    const double window_ready = ms_since(PROCESS_START);
    if (app.headless()) {
        std::printf("title start: no display (try SDL_VIDEODRIVER=offscreen); nothing timed\n");
        return 0;
    }
    grivvy::start_services(app.tree());
    const double services_ready = ms_since(PROCESS_START);
    app.tree().change_scene(grivvy::START_SCENE);
    if (!until_drawn<grivvy::Title>(app, 60)) {
        std::printf("title start: the title never showed\n");
        return 1;
    }
    const double to_title = ms_since(PROCESS_START);
    // A few frames on the title, as a player would look at it.
    for (int i = 0; i < 30; ++i) frame(app);
    auto* title = dynamic_cast<grivvy::Title*>(app.tree().current_scene());
    const Clock::time_point play = Clock::now();
    title->start_game(title->map_choice);
    if (!until_drawn<grivvy::Backyard>(app, 120)) {
        std::printf("title start: the yard never showed\n");
        return 1;
    }
    const double to_yard = ms_since(play);
    // Once more, with the yard's textures made and its shaders compiled by the driver: what
    // the first start pays on top.
    app.tree().change_scene(grivvy::Title::SCENE);
    until_drawn<grivvy::Title>(app, 60);
    for (int i = 0; i < 30; ++i) frame(app);
    auto* again = dynamic_cast<grivvy::Title*>(app.tree().current_scene());
    const Clock::time_point second = Clock::now();
    again->start_game(again->map_choice);
    until_drawn<grivvy::Backyard>(app, 120);
    const double warm = ms_since(second);
    std::printf("process start -> title's first frame: %.0f ms (goal <= 300)\n", to_title);
    std::printf(
        "  of which: before the window %.0f ms, window and GL %.0f ms, services %.0f ms, "
        "the title to its first frame %.0f ms\n",
        before_window, window_ready - before_window, services_ready - window_ready,
        to_title - services_ready);
    std::printf("\"Play!\" -> yard's first frame:        %.0f ms (goal < 300)\n", to_yard);
    std::printf("  the same with warm caches:          %.0f ms\n", warm);
    std::error_code ec;
    std::filesystem::remove_all(user, ec);
    return 0;
}
