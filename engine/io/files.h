#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Whole-file reads, atomic writes and sorted folder listings. Every call reports failure by
/// its result and never throws.
namespace engine::io {

namespace fs = std::filesystem;

/// Why a whole-file read gave nothing.
enum class ReadError { None, Missing, NotRegular, TooLarge, Failed };

/// The contents of a file, or why there are none.
struct FileRead {
    std::optional<std::string> text;
    ReadError error = ReadError::None;
};

/// Reads a whole regular file of at most `max_bytes` bytes. A FIFO, a device or a folder in
/// the file's place is never read from (nothing can block), and a larger file is not read.
FileRead read_file_checked(const fs::path& path, size_t max_bytes = SIZE_MAX);
/// The whole regular file, or none when it cannot be read.
std::optional<std::string> read_file(const fs::path& path);
/// Writes through a temporary file beside the target, flushed to disk, then renamed over it:
/// a failed write leaves the old file as it was. Makes missing parent folders.
bool write_file_atomic(const fs::path& path, std::string_view contents);
/// Like mkdir -p; true when the folder exists afterwards.
bool make_dirs(const fs::path& path);
/// Deletes a file; true when it is gone afterwards.
bool remove_file(const fs::path& path);
/// Renames (moves) a file, replacing the target.
bool move_file(const fs::path& from, const fs::path& to);
/// Moves `from` to `to`, or, when that name is taken (by anything, a folder too), to the first
/// free one of `to`-2, `to`-3, ...: nothing is ever replaced. The name it took, or none.
std::optional<fs::path> move_to_free_name(const fs::path& from, const fs::path& to);

/// Whether `name` is a temporary file name of `write_file_atomic`: the target's name, ".tmp-"
/// and 12 lowercase hex digits.
bool is_atomic_temporary(std::string_view name);
/// Removes the temporary files that `write_file_atomic` leaves behind when the process dies
/// mid-write: regular files directly in `dir` with such a name, last written at least
/// `min_age` ago (a younger one may belong to a write still running). The number removed.
int remove_stale_temporaries(const fs::path& dir, std::chrono::seconds min_age);
bool exists(const fs::path& path);
bool is_dir(const fs::path& path);
/// Names of the sub-folders, in code-point order; empty when the folder is missing.
std::vector<std::string> list_dirs(const fs::path& dir);
/// Names of the files whose name ends in `extension` (".json"; empty: all), in code-point order.
std::vector<std::string> list_files(const fs::path& dir, std::string_view extension = "");

}  // namespace engine::io
