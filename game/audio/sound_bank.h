#pragma once
#include <array>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/audio/audio_player.h"
#include "engine/audio/audio_stream.h"
#include "engine/core/node.h"
#include "game/audio/synth.h"

namespace grivvy {

/// The game's sounds: the fourteen named effects, the bird ambience and the background music
/// loop, which renders on a worker thread and starts when it is ready. `Game` owns one and
/// forwards `play_sfx`, `set_music` and its per-frame poll to it. Without a display nothing is
/// built and every request is ignored.
class SoundBank {
  public:
    /// Volume of the music player (dB); the pause menu's music slider works from it.
    static constexpr float MUSIC_DB = -14.0f;
    /// First volume of the bird player (dB).
    static constexpr float AMBIENT_DB = -24.0f;
    /// Unit size of positional effects: how fast they fade with distance.
    static constexpr float SFX_UNIT_SIZE = 8.0f;
    /// The effect names, in the order they are built.
    static const std::vector<std::string> SOUND_NAMES;
    /// The seeds of the five bird calls.
    static constexpr std::array<uint64_t, 5> BIRD_SEEDS = {11, 23, 37, 58, 71};

    struct Options {
        /// Open the sound device (tests leave the mixer as it is).
        bool open_device = true;
        /// What the worker renders (the music loop; tests put their own here).
        std::function<Synth::Buffer()> render_music;
    };

    SoundBank() = default;
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;
    /// Waits for a render still running.
    ~SoundBank();

    /// Builds the effects and the birds, makes the music and bird players under `owner` (the
    /// game state) and starts the music render; nothing when the display is "headless".
    void build(engine::Node& owner, Options options);
    void build(engine::Node& owner) { build(owner, Options{}); }
    bool built() const { return built_; }

    /// Plays an effect: placed in the current scene at `at` (pitch varied a little), else flat
    /// under the owner. Nothing for a name the bank lacks or without a display. Returns the
    /// player, which frees itself when it finishes, or null.
    engine::Node* play_sfx(std::string_view name, std::optional<glm::vec3> at = std::nullopt,
                           double pitch = 1.0, double volume_db = 0.0);

    /// Switches the music on or off; before the loop is ready it only records the choice.
    /// (The toast is the caller's.)
    void set_music(bool on);
    bool music_on() const { return music_on_; }

    /// Each frame while the game is not paused: hands the finished loop to the music player,
    /// counts down to the next bird call.
    void poll(double dt);
    /// Waits for a render still running (the game is quitting).
    void shutdown();

    // ---- read by the pause menu, the checks and the tests ----
    /// The music player (`_music`), null without a display.
    engine::AudioPlayer* music_player() const { return music_.get(); }
    engine::AudioPlayer* ambient_player() const { return ambient_.get(); }
    /// The effect of that name, null when the bank has none.
    std::shared_ptr<engine::AudioStream> sfx(std::string_view name) const;
    const std::map<std::string, std::shared_ptr<engine::AudioStream>, std::less<>>& sfx_map()
        const {
        return sfx_;
    }
    const std::shared_ptr<engine::AudioStreamRandomizer>& birds() const { return birds_; }
    /// Whether the render task is still there (not yet handed over).
    bool music_task_running() const { return music_task_.valid(); }
    /// The rendered loop, once handed over.
    const std::shared_ptr<engine::AudioStreamWav>& music_stream() const { return music_stream_; }
    double bird_timer() const { return bird_timer_; }

    /// The fourteen effects (table order) as buffers, each with its variants.
    static std::vector<std::pair<std::string, std::vector<Synth::Buffer>>> render_sfx(
        engine::os::Random& rng);
    /// Renders the fourteen effects (table order) with `rng`; every stream is mono at
    /// `Synth::RATE`, a variant stream for the sounds with variants.
    static std::map<std::string, std::shared_ptr<engine::AudioStream>, std::less<>> make_sfx(
        engine::os::Random& rng);
    /// The five bird calls in one variant stream with a random pitch of 1.12 either way.
    static std::shared_ptr<engine::AudioStreamRandomizer> make_birds();

  private:
    bool built_ = false;
    engine::Ref<engine::Node> owner_;
    std::map<std::string, std::shared_ptr<engine::AudioStream>, std::less<>> sfx_;
    engine::Ref<engine::AudioPlayer> music_;
    std::shared_ptr<engine::AudioStreamWav> music_stream_;
    std::future<std::shared_ptr<engine::AudioStreamWav>> music_task_;
    uint64_t music_t0_ = 0;
    engine::Ref<engine::AudioPlayer> ambient_;
    std::shared_ptr<engine::AudioStreamRandomizer> birds_;
    double bird_timer_ = 0.0;
    bool music_on_ = true;
};

}  // namespace grivvy
