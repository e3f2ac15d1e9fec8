#include "game/core/save_guard.h"

#include "engine/io/files.h"
#include "engine/io/paths.h"
#include "game/core/game.h"

namespace grivvy::save_guard {

std::filesystem::path backup_path() { return engine::io::user_path(BACKUP_NAME); }
std::filesystem::path no_save_path() { return engine::io::user_path(NO_SAVE_NAME); }

std::optional<std::optional<std::string>> kept() {
    if (engine::io::exists(backup_path())) {
        // An unreadable backup is no backup: the run that finds it keeps the save it sees.
        if (std::optional<std::string> text = engine::io::read_file(backup_path()))
            return std::optional<std::string>(std::move(*text));
    }
    if (engine::io::exists(no_save_path())) return std::optional<std::string>();
    return std::nullopt;
}

bool keep(const std::optional<std::string>& save) {
    // One of the two files stands for the kept state, written atomically. Nothing has
    // changed the save yet when this runs, so a crash between the two steps loses nothing.
    if (save) {
        engine::io::remove_file(no_save_path());
        return engine::io::write_file_atomic(backup_path(), *save);
    }
    engine::io::remove_file(backup_path());
    return engine::io::write_file_atomic(no_save_path(), "");
}

bool put_back(const std::optional<std::string>& save) {
    const std::filesystem::path path = Game::save_path();
    bool ok = save ? engine::io::write_file_atomic(path, *save) : engine::io::remove_file(path);
    if (!ok) return false;
    engine::io::remove_file(backup_path());
    engine::io::remove_file(no_save_path());
    return true;
}

bool restore_unfinished_run() {
    std::optional<std::optional<std::string>> left = kept();
    if (!left) return true;
    return put_back(*left);
}

}  // namespace grivvy::save_guard
