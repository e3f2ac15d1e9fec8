// Times the town map: converting the OpenStreetMap extract into the map folder (goal < 10 s),
// building one chunk of the shipped map "pimbora" and adding it to the world with its body, for
// every chunk of it (goal < 8 ms at the 95th percentile, so streaming never drops a 60 Hz
// frame), and, with a display (SDL_VIDEODRIVER=offscreen renders on Mesa's software
// rasteriser), whole frames at pet height in the densest chunk; `--shot=<file.png>` saves one.
//
//   bench_town_map [--extract=<file.osm.pbf>] [--shot=<file.png>]
// The extract defaults to $GRIVVY_SHARED_DIR/data/osm/monaco.osm.pbf, else the shared folder
// beside the source folder (../shared).
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/app/app.h"
#include "engine/app/window.h"
#include "engine/core/scene_tree.h"
#include "engine/io/image_codec.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"
#include "engine/os/os.h"
#include "engine/scene/mesh_instance3d.h"
#include "engine/ui/canvas_layer.h"
#include "game/core/game.h"
#include "game/core/services.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/pimbora_city.h"
#include "game/world/backyard.h"
#include "map_writer.h"
#include "osm_reader.h"
#if __has_include("engine/render/render_server.h")
#include "engine/render/render_server.h"
#define GRIVVY_HAS_RENDER_SERVER 1
#endif

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * double(v.size() - 1) + 0.5))];
}

/// Converts the extract as the shipped map was made, five times.
void time_conversion(const fs::path& extract, const fs::path& out) {
    if (!fs::exists(extract)) {
        std::printf("no extract at %s: conversion not timed\n", extract.string().c_str());
        return;
    }
    auto manifest =
        grivvy::town_map::read_object(engine::io::game_path("data/maps/pimbora/manifest.json"));
    grivvy::town_map::Manifest m =
        grivvy::town_map::parse_manifest(manifest.value_or(grivvy::Json::object()));
    osm_to_map::ReadOptions read;
    const grivvy::Json& centre = manifest ? (*manifest)["center"] : grivvy::Json();
    read.center_lat = engine::json::num_at(centre, 0, 0.0);
    read.center_lon = engine::json::num_at(centre, 1, 0.0);
    osm_to_map::MapOptions options;
    options.name = m.name;
    options.chunk_size = m.chunk_size;
    options.bounds = {m.bounds[0], m.bounds[1], m.bounds[2], m.bounds[3]};
    std::vector<double> times;
    osm_to_map::MapCounts counts;
    for (int i = 0; i < 5; ++i) {
        auto t0 = Clock::now();
        osm_to_map::MapFiles files =
            osm_to_map::make_map(osm_to_map::read_osm_file(extract, read), options);
        osm_to_map::write_map_folder(out, files);
        times.push_back(ms_since(t0));
        counts = files.counts;
    }
    std::printf("convert %s (%.1f MB): median of 5 %.0f ms, best %.0f ms (goal < 10 s)\n",
                extract.filename().string().c_str(), double(fs::file_size(extract)) / 1e6,
                percentile(times, 0.5), *std::min_element(times.begin(), times.end()));
    std::printf("  %d chunks, %d roads, %d buildings, %d parks, %d landmarks\n", counts.chunks,
                counts.roads, counts.buildings, counts.parks, counts.pois);
}

int building_triangles(const engine::Node& chunk) {
    auto* mesh = dynamic_cast<engine::MeshInstance3D*>(chunk.find_child("Buildings"));
    return mesh && mesh->mesh() ? mesh->mesh()->triangle_count() : 0;
}

/// Builds every chunk of the shipped map into a world and frees it again; returns the densest.
std::string time_chunks() {
    engine::SceneTree tree;
    grivvy::start_services(tree);
    tree.change_scene_to(std::make_unique<engine::Node3D>("Root"));
    tree.step();
    engine::Node* root = tree.current_scene();
    grivvy::PimboraCity city;
    if (!city.load_manifest("pimbora")) {
        std::printf("no map pimbora: chunks not timed\n");
        return {};
    }
    std::vector<double> times;
    std::string densest, slowest;
    int most = -1;
    double worst = 0.0;
    for (int round = 0; round < 3; ++round)
        for (const std::string& key : city.manifest.chunks) {
            auto t0 = Clock::now();
            std::unique_ptr<engine::Node3D> chunk = city.build_chunk(key);
            engine::Node3D* added = chunk ? root->add_child(std::move(chunk)) : nullptr;
            double ms = ms_since(t0);
            // The first round makes the shared meshes and materials: not timed.
            if (round > 0) times.push_back(ms);
            if (round > 0 && ms > worst) worst = ms, slowest = key;
            if (added) {
                int tris = building_triangles(*added);
                if (tris > most) most = tris, densest = key;
                root->remove_child(added).reset();
            }
        }
    std::printf(
        "build one chunk with its body, %zu builds over %zu chunks: median %.2f ms, "
        "95th percentile %.2f ms (goal < 8 ms), worst %.2f ms (%s)\n",
        times.size(), city.manifest.chunks.size(), percentile(times, 0.5), percentile(times, 0.95),
        worst, slowest.c_str());
    std::printf("densest chunk %s: %d building triangles\n", densest.c_str(), most);
    return densest;
}

/// Whole frames through player 1's camera standing on a street of the densest chunk.
bool time_frames(const std::string& densest, const std::string& shot) {
    engine::os::set_args({"--map=pimbora"});
    engine::App app;
    if (app.headless()) return false;
    engine::SceneTree& tree = app.tree();
    grivvy::start_services(tree);
    tree.change_scene_to(std::make_unique<grivvy::Backyard>());
    app.run_frame(1.0 / 60.0);
    auto* world = dynamic_cast<grivvy::Backyard*>(tree.current_scene());
    auto* city =
        world ? dynamic_cast<grivvy::PimboraCity*>(world->find_child("PimboraCity")) : nullptr;
    grivvy::PetPawn* pet = world ? world->pawn.get() : nullptr;
    if (!city || !pet) return false;

    // The street: the middle of the longest road piece of the densest chunk.
    auto data = city->read_chunk(densest);
    grivvy::town_map::Chunk chunk = grivvy::town_map::parse_chunk(data);
    glm::vec2 at(0.0f), along(1.0f, 0.0f);
    float longest = 0.0f;
    for (const auto& road : chunk.roads)
        for (size_t i = 0; i + 1 < road.pts.size(); ++i) {
            float len = glm::length(road.pts[i + 1] - road.pts[i]);
            if (len <= longest || road.cls == "footway" || road.cls == "path") continue;
            longest = len;
            at = (road.pts[i] + road.pts[i + 1]) * 0.5f;
            along = (road.pts[i + 1] - road.pts[i]) / len;
        }
    pet->control_locked.hold("bench");
    pet->set_global_position({at.x, 0.2f, at.y});
    pet->set_rotation({0.0f, std::atan2(-along.x, -along.y), 0.0f});
    pet->cam_yaw = std::atan2(-along.x, -along.y);
    // Let the streaming catch up with the moved pet and the camera settle behind it.
    for (int i = 0; i < 240 || !city->queue.empty(); ++i) app.run_frame(1.0 / 60.0);
    std::vector<double> times;
    for (int i = 0; i < 30; ++i) {
        auto t0 = Clock::now();
        app.run_frame(1.0 / 60.0);
        times.push_back(ms_since(t0));
    }
    glm::ivec2 size = app.drawable_size();
    std::printf(
        "frame at pet height in chunk %s at %dx%d, median of 30: %.2f ms (best %.2f ms), "
        "%d chunks loaded\n",
        densest.c_str(), size.x, size.y, percentile(times, 0.5),
        *std::min_element(times.begin(), times.end()), city->loaded_count());
#ifdef GRIVVY_HAS_RENDER_SERVER
    const auto& rs = tree.server<engine::RenderServer>();
    std::printf("drawn: %d draw calls, %lld triangles, %d objects (%s on %s)\n", rs.draw_calls(),
                static_cast<long long>(rs.triangles()), rs.objects(), rs.rendering_method().c_str(),
                rs.gpu_name().c_str());
#endif
    // What the HUD costs here, its mini-map drawing the densest streets: frames with it and
    // without it (hidden and stopped) in alternating rounds, so a change in the machine's load
    // hits both.
    if (auto* hud = dynamic_cast<engine::CanvasLayer*>(tree.first_node_in_group("hud"))) {
        std::vector<double> on, off;
        for (int round = 0; round < 8; ++round)
            for (bool shown : {true, false}) {
                hud->set_visible(shown);
                hud->set_process_mode(shown ? engine::ProcessMode::Inherit
                                            : engine::ProcessMode::Disabled);
                app.run_frame(1.0 / 60.0);
                for (int i = 0; i < 15; ++i) {
                    auto t0 = Clock::now();
                    app.run_frame(1.0 / 60.0);
                    (shown ? on : off).push_back(ms_since(t0));
                }
            }
        hud->set_visible(true);
        hud->set_process_mode(engine::ProcessMode::Inherit);
        const double with_ms = percentile(on, 0.5), without_ms = percentile(off, 0.5);
        std::printf(
            "with the HUD / without, median of %zu: %.2f / %.2f ms: the HUD with its mini-map "
            "costs %.2f ms (target <= 2 ms)\n",
            on.size(), with_ms, without_ms, with_ms - without_ms);
    }
    if (!shot.empty())
        if (engine::Window* window = app.window()) {
            window->request_capture();
            app.run_frame(1.0 / 60.0);
            if (engine::io::save_png(shot, window->last_capture()))
                std::printf("saved %s\n", shot.c_str());
        }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string shot;
    // The shared data sits beside the source folder (the build's data/ links into it).
    std::error_code ec;
    fs::path source = fs::canonical(engine::io::game_dir() / "data", ec).parent_path();
    fs::path extract = source.parent_path() / "shared/data/osm/monaco.osm.pbf";
    if (const char* shared = std::getenv("GRIVVY_SHARED_DIR"))
        extract = fs::path(shared) / "data/osm/monaco.osm.pbf";
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.starts_with("--shot=")) shot = arg.substr(7);
        if (arg.starts_with("--extract=")) extract = arg.substr(10);
    }
    // A fresh per-user folder: the bench never touches a real save.
    std::string user = (fs::temp_directory_path() / "grivvy-bench-XXXXXX").string();
    if (!mkdtemp(user.data())) return 1;
    engine::io::set_user_dir(user);

    time_conversion(extract, fs::path(user) / "converted");
    std::fflush(stdout);
    engine::os::set_display_server_name("headless");
    std::string densest = time_chunks();
    std::fflush(stdout);
    engine::os::set_display_server_name("");
    if (densest.empty() || !time_frames(densest, shot))
        std::printf("no display: no frames timed\n");
    fs::remove_all(user);
    return 0;
}
