#include <cstdio>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/scene_tree.h"
#include "engine/os/os.h"
#include "game/core/services.h"

int main(int argc, char** argv) {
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

    engine::App app;
    grivvy::start_services(app.tree());
    app.tree().change_scene(grivvy::START_SCENE);
    return app.run();
}
