// Times building the whole backyard headless, as the main scene does at every start and
// reload: the environment, the static yard with its decoration, the props and the actors.
// The first build also makes the textures and materials; later builds find them cached.
// Also counts what the yard asks the renderer to draw.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/io/paths.h"
#include "engine/os/os.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/scene/multi_mesh_instance3d.h"
#include "engine/scene/render_world.h"
#include "game/core/services.h"
#include "game/world/backyard.h"

namespace {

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

}  // namespace

int main() {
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
    std::filesystem::remove_all(user);

    std::sort(warm.begin(), warm.end());
    std::printf("yard build, first (makes textures): %.2f ms (target < 300 ms)\n", first);
    std::printf("yard build, cached, median of 20:   %.2f ms (best %.2f ms)\n",
                warm[warm.size() / 2], warm.front());
    std::printf("world children: %d, drawn nodes: %d, triangles: %ld (budget about 100 k)\n",
                children, draws.geometries, draws.triangles);
    return 0;
}
