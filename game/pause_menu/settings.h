#pragma once
#include <string_view>

#include "game/core/records.h"

namespace engine {
class SceneTree;
}

/// The player's settings record, the save section "settings": its defaults, its repair on read
/// and how its values reach the audio and the window. The pause menu owns the record; the title
/// applies the saved levels and text size as the game starts, before any menu exists.
namespace grivvy::settings {

/// The save section that holds the record.
inline constexpr std::string_view SECTION = "settings";
/// The music player's level at full volume (dB).
inline constexpr float MUSIC_BASE_DB = -14.0f;
/// A volume at or below this is silence.
inline constexpr double SILENT = 0.01;
/// What "silent" sets the music player to (dB).
inline constexpr float MUTED_DB = -80.0f;
/// The window's content scale with big text on.
inline constexpr float BIG_TEXT_SCALE = 1.25f;

/// The seven keys a record starts from, in order; `borrowers` as given.
Json defaults(bool borrowers);
/// The defaults with every key of `saved` copied over them (when it is an object). A known key
/// whose value has the wrong type counts as absent; the three levels stay within 0..1. Any
/// other key is carried along as it is.
Json load(const Json& saved, bool borrowers);
/// The settings record of the save, or an empty object when it is missing or not an object.
const Json& saved();

/// The level the music player gets for a `music_volume` (dB).
float music_db(double volume);
/// The master bus's level for a `sound_volume` (dB); muted at or below `SILENT`.
float master_db(double volume);
bool master_muted(double volume);
/// The real value of `key` within 0..1 (1.0 when absent or not a number).
double level(const Json& record, std::string_view key);

/// The master bus from `sound_volume`.
void apply_sound(engine::SceneTree& tree, const Json& record);
/// The music player from `music_volume`; nothing without a music player.
void apply_music(const Json& record);
/// The window's content scale from `big_text`; nothing without a display.
void apply_text_size(engine::SceneTree& tree, const Json& record);
/// Whether a window stands behind the tree.
bool has_display(const engine::SceneTree& tree);

}  // namespace grivvy::settings
