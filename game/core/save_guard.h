#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

/// Keeps the player's save safe across a self-check run, which saves as it plays: the save as
/// it stood at the run's start is kept on disk beside it until the run puts it back, so a run
/// that crashed or was killed in between is put right at the next start of the game.
namespace grivvy::save_guard {

/// Per-user files: the kept save text, or the marker that there was no save file.
inline constexpr std::string_view BACKUP_NAME = "grivvy_save.json.autotest-backup";
inline constexpr std::string_view NO_SAVE_NAME = "grivvy_save.json.autotest-nosave";

std::filesystem::path backup_path();
std::filesystem::path no_save_path();

/// What a run that never finished kept: none when nothing is kept; else the save text it
/// kept, or none inside when there was no save file then.
std::optional<std::optional<std::string>> kept();

/// Keeps `save` (none: there is no save file) on disk until `put_back`. False when it could not
/// be written.
bool keep(const std::optional<std::string>& save);

/// Rewrites the save file with exactly `save`, or deletes it when `save` is none; drops what
/// `keep` wrote once that worked. False (and everything left as it was) when it did not.
bool put_back(const std::optional<std::string>& save);

/// Puts back what a run that never finished kept, if anything. Call it before the save is
/// loaded. True when nothing is kept afterwards.
bool restore_unfinished_run();

}  // namespace grivvy::save_guard
