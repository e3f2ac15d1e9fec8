/*
 * Turns the saved settings into a complete record and pushes its values to the mixer, the music
 * player and the UI scale. Load lays the saved keys over the defaults, and the apply functions
 * read single values from the record they are given. Both volumes pass through level first, then
 * through a conversion to decibels. Nothing here writes to the save, so storing a changed record
 * is up to the caller.
 */
#include "game/pause_menu/settings.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "engine/app/window.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_player.h"
#include "engine/core/scene_tree.h"
#include "engine/io/json.h"
#include "engine/ui/ui_server.h"
#include "game/core/game.h"

namespace grivvy::settings {

namespace ej = engine::json;

namespace {

constexpr std::string_view MASTER_BUS = "Master";
// The levels of the record, each within 0..1.
constexpr std::string_view LEVELS[] = {"music_volume", "sound_volume", "critter_comfort"};
// Keys in these lists are checked for type by load, so a new boolean or text setting belongs here
// as well as in any default.
constexpr std::string_view FLAGS[] = {"borrowers", "big_text", "share_progress"};
constexpr std::string_view TEXTS[] = {"language", "map"};

bool one_of(std::string_view key, std::span<const std::string_view> keys) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

// Language and map have no default, so they are absent from the record until a save supplies them.
Json defaults(bool borrowers) {
    Json d = Json::object();
    d["music_volume"] = 1.0;
    d["sound_volume"] = 1.0;
    d["critter_comfort"] = 1.0;
    d["borrowers"] = borrowers;
    d["big_text"] = false;
    d["look_sensitivity"] = 1.0;
    d["share_progress"] = false;
    return d;
}

Json load(const Json& saved, bool borrowers) {
    Json record = defaults(borrowers);
    if (!saved.is_object()) return record;
    for (const auto& [key, value] : saved.items()) {
        // A hand-edited save may hold anything: a wrong type keeps the default.
        if (one_of(key, LEVELS)) {
            // A saved 1.7 becomes 1.0 and -0.2 becomes 0.0, whereas a string such as "loud" leaves
            // the default of 1.0.
            if (value.is_number()) record[key] = std::clamp(ej::as_num(value, 1.0), 0.0, 1.0);
        } else if (one_of(key, FLAGS)) {
            if (value.is_boolean()) record[key] = value;
        } else if (one_of(key, TEXTS)) {
            if (value.is_string()) record[key] = value;
        } else if (key == "look_sensitivity") {
            // Only the type is checked; unlike the levels, this number is not clamped, so its
            // reader must cope with any size.
            if (value.is_number()) record[key] = value;
        } else {
            // Keeps keys this code does not know, so loading a record and saving it again does not
            // lose them.
            record[key] = value;
        }
    }
    return record;
}

const Json& saved() {
    // Static because the function returns a reference, which must stay valid after the call when
    // there is no game.
    static const Json empty = Json::object();
    Game* game = Game::get();
    return game ? ej::object(game->extra(), SECTION) : empty;
}

double level(const Json& record, std::string_view key) {
    const double v = ej::num(record, key, 1.0);
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 1.0;
}

// Half volume gives -14 + 20 * log10(0.5), about -20 dB. The early return for small values also
// keeps zero away from the logarithm.
float music_db(double volume) {
    const double m = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 1.0;
    if (m <= SILENT) return MUTED_DB;
    return MUSIC_BASE_DB + 20.0f * static_cast<float>(std::log10(m));
}

// The negated comparison counts NaN as muted.
bool master_muted(double volume) { return !(volume > SILENT); }

float master_db(double volume) {
    const double s = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 1.0;
    // The floor of 0.01 stops the level at -40 dB instead of minus infinity; real silence comes
    // from the mute flag.
    return 20.0f * static_cast<float>(std::log10(std::max(s, SILENT)));
}

void apply_sound(engine::SceneTree& tree, const Json& record) {
    const double s = level(record, "sound_volume");
    auto& mixer = tree.server<engine::AudioMixer>();
    // Set on every call, not just when silent, so raising the volume again also lifts the mute.
    mixer.set_bus_mute(MASTER_BUS, master_muted(s));
    mixer.set_bus_volume_db(MASTER_BUS, master_db(s));
}

void apply_music(const Json& record) {
    Game* game = Game::get();
    engine::AudioPlayer* music = game ? game->sound().music_player() : nullptr;
    if (music) music->set_volume_db(music_db(level(record, "music_volume")));
}

bool has_display(const engine::SceneTree& tree) {
    const auto* window = tree.find_server<engine::Window>();
    return window && window->is_open();
}

void apply_text_size(engine::SceneTree& tree, const Json& record) {
    // Returns before the UI server is asked for, so a tree without an open window is left
    // untouched.
    if (!has_display(tree)) return;
    engine::UiServer::of(tree).set_content_scale_factor(
        ej::flag(record, "big_text", false) ? BIG_TEXT_SCALE : 1.0f);
}

}  // namespace grivvy::settings
