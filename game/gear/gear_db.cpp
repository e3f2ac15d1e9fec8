/*
 * Reads gear records and chest lists from the pack files and keeps the gear part of the save.
 * Record lookups go through pack_files, which parses the files anew on each call, so they return
 * copies. Ownership and equipment go through state, which repairs the section before it hands out
 * a reference into the live data; is_owned relies on that repair and reads entries without
 * checking their type. unlock and unlock_all save the game, while set_equipped does not.
 */
#include "game/gear/gear_db.h"

#include <algorithm>
#include <string>

#include "engine/io/files.h"
#include "engine/io/json.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/core/registry.h"

namespace grivvy {

namespace ej = engine::json;

namespace {

/// The parsed gear file of every folder of data/packs, in name order; a missing or malformed
/// file gives nothing (the malformed one with the registry's warning).
std::vector<Json> pack_files() {
    std::vector<Json> out;
    const std::string packs(GearDB::PACKS_FOLDER);
    for (const std::string& name : engine::io::list_dirs(Registry::resolve(packs))) {
        std::optional<Json> doc =
            Registry::_read_json(packs + "/" + name + "/" + std::string(GearDB::FILE_NAME));
        // A file whose top level is an array or a plain value is skipped too, so the callers can
        // look up keys in each document.
        if (doc && doc->is_object()) out.push_back(std::move(*doc));
    }
    return out;
}

/// A live section when there is a game, else one of this run's own (tests without services).
Json& extra_section() {
    // Static, because callers get a reference to it and a write from one call has to be there in
    // the next.
    static Json no_game = Json::object();
    Game* game = Game::get();
    return game ? game->extra() : no_game;
}

}  // namespace

// ---- GearRecord ----

GearRecord GearRecord::from(const Json& r) {
    GearRecord g;
    // The fallback passed in is the member's own default, so a missing key leaves the struct's
    // value. Out of range, a `bounce_keep` of 1.5 becomes 1.0 and a `glide_fall_speed` of 5
    // becomes 0.
    auto f = [&](const char* key, float fallback, double lo, double hi) {
        return float(ej::clamped(r, key, fallback, lo, hi));
    };
    g.id = ej::text(r, "id");
    // Needs the id read first, as it stands in for a missing name.
    g.name = ej::text(r, "name", g.id);
    g.hint = ej::text(r, "hint");
    g.color = ej::color(r, "color", g.color);
    g.jump_mult = f("jump_mult", g.jump_mult, 0.1, 10.0);
    g.min_impact = f("min_impact", g.min_impact, 0.0, 100.0);
    // More than all of the landing speed back would bounce higher every time, for ever.
    g.bounce_keep = f("bounce_keep", g.bounce_keep, 0.0, 1.0);
    // A glide holds a fall; it never lifts.
    g.glide_fall_speed = f("glide_fall_speed", g.glide_fall_speed, -100.0, 0.0);
    g.glide_forward_boost = f("glide_forward_boost", g.glide_forward_boost, 0.0, 100.0);
    g.cooldown = f("cooldown", g.cooldown, 0.0, 60.0);
    g.max_live = ej::count(r, "max_live", g.max_live, 1, 200);
    g.item = ej::text(r, "item", g.item);
    g.speed = f("speed", g.speed, 0.0, 100.0);
    g.lift = f("lift", g.lift, -100.0, 100.0);
    return g;
}

std::string GearRecord::shown_name() const { return tr(name.empty() ? id : name); }

// ---- records ----

RecordMap GearDB::defs() {
    RecordMap out;
    for (const Json& doc : pack_files()) {
        for (const Json& rec : ej::array(doc, "gear")) {
            const std::string id = ej::text(rec, "id");
            if (!rec.is_object() || id.empty()) continue;
            out.put(id, rec);
        }
    }
    return out;
}

Json GearDB::chests() {
    Json out = Json::array();
    for (const Json& doc : pack_files())
        for (const Json& chest : ej::array(doc, "chests")) out.push_back(chest);
    return out;
}

Json GearDB::def_of(std::string_view id) {
    const RecordMap all = defs();
    const Json* rec = all.find(id);
    // A copy, since the map that `rec` points into ends with this call.
    return rec ? *rec : Json::object();
}

// ---- the save state ----

Json& GearDB::state() {
    Json& extra = extra_section();
    Json& s = extra[std::string(KEY)];
    // Covers a new save as well, where the lookup above has just made a null entry.
    if (!s.is_object()) s = Json::object();
    Json& owned = s["owned"];
    if (!owned.is_array()) owned = Json::array();
    // Entries that are no ids count as absent.
    owned.erase(std::remove_if(owned.begin(), owned.end(),
                               [](const Json& v) {
                                   // The type test has to come first: get_ref throws on a value
                                   // that is no string.
                                   return !v.is_string() || v.get_ref<const std::string&>().empty();
                               }),
                owned.end());
    Json& equipped = s["equipped"];
    if (!equipped.is_object()) equipped = Json::object();
    // erase returns the entry after the removed one, so the iterator is advanced by hand only when
    // an entry stays. Empty strings stay, as they mean that nothing is worn.
    for (auto it = equipped.begin(); it != equipped.end();) {
        if (it->is_string())
            ++it;
        else
            it = equipped.erase(it);
    }
    return s;
}

Json& GearDB::owned() { return state()["owned"]; }

bool GearDB::is_owned(std::string_view id) {
    for (const Json& v : owned())
        if (v.get_ref<const std::string&>() == id) return true;
    return false;
}

bool GearDB::unlock(const std::string& id) {
    // An empty id is refused too; state() would drop it on the next access.
    if (id.empty() || is_owned(id)) return false;
    owned().push_back(id);
    if (Game* game = Game::get()) game->save_game();
    return true;
}

void GearDB::unlock_all() {
    const RecordMap all = defs();
    // Appends directly instead of calling unlock, which would save once for each new id.
    for (const std::string& id : all.ids())
        if (!is_owned(id)) owned().push_back(id);
    if (Game* game = Game::get()) game->save_game();
}

std::string GearDB::equipped_of(int player_index) {
    return ej::text(state()["equipped"], std::to_string(player_index));
}

void GearDB::set_equipped(int player_index, const std::string& id) {
    // JSON object keys are strings, so player 0 is stored under "0"; equipped_of builds the same
    // key.
    state()["equipped"][std::to_string(player_index)] = id;
}

}  // namespace grivvy
