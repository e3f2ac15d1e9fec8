// Times the start of the three services (registry, game state with its save, translations) on
// large inputs, each at n and 2n: a save of many smells, a save section of many keys, and a mod
// catalog of many messages. Linear loading shows a ratio near 2 between the two sizes; a search
// per insert would show 4. Headless; one run of each size (the inputs are built in memory first).
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/io/files.h"
#include "engine/io/paths.h"
#include "engine/os/os.h"
#include "game/core/services.h"

namespace {

namespace fs = std::filesystem;

std::string smells_save(int n) {
    std::string text = R"({"bones": 1, "smells": [)";
    for (int i = 0; i < n; ++i)
        text.append(i ? ",\n    \"s" : "\n    \"s").append(std::to_string(i)).append("\"");
    return text.append("]}");
}

std::string keys_object(int n, const char* prefix, const char* value) {
    std::string text = "{";
    for (int i = 0; i < n; ++i)
        text.append(i ? ",\"" : "\"")
            .append(prefix)
            .append(std::to_string(i))
            .append("\":")
            .append(value);
    return text.append("}");
}

std::string keys_save(int n) {
    return std::string(R"({"bones": 1, "extra": {"big": )")
        .append(keys_object(n, "k", "1"))
        .append("}}");
}

std::string catalog(int n) {
    return std::string(R"({"messages": )").append(keys_object(n, "m", "\"x\"")).append("}");
}

// Milliseconds from nothing to the three services started, with `user_file` written first.
double start_ms(const fs::path& user, const std::string& rel, const std::string& text) {
    fs::remove_all(user);
    fs::create_directories(user);
    engine::io::write_file_atomic(user / rel, text);
    auto t0 = std::chrono::steady_clock::now();
    {
        engine::SceneTree tree;
        grivvy::start_services(tree);
        tree.step();
    }
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

}  // namespace

int main() {
    std::string tmpl = "/tmp/grivvy-bench-XXXXXX";
    if (!mkdtemp(tmpl.data())) return 1;
    const fs::path user = tmpl;
    engine::io::set_user_dir(user);
    engine::os::set_display_server_name("headless");
    engine::console::set_sink([](std::string_view, bool) {});

    struct Input {
        const char* name;
        const char* file;
        std::function<std::string(int)> make;
        int n;
    };
    const std::vector<Input> inputs = {
        {"save smells", "grivvy_save.json", smells_save, 100'000},
        {"save section keys", "grivvy_save.json", keys_save, 50'000},
        {"catalog messages", "mods/big/i18n/pt_BR/big.json", catalog, 100'000},
    };
    const double empty = start_ms(user, "none.txt", "");
    std::printf("services on an empty user folder: %.1f ms\n", empty);
    for (const Input& in : inputs) {
        const std::string small = in.make(in.n), large = in.make(2 * in.n);
        const double a = start_ms(user, in.file, small) - empty;
        const double b = start_ms(user, in.file, large) - empty;
        std::printf("%-18s n=%-7d %8.1f ms (%4.1f MB)   2n %8.1f ms (%4.1f MB)   ratio %.2f\n",
                    in.name, in.n, a, small.size() / 1e6, b, large.size() / 1e6, b / a);
    }
    engine::console::set_sink({});
    fs::remove_all(user);
    return 0;
}
