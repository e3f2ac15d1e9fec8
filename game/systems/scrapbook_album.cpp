/*
 * Keeps the photo list inside the save's JSON usable and turns an entry's file text into a path, a
 * deletion or a decoded picture. writable_entries repairs the section by way of prepare before it
 * hands out the list, while entries and photos take the save as const and change nothing. Deleting
 * and loading both get their path from photo_path, so one name check stands in front of both.
 */
#include "game/systems/scrapbook_album.h"

#include <utility>

#include "engine/io/files.h"
#include "engine/io/image_codec.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"

namespace grivvy::scrapbook_album {

namespace ej = engine::json;

namespace {

const Json& empty_list() {
    static const Json list = Json::array();
    return list;
}

/// A single file name: no folder part, nothing that climbs out of the folder.
bool plain_name(std::string_view name) {
    // The explicit length 3 keeps the NUL in the search set; without it the set would end at the
    // backslash. A double dot is refused anywhere, so "a..b.png" fails too.
    return !name.empty() && name.find_first_of(std::string_view("/\\\0", 3)) == name.npos &&
           name.find("..") == name.npos;
}

}  // namespace

void prepare(Json& extra) {
    if (!extra.is_object()) return;
    Json& section = extra[std::string(SECTION)];
    if (!section.is_object()) section = Json::object();
    if (!section.contains("entries")) section["entries"] = Json::array();
}

Json& writable_entries(Json& extra) {
    prepare(extra);
    Json& section = extra[std::string(SECTION)];
    if (!section["entries"].is_array()) {
        // Kept, not lost: the first such value stays where the game never reads it. (Adding a
        // key may move the others, so "entries" is looked up again after.)
        Json old = std::exchange(section["entries"], Json::array());
        if (!section.contains(UNREAD_KEY)) section[std::string(UNREAD_KEY)] = std::move(old);
    }
    return section["entries"];
}

const Json& entries(const Json& extra) {
    const Json& list = ej::array(ej::object(extra, SECTION), "entries");
    return list.is_array() ? list : empty_list();
}

// The pointers aim into the save's own list, so they hold only until that list changes.
std::vector<const Json*> photos(const Json& extra) {
    std::vector<const Json*> out;
    for (const Json& entry : entries(extra))
        if (entry.is_object()) out.push_back(&entry);
    return out;
}

// "scrapbook/a.png" leaves the name "a.png" and passes; "scrapbook/" leaves an empty name and
// "scrapbook/x/a.png" leaves a slash, so both give none.
std::optional<std::filesystem::path> photo_path(std::string_view file) {
    const std::string prefix = std::string(DIR) + "/";
    if (!file.starts_with(prefix)) return std::nullopt;
    const std::string_view name = file.substr(prefix.size());
    if (!plain_name(name)) return std::nullopt;
    return engine::io::user_path(DIR) / std::string(name);
}

bool delete_photo(std::string_view file) {
    const std::optional<std::filesystem::path> path = photo_path(file);
    return path && engine::io::exists(*path) && engine::io::remove_file(*path);
}

std::optional<engine::Image> decode_photo(std::span<const uint8_t> bytes) {
    return engine::io::decode_png(bytes, MAX_PHOTO_SIDE);
}

Photo load_photo(std::string_view file) {
    // No file at all: photos taken without a display have none.
    if (file.empty()) return {};
    const std::optional<std::filesystem::path> path = photo_path(file);
    if (!path) return {PhotoState::Unreadable, {}};
    const engine::io::FileRead read = engine::io::read_file_checked(*path, MAX_PHOTO_BYTES);
    // Tested first so that a deleted file gives the Placeholder state; the check below turns other
    // failed reads into Unreadable.
    if (read.error == engine::io::ReadError::Missing) return {};
    if (!read.text) return {PhotoState::Unreadable, {}};
    const auto* bytes = reinterpret_cast<const uint8_t*>(read.text->data());
    std::optional<engine::Image> image = decode_photo(std::span(bytes, read.text->size()));
    if (!image) return {PhotoState::Unreadable, {}};
    return {PhotoState::Picture, std::move(*image)};
}

}  // namespace grivvy::scrapbook_album
