// The scrapbook's outside bytes: the save section and the photo files. The first byte picks
// which: even, the rest is the section's JSON text as the save holds it, read as the scrapbook
// and its viewer read it; odd, the rest is a photo file's bytes, loaded as the viewer loads a
// page's pictures. No entry's name reaches outside the photo folder, a damaged section always
// gives a list for the next photo and keeps what it held, and no picture is larger than the
// viewer's limit.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"
#include "fuzz/support/fuzz_support.h"
#include "game/systems/scrapbook.h"
#include "game/systems/scrapbook_album.h"

namespace album = grivvy::scrapbook_album;
namespace ej = engine::json;
using grivvy::Json;
using grivvy::Scrapbook;

namespace {

bool inside(const std::filesystem::path& path, const std::filesystem::path& dir) {
    return path.parent_path() == dir && path.filename() != ".." && path.filename() != ".";
}

void read_section(std::string_view text) {
    std::optional<Json> section = ej::parse(text);
    if (!section) return;
    Json extra{{std::string(album::SECTION), *section}};
    album::prepare(extra);
    fuzz::require(extra[std::string(album::SECTION)].is_object(), "the section is an object");

    // What the viewer and the counts read.
    const std::filesystem::path dir = engine::io::user_path(album::DIR);
    for (const Json* entry : album::photos(extra)) {
        fuzz::require(entry->is_object(), "a photo is a record");
        (void)Scrapbook::sticker_text(*entry);
        (void)Scrapbook::caption_text(*entry);
        if (auto path = album::photo_path(ej::text(*entry, "file")))
            fuzz::require(inside(*path, dir), "a photo's file is in the photo folder");
    }

    // The next photo always finds its list, and what stood in its place is kept.
    const Json before = extra[std::string(album::SECTION)]["entries"];
    Json& list = album::writable_entries(extra);
    fuzz::require(list.is_array(), "the next photo has its list");
    if (before.is_array())
        fuzz::require(list == before, "a list stays as it was");
    else
        fuzz::require(ej::object(extra, album::SECTION).contains(album::UNREAD_KEY),
                      "a value that is no list is kept");
}

void load_picture(std::span<const uint8_t> bytes) {
    const std::string file = std::string(album::DIR) + "/fuzz.png";
    const std::optional<std::filesystem::path> path = album::photo_path(file);
    fuzz::require(path.has_value(), "the photo's own name is a file");
    const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!engine::io::write_file_atomic(*path, text)) return;
    const album::Photo photo = album::load_photo(file);
    if (photo.state != album::PhotoState::Picture) return;
    fuzz::require(!photo.image.empty() && photo.image.width() <= album::MAX_PHOTO_SIDE &&
                      photo.image.height() <= album::MAX_PHOTO_SIDE,
                  "a loaded picture is within the viewer's limit");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::span<const uint8_t> rest(data + 1, size - 1);
    if (data[0] % 2 == 0)
        read_section(fuzz::text_of(rest.data(), rest.size()));
    else
        load_picture(rest);
    return 0;
}
