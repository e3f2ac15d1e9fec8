#pragma once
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
    /// The parsed file; none when it is missing, and a warning line when it is not JSON.
    static std::optional<Json> _read_json(std::string_view path);

    /// Every pack root in load order: the base pack, data/packs/<name>, mods/<name>.
    static std::vector<std::string> pack_roots();
    /// Where a pack path lives: mods/... in the per-user folder, anything else relative in the
    /// game folder; an absolute path stays as it is.
    static std::filesystem::path resolve(std::string_view path);

  protected:
    void ready() override;

  private:
    void merge_list(const std::string& root, const char* file, const char* key, RecordMap& into,
                    bool dares);
    void merge_species(const std::string& root);

    static Registry* instance_;
};

}  // namespace grivvy
