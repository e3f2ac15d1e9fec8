#pragma once
#include <cstddef>
#include <filesystem>
#include <glm/vec3.hpp>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "game/audio/sound_bank.h"
#include "game/core/records.h"

namespace grivvy {

/// One active wish: the wish record's id and how often its event happened so far.
struct WishSlot {
    std::string id;
    int progress = 0;
};

/// The game state: the second global service. It holds the player's progress (bones, smells,
/// built and placed structures, dares, the per-feature save sections), the rolling wishes and
/// the event road that turns named game events into dare progress, wishes, bones and toasts.
/// It owns the save file and the input map. It is not the world: scenes come and go around it.
class Game : public engine::Node {
  public:
    /// The save file, in the per-user folder.
    static constexpr std::string_view SAVE_PATH = "grivvy_save.json";
    static constexpr int SAVE_VERSION = 1;
    /// A larger save file is set aside unread (bytes).
    static constexpr size_t MAX_SAVE_BYTES = 4u << 20;
    /// Active wishes at most.
    static constexpr int IMPULSE_SLOTS = 3;

    Game();
    ~Game() override;
    /// The service, or null while there is none.
    static Game* get() { return instance_; }
    /// The save file's full path.
    static std::filesystem::path save_path();

    // ---- signals ----
    engine::Signal<const std::string&, const Json&> game_event;  ///< name, data
    engine::Signal<int> bones_changed;                           ///< the new total
    engine::Signal<const std::string&, engine::Color> toast;     ///< translated text, colour
    /// dare id, progress, goal, done
    engine::Signal<const std::string&, int, int, bool> dare_progress;
    engine::Signal<const std::string&> smell_discovered;  ///< item id
    engine::Signal<> impulses_changed;

    // ---- progress (others read and write these in place, then call save_game) ----
    int bones = 0;  ///< never below 0
    IdSet smells;
    IdSet built;
    /// Placed-site entries; a site keeps the very entry it shows, so its writes land here.
    std::vector<std::shared_ptr<Json>> placed;
    std::map<std::string, int> dare_counts;
    IdSet dares_done;
    /// The save sections by feature ("settings", "hud", ...): always an object.
    Json& extra() { return *extra_; }
    const Json& extra() const { return *extra_; }
    void set_extra(const Json& value);
    std::vector<WishSlot> impulses;  ///< never saved
    std::string map_id;              ///< "" for the backyard, else a town map id
    bool borrowers_enabled = true;
    bool music_on = true;

    // ---- the event road ----
    void emit_event(const std::string& event_name);
    void emit_event(const std::string& event_name, const Json& data);
    /// bones = max(bones + n, 0), then bones_changed. Does not save.
    void add_bones(int n);
    /// Toasts a text (callers translate it).
    void say(const std::string& text, engine::Color color = engine::colors::WHITE);
    /// Remembers a new smell (toast, sound, events, save); false when it was known.
    bool discover_smell(const std::string& item_id);
    /// Rolls one wish into a free slot, never `exclude` nor an active one.
    void _roll_impulse(const std::string& exclude = "");

    // ---- the save file ----
    /// Writes the save file; nothing while saving is blocked.
    void save_game();
    /// Reads the save file into the live state. A file that does not parse, or is too large, is
    /// set aside under a name of its own ("grivvy_save.json.bad", "...bad-2") before anything
    /// can overwrite it; one that cannot be read blocks saving for the run.
    void load_game(bool force = false);
    /// The save in a text; none when it is too large, not JSON or not an object.
    static std::optional<Json> parse_save(std::string_view text);
    /// Adds a parsed save to the live state, repairing each field on the way.
    void apply_save(const Json& save);
    /// True when the save file on disk could not be read (or set aside): then this run never
    /// writes over it or deletes it.
    bool saving_blocked() const { return saving_blocked_; }
    /// From now on this run neither writes nor deletes the save file: the developer scenes play
    /// on the player's save and must leave it as it was.
    void block_saving() { saving_blocked_ = true; }
    /// The held reset key: clears progress but the settings, deletes the file, reloads.
    void reset_save();
    /// New game and start over: clears progress but the settings and saves.
    void clear_progress();

    // ---- input ----
    /// Builds the base actions and the copies for players 2 to 4.
    void _setup_input();
    /// Binds the copies of player `player_index` (1 to 3) to joypad `device`.
    void add_player(int player_index, int device);

    // ---- sound ----
    /// Plays a named effect from the bank, placed at `at` or flat; nothing without a display.
    void play_sfx(const std::string& sfx_name, std::optional<glm::vec3> at = std::nullopt,
                  float pitch = 1.0f, float volume_db = 0.0f);
    /// Switches the music loop on or off and toasts it.
    void set_music(bool on);
    SoundBank& sound() { return sound_; }

    // ---- platform and command line ----
    /// Phones, tablets and every web build lower their detail.
    static bool low_spec();
    /// A phone or tablet (also a web page opened on one): touch controls.
    static bool is_phone();
    /// The first argument that begins with `prefix`, without it; "" when none does.
    static std::string _arg_value(std::string_view prefix);

  protected:
    void ready() override;
    void process(double dt) override;
    void unhandled_input(const engine::InputEvent& event) override;
    void exit_tree() override;

  private:
    void _build_sounds();
    /// Clears bones, dares, smells, built and placed structures and every save section.
    void forget_progress();
    /// Moves a damaged save file aside (`why` says how it is damaged, for the console line);
    /// blocks saving when it cannot.
    void set_save_aside(std::string_view why);

    std::unique_ptr<Json> extra_;
    bool saving_blocked_ = false;
    SoundBank sound_;
    static Game* instance_;
};

}  // namespace grivvy
