#pragma once
#include <filesystem>
#include <string_view>

/// The two folders of the game: the read-only game folder (with data/ and assets/) and the
/// per-user folder (save file, mods, photos).
namespace engine::io {

/// `GRIVVY_GAME_DIR`, else the folder of the executable (or the nearest parent of it that
/// holds a data/ folder).
std::filesystem::path game_dir();
/// `GRIVVY_USER_DIR`, else `$XDG_DATA_HOME/grivvy`, else `~/.local/share/grivvy`; made on
/// first use.
std::filesystem::path user_dir();
/// Overrides for tests and tools (an empty path goes back to the rules above).
void set_game_dir(const std::filesystem::path& dir);
void set_user_dir(const std::filesystem::path& dir);

/// `game_dir() / rel`, `user_dir() / rel`.
std::filesystem::path game_path(std::string_view rel);
std::filesystem::path user_path(std::string_view rel);

}  // namespace engine::io
