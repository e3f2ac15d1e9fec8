/*
 * Gives the process a throwaway per-user folder and stops it when a checked property fails. init()
 * keeps the folder's path in one function-local static, which a repeated call tests and the exit
 * handler deletes by.
 */
#include "fuzz/support/fuzz_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/io/json.h"
#include "engine/io/paths.h"

namespace fuzz {
namespace {

std::filesystem::path& user_folder() {
    static std::filesystem::path dir;
    return dir;
}

void remove_user_folder() {
    std::error_code ec;
    if (!user_folder().empty()) std::filesystem::remove_all(user_folder(), ec);
}

}  // namespace

void init() {
    if (!user_folder().empty()) return;
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "grivvy-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("fuzz: cannot make a temporary user folder");
        std::abort();
    }
    // mkdtemp has replaced the X's in place, so pattern now holds the real folder's name.
    user_folder() = pattern;
    // Both ways the game finds the per-user folder lead here, also for code that reads the
    // environment itself.
    setenv("GRIVVY_USER_DIR", pattern.c_str(), 1);
    engine::io::set_user_dir(pattern);
    // The static path was constructed before this registration, so it is destroyed only after the
    // handler has used it.
    std::atexit(remove_user_folder);
}

// Recurses through arrays and object values; integers, strings and null count as finite.
bool all_finite(const nlohmann::ordered_json& value) {
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (!value.is_structured()) return true;
    for (const auto& child : value)
        if (!all_finite(child)) return false;
    return true;
}

void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz: broken property: %s\n", what);
    std::abort();
}

}  // namespace fuzz
