#pragma once
#include <string>
#include <string_view>

#include "engine/core/color.h"
#include "game/core/records.h"

namespace grivvy {

/// The numbers and texts of one gear record, read with their defaults; values a mod pack could
/// make harmful (a negative cap of balls, a glide that climbs) are kept in a sane range.
struct GearRecord {
    std::string id;
    std::string name;                  ///< display name, a translation key ("" for the id)
    std::string hint;                  ///< one-line explanation, a translation key
    engine::Color color{1, 1, 1, 1};   ///< colour of the look, the chest's text and the toast
    float jump_mult = 1.25f;           ///< bounce_booties: factor on the jump velocity
    float min_impact = 4.0f;           ///< bounce_booties: landing speed that bounces (m/s)
    float bounce_keep = 0.7f;          ///< bounce_booties: share of that speed given back
    float glide_fall_speed = -2.0f;    ///< cape_glider: vertical speed the glide holds (m/s)
    float glide_forward_boost = 3.0f;  ///< cape_glider: forward speed it tops up to (m/s)
    float cooldown = 0.3f;             ///< ball_hat: time between launches (s)
    int max_live = 8;                  ///< ball_hat: most launched balls alive at once
    std::string item = "ball";         ///< ball_hat: item record of the launched body
    float speed = 13.0f;               ///< ball_hat: forward launch speed (m/s)
    float lift = 3.0f;                 ///< ball_hat: upward launch speed (m/s)

    static GearRecord from(const Json& record);
    /// The translated name, or the id when the record has none.
    std::string shown_name() const;
};

/// Gear records and the gear save state: the gear files of the packs under data/packs (read
/// from disk on every call, never every frame), the chest list, and the save section "gear"
/// with the gear owned by the whole game and what each player wears. Static operations only.
class GearDB {
  public:
    GearDB() = delete;

    /// The save section's key in `Game::extra`.
    static constexpr std::string_view KEY = "gear";
    /// Where the gear files are: one per folder of this folder, in name order.
    static constexpr std::string_view PACKS_FOLDER = "data/packs";
    static constexpr std::string_view FILE_NAME = "gear.json";

    /// Gear id to record, merged over every pack's file (a later pack's record replaces an
    /// earlier one whole); empty without data/packs.
    static RecordMap defs();
    /// The chest lists of every pack's file joined in pack order, unfiltered.
    static Json chests();
    /// The live save section, created as {"owned": [], "equipped": {}} on first use and
    /// repaired on every access: a wrong type counts as absent.
    static Json& state();
    /// The live `owned` list: gear ids in unlock order, ids without a record included.
    static Json& owned();
    static bool is_owned(std::string_view id);
    /// Adds the id to `owned` and saves; false when it was owned already.
    static bool unlock(const std::string& id);
    /// Adds every id of `defs()` not owned yet, in that order, then saves (also when nothing
    /// was added).
    static void unlock_all();
    /// The record of an id, {} for an id without one.
    static Json def_of(std::string_view id);
    /// What player `player_index` wears in the save ("" for nothing).
    static std::string equipped_of(int player_index);
    /// Writes what player `player_index` wears into the save state, without saving.
    static void set_equipped(int player_index, const std::string& id);
};

}  // namespace grivvy
