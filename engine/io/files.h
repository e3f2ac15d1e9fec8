#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Whole-file reads, atomic writes and sorted folder listings. Every call reports failure by
/// its result and never throws.
namespace engine::io {

namespace fs = std::filesystem;

/// The whole file, or none when it cannot be read.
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
bool exists(const fs::path& path);
bool is_dir(const fs::path& path);
/// Names of the sub-folders, in code-point order; empty when the folder is missing.
std::vector<std::string> list_dirs(const fs::path& dir);
/// Names of the files whose name ends in `extension` (".json"; empty: all), in code-point order.
std::vector<std::string> list_files(const fs::path& dir, std::string_view extension = "");

}  // namespace engine::io
