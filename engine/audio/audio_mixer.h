#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_stream.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/transform.h"

namespace engine {

class AudioEmitter;

/// Converts decibels to a linear gain (-80 dB and below: 0) and back.
float db_to_linear(float db);
float linear_to_db(float gain);

/// The tree's audio mixer (`tree.server<AudioMixer>()`): it mixes the players of its tree
/// through the buses into one mono output, resampled to the output rate by linear
/// interpolation, mixed in float and soft-clipped. It starts silent; `open_device` plays
/// through the sound card. The device's thread reads only the state kept behind the mixer's
/// lock; players and buses are changed on the main thread.
class AudioMixer : public TreeServer {
  public:
    /// Silent: no device, playback advances with the frames; Manual: advances only by `mix`
    /// (tests); Device: the sound card pulls the samples.
    enum class Backend { Silent, Manual, Device };

    explicit AudioMixer(SceneTree& tree);
    ~AudioMixer() override;

    // ---- output ----
    /// Opens the default sound device, retrying with SDL's "dummy" driver; true when one
    /// opened. On failure the mixer stays silent.
    bool open_device();
    void close_device();
    /// Only `mix` advances playback from now on (a device in use is closed).
    void set_manual();
    Backend backend() const { return backend_; }
    /// The name of the audio driver in use ("pulseaudio", "dummy"), empty without a device.
    const std::string& driver_name() const { return driver_; }
    /// Output samples per second (the device's rate, 44100 without one).
    int output_rate() const;
    /// Sets the output rate without a device (ignored while a device plays).
    void set_output_rate(int hz);
    /// Mixes and returns the next `frames` output samples (mono, -1..1). Without a device this
    /// is how playback advances; with one it returns silence.
    std::vector<float> mix(int frames);

    // ---- buses ----
    /// Buses "Master", "Music" and "SFX" exist from the start; the others send to "Master".
    /// Adds a bus that sends into `send` (an existing bus, else "Master"); returns its index,
    /// or the existing index when the name is taken.
    int add_bus(std::string name, std::string_view send = "Master");
    int bus_count() const;
    /// The bus's index, -1 when there is none.
    int bus_index(std::string_view name) const;
    void set_bus_volume_db(std::string_view bus, float db);
    float bus_volume_db(std::string_view bus) const;
    void set_bus_mute(std::string_view bus, bool mute);
    bool is_bus_mute(std::string_view bus) const;

    // ---- listeners ----
    /// Where positional sounds are heard from, set each frame by the game or the renderer
    /// (one per viewport that listens). Each positional sound is heard by its nearest
    /// listener; with none, positional sounds are heard unattenuated.
    void set_listeners(std::vector<Transform3D> listeners) { listeners_ = std::move(listeners); }
    const std::vector<Transform3D>& listeners() const { return listeners_; }
    /// Distance from `point` to the nearest listener; negative when there is none.
    float nearest_listener_distance(glm::vec3 point) const;

    /// Plays in progress (paused ones included).
    int voice_count() const;

    // ---- frame hook ----
    void post_frame(double dt) override;

  private:
    friend class AudioEmitter;
    struct Shared;
    struct Device;

    struct VoiceParams {
        float gain = 1.0f;
        double pitch = 1.0;
        int bus = 0;
        bool paused = false;
    };
    // Called by players on the main thread.
    void register_emitter(AudioEmitter* e);
    void unregister_emitter(AudioEmitter* e);
    uint64_t start_voice(AudioEmitter& e, std::shared_ptr<const AudioStreamWav> wav,
                         double from_frame);
    /// The player's gain (volume, distance), pitch, bus and whether it holds, as of now.
    VoiceParams params_of(AudioEmitter& e) const;
    void stop_voice(uint64_t id);
    /// Sends the players' current volume, pitch, distance and pause to the mixing side and
    /// hands back the plays that ended.
    void sync();

    std::unique_ptr<Shared> shared_;  // what the device thread reads, behind its lock
    std::unique_ptr<Device> device_;
    Backend backend_ = Backend::Silent;
    std::string driver_;
    std::vector<AudioEmitter*> emitters_;
    std::vector<Transform3D> listeners_;
    double silent_carry_ = 0.0;
};

}  // namespace engine
