#include "game/core/save_guard.h"

#include "engine/core/console.h"
#include "engine/io/files.h"
#include "engine/io/format.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"
#include "engine/os/os.h"
#include "game/core/game.h"

namespace grivvy::save_guard {

namespace ej = engine::json;
using engine::io::ReadError;

namespace {

// The first line of each kept file, followed by the run's token and a newline.
constexpr std::string_view BACKUP_HEADER = "grivvy autotest backup ";
constexpr std::string_view NO_SAVE_HEADER = "grivvy autotest nosave ";
constexpr size_t TOKEN_BYTES = 8;
constexpr size_t MAX_HEADER_BYTES = 128;
// A backup kept aside when it is not this save's: "<backup>.stale", "<backup>.stale-2", ...
constexpr std::string_view STALE_SUFFIX = ".stale";

std::string& run_token() {
    static std::string token;
    return token;
}

std::string new_token() {
    uint8_t bytes[TOKEN_BYTES] = {};
    if (!engine::os::crypto_random_bytes(bytes, sizeof bytes)) {
        uint64_t t = engine::os::ticks_usec();
        for (auto& b : bytes) b = static_cast<uint8_t>(t), t >>= 8;
    }
    static const char* HEX = "0123456789abcdef";
    std::string token;
    for (uint8_t b : bytes) token += HEX[b >> 4], token += HEX[b & 15];
    return token;
}

// The token after `header` on the first line, and what follows that line; none when the text
// is not of that form.
std::optional<Kept> parse_kept(std::string_view text, std::string_view header) {
    if (!text.starts_with(header)) return std::nullopt;
    size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view token = text.substr(header.size(), end - header.size());
    if (token.empty()) return std::nullopt;
    return Kept{std::string(token), std::string(text.substr(end + 1))};
}

std::optional<Kept> read_backup() {
    engine::io::FileRead file =
        engine::io::read_file_checked(backup_path(), Game::MAX_SAVE_BYTES + MAX_HEADER_BYTES);
    if (!file.text) return std::nullopt;
    std::optional<Kept> kept = parse_kept(*file.text, BACKUP_HEADER);
    // The kept text must itself be a save: anything else is restored over nothing.
    if (!kept || !Game::parse_save(*kept->save)) return std::nullopt;
    return kept;
}

std::optional<Kept> read_no_save() {
    engine::io::FileRead file = engine::io::read_file_checked(no_save_path(), MAX_HEADER_BYTES);
    if (!file.text) return std::nullopt;
    std::optional<Kept> kept = parse_kept(*file.text, NO_SAVE_HEADER);
    if (!kept || !kept->save->empty()) return std::nullopt;
    kept->save.reset();
    return kept;
}

// A backup that is not restored is moved aside under a name of its own: it may be the only
// copy of some progress.
void set_backup_aside() {
    if (!engine::io::exists(backup_path())) return;
    std::filesystem::path aside = backup_path();
    aside += STALE_SUFFIX;
    if (auto moved = engine::io::move_to_free_name(backup_path(), aside))
        engine::console::log(engine::console::Level::Warn, "Autotest",
                             engine::format("stale self-check backup kept aside as %s",
                                            {moved->filename().string()}));
}

// Drops the kept files without restoring; the no-save marker holds nothing and goes.
void keep_aside() {
    set_backup_aside();
    engine::io::remove_file(no_save_path());
}

enum class SaveNow { Gone, LeftByTheRun, AsKept, Other, Unreadable };

// What the save file on disk is to the run that kept `left`.
SaveNow save_now(const Kept& left) {
    engine::io::FileRead file =
        engine::io::read_file_checked(Game::save_path(), Game::MAX_SAVE_BYTES);
    switch (file.error) {
        case ReadError::None:
            break;
        case ReadError::Missing:
            return SaveNow::Gone;
        case ReadError::TooLarge:
            return SaveNow::Other;
        case ReadError::NotRegular:
        case ReadError::Failed:
            return SaveNow::Unreadable;
    }
    if (left.save && *file.text == *left.save) return SaveNow::AsKept;
    std::optional<Json> save = Game::parse_save(*file.text);
    if (save && ej::text(*save, RUN_KEY) == left.run) return SaveNow::LeftByTheRun;
    return SaveNow::Other;
}

}  // namespace

std::filesystem::path backup_path() { return engine::io::user_path(BACKUP_NAME); }
std::filesystem::path no_save_path() { return engine::io::user_path(NO_SAVE_NAME); }

std::optional<Kept> kept() {
    if (std::optional<Kept> backup = read_backup()) return backup;
    return read_no_save();
}

bool keep(const std::optional<std::string>& save) {
    // One of the two files stands for the kept state, written atomically. Nothing has
    // changed the save yet when this runs, so a crash between the two steps loses nothing.
    std::string token = new_token();
    bool ok = false;
    if (save) {
        engine::io::remove_file(no_save_path());
        std::string text = std::string(BACKUP_HEADER) + token + "\n" + *save;
        ok = engine::io::write_file_atomic(backup_path(), text);
    } else {
        engine::io::remove_file(backup_path());
        ok = engine::io::write_file_atomic(no_save_path(),
                                           std::string(NO_SAVE_HEADER) + token + "\n");
    }
    run_token() = std::move(token);
    return ok;
}

void resume(const Kept& left) { run_token() = left.run; }

const std::string& active_run() { return run_token(); }

bool put_back(const std::optional<std::string>& save) {
    const std::filesystem::path path = Game::save_path();
    bool ok = save ? engine::io::write_file_atomic(path, *save) : engine::io::remove_file(path);
    if (!ok) return false;
    engine::io::remove_file(backup_path());
    engine::io::remove_file(no_save_path());
    run_token().clear();
    return true;
}

bool restore_unfinished_run() {
    // A run that never finished was another process's: this one guards nothing yet.
    run_token().clear();
    if (!engine::io::exists(backup_path()) && !engine::io::exists(no_save_path())) return true;
    std::optional<Kept> left = kept();
    if (!left) {
        keep_aside();
        return true;
    }
    // Both files after a crash inside `keep`, and the backup the damaged one: it stays aside.
    if (!left->save) set_backup_aside();
    switch (save_now(*left)) {
        case SaveNow::Gone:
        case SaveNow::LeftByTheRun:
            return put_back(left->save);
        case SaveNow::AsKept:
            // Killed before it saved anything: the save is the player's already.
            engine::io::remove_file(backup_path());
            engine::io::remove_file(no_save_path());
            return true;
        case SaveNow::Other:
            keep_aside();
            return true;
        case SaveNow::Unreadable:
            return false;
    }
    return false;
}

}  // namespace grivvy::save_guard
