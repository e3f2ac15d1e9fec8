#include "engine/io/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>

namespace engine::io {
namespace fs = std::filesystem;
namespace {

struct Overrides {
    std::mutex lock;
    fs::path game, user;
};
Overrides& overrides() {
    static Overrides o;
    return o;
}

fs::path env_path(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? fs::path(v) : fs::path();
}

// The executable's folder, or the nearest parent of it with a data/ folder (a build folder
// inside the checkout finds the checkout's data). Fixed for the run, so found once.
const fs::path& exe_game_dir() {
    static const fs::path dir = [] {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        fs::path start = ec ? fs::current_path(ec) : exe.parent_path();
        for (fs::path p = start; !p.empty(); p = p.parent_path()) {
            if (fs::is_directory(p / "data", ec)) return p;
            if (p == p.parent_path()) break;
        }
        return start;
    }();
    return dir;
}

fs::path home_dir() {
    fs::path home = env_path("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return fs::temp_directory_path();
}

// A relative path under `base`: a leading '/' must not escape the folder.
fs::path under(const fs::path& base, std::string_view rel) {
    while (!rel.empty() && rel.front() == '/') rel.remove_prefix(1);
    return rel.empty() ? base : base / fs::path(rel);
}

}  // namespace

fs::path game_dir() {
    {
        Overrides& o = overrides();
        std::lock_guard guard(o.lock);
        if (!o.game.empty()) return o.game;
    }
    fs::path from_env = env_path("GRIVVY_GAME_DIR");
    return from_env.empty() ? exe_game_dir() : from_env;
}

fs::path user_dir() {
    fs::path dir;
    {
        Overrides& o = overrides();
        std::lock_guard guard(o.lock);
        dir = o.user;
    }
    if (dir.empty()) dir = env_path("GRIVVY_USER_DIR");
    if (dir.empty()) {
        // XDG asks to ignore a relative XDG_DATA_HOME.
        fs::path xdg = env_path("XDG_DATA_HOME");
        dir = xdg.is_absolute() ? xdg / "grivvy" : home_dir() / ".local/share/grivvy";
    }
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) fs::create_directories(dir, ec);
    return dir;
}

void set_game_dir(const fs::path& dir) {
    Overrides& o = overrides();
    std::lock_guard guard(o.lock);
    o.game = dir;
}

void set_user_dir(const fs::path& dir) {
    Overrides& o = overrides();
    std::lock_guard guard(o.lock);
    o.user = dir;
}

fs::path game_path(std::string_view rel) { return under(game_dir(), rel); }
fs::path user_path(std::string_view rel) { return under(user_dir(), rel); }

}  // namespace engine::io
