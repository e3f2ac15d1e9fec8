#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/image.h"
#include "game/core/records.h"

/// The scrapbook's save section and photo files, as the scrapbook system writes them and its
/// viewer reads them. Everything here comes from the save and the per-user folder, so it is
/// read with care: a damaged section never crashes a photo, and no name from the save reaches
/// a file outside the photo folder.
namespace grivvy::scrapbook_album {

/// The section's key in `Game::extra`.
inline constexpr std::string_view SECTION = "scrapbook";
/// The photos' folder in the per-user folder; an entry's `file` begins with it and a "/".
inline constexpr std::string_view DIR = "scrapbook";
/// Where a section whose `entries` was not a list keeps that value once a photo needs the list.
inline constexpr std::string_view UNREAD_KEY = "entries_unread";
/// A photo file larger than this is not read (bytes).
inline constexpr size_t MAX_PHOTO_BYTES = 32u << 20;
/// A photo that declares a wider or taller picture is not decoded (px).
inline constexpr int MAX_PHOTO_SIDE = 4096;

/// Makes the section an object (replacing any other value) that holds an `entries` list: a
/// missing list is added; one of another type is left where it is, read as no entries.
void prepare(Json& extra);
/// The section's live `entries` list, made when missing; a non-list value there is moved to
/// `UNREAD_KEY` first (kept in the file, never shown), so a new photo always has its list.
Json& writable_entries(Json& extra);
/// The section's entries as they stand: the list, or a shared empty one when the section or
/// its list is missing or of another type.
const Json& entries(const Json& extra);
/// The entries that are records, oldest first: the photos. Anything else in the list stays in
/// the save but is never shown or counted.
std::vector<const Json*> photos(const Json& extra);

/// The file of an entry's `file` text, "scrapbook/<name>" with a plain file name; none for any
/// other text (empty, another folder, a name with "/", "\\" or "..", a NUL).
std::optional<std::filesystem::path> photo_path(std::string_view file);
/// Deletes a photo file named by an entry; false, with nothing touched, when the name is
/// refused or no such file exists.
bool delete_photo(std::string_view file);

/// What the viewer has for an entry's picture.
enum class PhotoState {
    Placeholder,  ///< no file, or the file is gone: the plain placeholder
    Unreadable,   ///< a refused name, or bytes that are no photo: no picture
    Picture,      ///< the photo
};
struct Photo {
    PhotoState state = PhotoState::Placeholder;
    engine::Image image;  ///< the decoded picture (Picture only)
};
/// A photo file's bytes as a picture: none when they are not a PNG, or when the PNG declares
/// more than `MAX_PHOTO_SIDE` pixels a side (refused before anything is decoded).
std::optional<engine::Image> decode_photo(std::span<const uint8_t> bytes);
/// The picture of an entry's `file` text, read from disk now.
Photo load_photo(std::string_view file);

}  // namespace grivvy::scrapbook_album
