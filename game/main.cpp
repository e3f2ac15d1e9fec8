/*
 * Checks the command line, the display and the first scene, then builds the app and runs it. A
 * failed check prints to stderr and ends with code 2 before the app exists. Once they pass, the
 * services start on the app's tree ahead of the scene change, and the result of the run is the
 * exit code.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/plugins.h"
#include "engine/core/scene_tree.h"
#include "engine/os/os.h"
#include "game/core/services.h"

namespace {

/// `--scene=<name>` starts the registered scene "scenes/<name>" instead of the title: the
/// developer scenes `rig_test` and `stress`.
constexpr std::string_view SCENE_ARG = "--scene=";

/// The scene to start, or empty when `--scene=` names none.
std::string first_scene() {
    std::string scene(grivvy::START_SCENE);
    for (const std::string& arg : engine::os::args())
        if (arg.starts_with(SCENE_ARG)) scene = "scenes/" + arg.substr(SCENE_ARG.size());
    // The search starts at 7, the length of "scenes/", so a further slash is refused: "scenes/a/b"
    // fails, while "scenes/stress" goes on to the registry check. Of several --scene= arguments
    // the last one counts.
    if (scene.find('/', 7) != std::string::npos || !engine::Plugins::exists(scene)) return "";
    return scene;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come first, because the checks below read these arguments; argv[0] is left out.
    engine::os::set_args(std::vector<std::string>(argv + 1, argv + argc));

    if (engine::os::has_arg("--version")) {
        std::printf("grivvy %s\n", GRIVVY_VERSION);
        return 0;
    }
    if (!engine::os::has_arg("--headless") && engine::os::choose_display_server() == "headless") {
        std::fprintf(stderr,
                     "grivvy: no display found; run with --headless, or under Xvfb or "
                     "SDL_VIDEODRIVER=offscreen\n");
        return 2;
    }

    const std::string scene = first_scene();
    if (scene.empty()) {
        std::fprintf(stderr,
                     "grivvy: no such scene; the developer scenes are --scene=rig_test "
                     "and --scene=stress\n");
        return 2;
    }

    engine::App app;
    grivvy::start_services(app.tree());
    app.tree().change_scene(scene);
    return app.run();
}
