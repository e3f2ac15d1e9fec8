/*
 * Reads the JSON files of every pack at start and merges their records into the public maps.
 * ready() walks pack_roots() in order, _load_pack() reads each file, and merge_pack_text() picks
 * the target map from the file's name inside the pack. A put under a known id replaces the record,
 * so the order of roots decides which pack wins. A file that cannot be read or parsed is skipped
 * and loading goes on. Paths keep their short pack form for messages and pass through resolve()
 * when the disk is touched.
 */
#include "game/core/registry.h"

#include <iterator>

#include "engine/core/console.h"
#include "engine/core/plugins.h"
#include "engine/io/files.h"
#include "engine/io/format.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"

namespace grivvy {

namespace ej = engine::json;

namespace {

// The list files of a pack, in the order they are merged.
struct ListFile {
    std::string_view file;
    std::string_view key;
    // A pointer to a member, so the table can be a constant and merge_pack_text() applies it to
    // its own object with this->*.
    RecordMap Registry::*into;
    // When true, new ids are also appended to dare_order.
    bool dares;
};
// Rows of the same file must stand next to each other, because _load_pack() compares a row only
// with the one before it. events.json follows items.json, so within one pack its item replaces an
// items.json item with the same id.
constexpr ListFile LIST_FILES[] = {
    {"items.json", "items", &Registry::items, false},
    {"blueprints.json", "blueprints", &Registry::blueprints, false},
    {"dares.json", "dares", &Registry::dares, true},
    {"impulses.json", "impulses", &Registry::impulses, false},
    {"events.json", "events", &Registry::events, false},
    {"events.json", "items", &Registry::items, false},
};
constexpr std::string_view SPECIES_FOLDER = "species";

}  // namespace

Registry* Registry::instance_ = nullptr;

Registry::Registry() : Node("Registry") { instance_ = this; }

Registry::~Registry() {
    // Leaves the pointer alone when another Registry has since taken it over.
    if (instance_ == this) instance_ = nullptr;
}

void Registry::ready() {
    for (const std::string& root : pack_roots()) _load_pack(root);
    // Builds a quoted list for the log line, for example ["data", "mods/hats"].
    std::string packs = "[";
    for (size_t i = 0; i < packs_loaded.size(); ++i)
        packs += (i ? ", \"" : "\"") + packs_loaded[i] + "\"";
    packs += "]";
    engine::console::log(
        engine::console::Level::Info, "Registry",
        engine::format(
            "packs=%s species=%d items=%d blueprints=%d dares=%d events=%d",
            {packs, species.size(), items.size(), blueprints.size(), dares.size(), events.size()}));
}

std::vector<std::string> Registry::pack_roots() {
    // The base pack goes first so that every other pack can replace its records; mods go last and
    // can replace those of both.
    std::vector<std::string> roots{std::string(BASE_PACK)};
    std::string packs = std::string(BASE_PACK) + "/packs";
    for (const std::string& name : engine::io::list_dirs(resolve(packs)))
        roots.push_back(packs + "/" + name);
    for (const std::string& name : engine::io::list_dirs(resolve(MOD_ROOT)))
        roots.push_back(std::string(MOD_ROOT) + "/" + name);
    return roots;
}

std::filesystem::path Registry::resolve(std::string_view path) {
    std::filesystem::path p(path);
    if (p.is_absolute()) return p;
    // The slash belongs to the test: "mods/hats" goes to the per-user folder, but "mods_old/hats"
    // stays in the game folder. The bare root must match as well, since pack_roots() lists it.
    if (path == MOD_ROOT || path.starts_with(std::string(MOD_ROOT) + "/"))
        return engine::io::user_path(path);
    return engine::io::game_path(path);
}

std::optional<Json> Registry::_read_json(std::string_view path) {
    std::optional<std::string> text = read_text(path);
    return text ? parse_json(*text, path) : std::nullopt;
}

std::optional<std::string> Registry::read_text(std::string_view path) {
    using engine::io::ReadError;
    engine::io::FileRead file = engine::io::read_file_checked(resolve(path), MAX_FILE_BYTES);
    switch (file.error) {
        case ReadError::None:
        // A missing file is normal and stays silent, because _load_pack() tries each list file in
        // every pack and a pack may carry only some of them.
        case ReadError::Missing:
            break;
        case ReadError::TooLarge:
            engine::console::log(engine::console::Level::Warn, "Registry",
                                 engine::format("%s is over %d bytes", {path, MAX_FILE_BYTES}));
            break;
        case ReadError::NotRegular:
        case ReadError::Failed:
            engine::console::log(engine::console::Level::Warn, "Registry",
                                 engine::format("could not read %s", {path}));
            break;
    }
    // The switch decides only about the warning; whatever text the read produced is passed on.
    return std::move(file.text);
}

std::optional<Json> Registry::parse_json(std::string_view text, std::string_view path) {
    // The limit is tested again because text can also arrive here without passing through
    // read_text().
    if (text.size() > MAX_FILE_BYTES) {
        engine::console::log(engine::console::Level::Warn, "Registry",
                             engine::format("%s is over %d bytes", {path, MAX_FILE_BYTES}));
        return std::nullopt;
    }
    std::optional<Json> parsed = ej::parse(text);
    if (!parsed)
        engine::console::log(engine::console::Level::Warn, "Registry",
                             engine::format("could not parse %s", {path}));
    return parsed;
}

void Registry::_load_pack(const std::string& root) {
    // Recorded before any file is read, so a pack that adds no records is still listed.
    packs_loaded.push_back(root);
    for (size_t i = 0; i < std::size(LIST_FILES); ++i) {
        // A file of two lists is read once here and parsed once for each list.
        const std::string_view file = LIST_FILES[i].file;
        // For events.json, the first row's call already merges both its events and its items, so
        // the second row is skipped.
        if (i > 0 && LIST_FILES[i - 1].file == file) continue;
        const std::string path = root + "/" + std::string(file);
        if (std::optional<std::string> text = read_text(path)) merge_pack_text(file, *text, path);
    }
    const std::string folder = root + "/" + std::string(SPECIES_FOLDER);
    for (const std::string& name : engine::io::list_files(resolve(folder), ".json")) {
        const std::string path = folder + "/" + name;
        if (std::optional<std::string> text = read_text(path))
            merge_pack_text(std::string(SPECIES_FOLDER) + "/" + name, *text, path);
    }
}

void Registry::merge_pack_text(std::string_view file, std::string_view text,
                               std::string_view path) {
    // The loop does not stop at the first match: events.json matches two rows and is parsed once
    // for each.
    for (const ListFile& list : LIST_FILES) {
        if (file != list.file) continue;
        std::optional<Json> doc = parse_json(text, path);
        if (doc) merge_records(*doc, list.key, this->*list.into, list.dares);
    }
    std::string_view name = file;
    // The slash is checked after the prefix, so "species/dog.json" passes while
    // "species_old/dog.json" does not.
    if (name.starts_with(SPECIES_FOLDER) && name.substr(SPECIES_FOLDER.size()).starts_with('/') &&
        name.ends_with(".json"))
        if (std::optional<Json> doc = parse_json(text, path)) merge_species_record(*doc);
}

void Registry::merge_records(const Json& doc, std::string_view key, RecordMap& into,
                             bool is_dares) {
    const Json* list = ej::find(doc, key);
    // A document without this key, or with something other than a list under it, adds nothing.
    if (!list || !list->is_array()) return;
    for (const Json& entry : *list) {
        // Only objects with a text id count; anything else in a mod pack is passed over.
        std::string id = ej::text(entry, "id");
        if (!entry.is_object() || id.empty()) continue;
        // put() returns true only for a new id, so a dare redefined by a later pack keeps its
        // first place in dare_order and is not listed twice.
        if (into.put(id, entry) && is_dares) dare_order.push_back(id);
    }
}

void Registry::merge_species_record(const Json& doc) {
    std::string id = ej::text(doc, "id");
    // The id comes from the document and not from the file name, so two files with the same id
    // share one record and the later one wins.
    if (!id.empty()) species.put(id, doc);
}

Json Registry::get_item(std::string_view id) const {
    // Returned by value, so a caller may change its copy without touching the loaded record.
    if (const Json* item = items.find(id)) return *item;
    // The placeholder carries the requested id, and its "placeholder" flag tells it apart from a
    // loaded item.
    return Json{{"id", std::string(id)}, {"name", "Mystery Thing"},
                {"shape", "box"},        {"size", {0.3, 0.3, 0.3}},
                {"mass", 0.5},           {"color", "#ff00ff"},
                {"bounce", 0.2},         {"placeholder", true}};
}

const Json& Registry::get_species(std::string_view id) const {
    if (const Json* s = species.find(id)) return *s;
    if (!species.empty()) return (*species.begin()).record;
    return species.get("");  // the shared empty record
}

std::vector<const Json*> Registry::blueprints_unlocked_by(std::string_view smell_id) const {
    std::vector<const Json*> out;
    // The entry holds references, so &bp is the address of the stored record and not of a loop
    // copy. The pointers last as long as those records stay in blueprints.
    for (auto [id, bp] : blueprints)
        if (ej::text(bp, "unlocked_by_smell") == smell_id) out.push_back(&bp);
    return out;
}

std::vector<std::string> Registry::scripts_in(std::string_view folder) {
    return engine::Plugins::scripts_in(folder);
}

}  // namespace grivvy
