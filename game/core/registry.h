#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"
#include "game/core/records.h"

namespace grivvy {

/// The data-pack registry: the first global service. When it starts it loads the base pack,
/// the packs of data/packs and the user's mod packs, merging their records by id (a later
/// record replaces an earlier one whole), and keeps them for the whole run. The game only reads
/// these records; nothing writes them back.
class Registry : public engine::Node {
  public:
    /// The base pack root (in the game folder).
    static constexpr std::string_view BASE_PACK = "data";
    /// The root of the user's mod packs (in the per-user folder).
    static constexpr std::string_view MOD_ROOT = "mods";
    /// A larger pack or configuration file is refused unread (bytes).
    static constexpr size_t MAX_FILE_BYTES = 4u << 20;

    Registry();
    ~Registry() override;
    /// The service, or null while there is none.
    static Registry* get() { return instance_; }

    RecordMap species;
    RecordMap items;  ///< items.json and the items of events.json
    RecordMap blueprints;
    RecordMap dares;
    std::vector<std::string> dare_order;  ///< dare ids in first-loaded order
    RecordMap impulses;                   ///< wish records
    RecordMap events;                     ///< yard-event records
    std::vector<std::string> packs_loaded;

    /// Appends `root` to `packs_loaded` and merges its list files and species.
    void _load_pack(const std::string& root);
    /// The loaded item, or a fresh placeholder record ("Mystery Thing") that is not stored.
    Json get_item(std::string_view id) const;
    /// The loaded species; the first species loaded for an unknown id; {} without any.
    const Json& get_species(std::string_view id) const;
    /// The blueprints whose "unlocked_by_smell" is `smell_id`, in blueprint order.
    std::vector<const Json*> blueprints_unlocked_by(std::string_view smell_id) const;
    /// The plug-in sources registered directly in `folder` ("game/systems"), sorted.
    static std::vector<std::string> scripts_in(std::string_view folder);
    /// The parsed file; none when it is missing, and a warning line when it is not JSON (or
    /// nests too deep), is too large or is no regular file.
    static std::optional<Json> _read_json(std::string_view path);
    /// The parsed text of the file `path`; none with the warning line when it is too large or
    /// not JSON.
    static std::optional<Json> parse_json(std::string_view text, std::string_view path);
    /// Merges one pack file's bytes as `_load_pack` merges the file of that name: `file` is its
    /// name inside the pack ("items.json", "events.json", "species/dog.json"; other names add
    /// nothing), `path` the name its warning lines show.
    void merge_pack_text(std::string_view file, std::string_view text, std::string_view path);

    /// Every pack root in load order: the base pack, data/packs/<name>, mods/<name>.
    static std::vector<std::string> pack_roots();
    /// Where a pack path lives: mods/... in the per-user folder, anything else relative in the
    /// game folder; an absolute path stays as it is.
    static std::filesystem::path resolve(std::string_view path);

  protected:
    void ready() override;

  private:
    void merge_records(const Json& doc, std::string_view key, RecordMap& into, bool dares);
    void merge_species_record(const Json& doc);
    /// The bytes of a pack or configuration file; none when it is missing, and a warning line
    /// when it is too large or cannot be read.
    static std::optional<std::string> read_text(std::string_view path);

    static Registry* instance_;
};

}  // namespace grivvy
