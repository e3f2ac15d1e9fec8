#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

/// Keeps the player's save safe across a self-check run, which saves as it plays: the save as
/// it stood at the run's start is kept on disk beside it until the run puts it back, so a run
/// that crashed or was killed in between is put right at the next start of the game. Every save
/// the run writes carries the run's token, so the next start restores only over a save that
/// the dead run itself left, never over one made since.
namespace grivvy::save_guard {

/// Per-user files: the kept save text, or the marker that there was no save file. Each begins
/// with a line naming the run's token.
inline constexpr std::string_view BACKUP_NAME = "grivvy_save.json.autotest-backup";
inline constexpr std::string_view NO_SAVE_NAME = "grivvy_save.json.autotest-nosave";
/// The top-level save key that holds the token of the run that wrote the save.
inline constexpr std::string_view RUN_KEY = "autotest_run";

std::filesystem::path backup_path();
std::filesystem::path no_save_path();

/// What a guarded run keeps: its token and the save text (none: there was no save file).
struct Kept {
    std::string run;
    std::optional<std::string> save;
};

/// What a run that never finished kept; none when nothing is kept, or when what is there does
/// not parse (an old or damaged file).
std::optional<Kept> kept();

/// Starts guarding a new run: keeps `save` (none: there is no save file) on disk until
/// `put_back` and marks every later save of this process with the run's token. False when it
/// could not be written.
bool keep(const std::optional<std::string>& save);
/// Goes on guarding the run that kept `left` (its files stay as they are).
void resume(const Kept& left);
/// The token of the run this process guards; empty when none.
const std::string& active_run();

/// Rewrites the save file with exactly `save`, or deletes it when `save` is none; drops what
/// `keep` wrote and ends the guarded run once that worked. False (and everything left as it
/// was) when it did not.
bool put_back(const std::optional<std::string>& save);

/// Puts back what a run that never finished kept, when the save file is still the one that run
/// left (or is gone). A save made since is left alone and the stale backup kept aside under a
/// name of its own; so is a backup that does not parse. Nothing is touched while the save
/// cannot be read. Call it before the save is loaded. True when nothing is kept afterwards.
bool restore_unfinished_run();

}  // namespace grivvy::save_guard
