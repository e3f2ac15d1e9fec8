#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/audio_stream.h"
#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/scene/node3d.h"

namespace engine {

class AudioMixer;

/// What flat and positional players share: the stream, its volume, pitch and bus, and one
/// play at a time. A player whose node cannot process (a paused tree) stays silent and keeps
/// its place; it resumes where it stopped.
class AudioEmitter {
  public:
    AudioEmitter() = default;
    AudioEmitter(const AudioEmitter&) = delete;
    AudioEmitter& operator=(const AudioEmitter&) = delete;
    virtual ~AudioEmitter();

    void set_stream(std::shared_ptr<AudioStream> stream) { stream_ = std::move(stream); }
    const std::shared_ptr<AudioStream>& stream() const { return stream_; }
    /// Volume in dB (0: the samples as they are; -80 and below: silent).
    void set_volume_db(float db);
    float volume_db() const { return volume_db_; }
    /// Playback speed factor, which also scales the pitch (clamped to 0.01..16).
    void set_pitch_scale(float scale);
    float pitch_scale() const { return pitch_scale_; }
    /// The bus this player feeds; a bus the mixer does not have means "Master".
    void set_bus(std::string bus) { bus_ = std::move(bus); }
    const std::string& bus() const { return bus_; }
    /// One-shot players free their node (queue_free) when a play ends by itself.
    void set_free_when_finished(bool on) { free_when_finished_ = on; }
    bool free_when_finished() const { return free_when_finished_; }

    /// Plays the stream from `from_seconds`, restarting a play in progress. A player outside
    /// the tree starts when it enters.
    void play(double from_seconds = 0.0);
    void stop();
    bool is_playing() const { return voice_ != 0 || pending_play_; }
    /// Seconds into the stream's samples, as of the last frame.
    double playback_position() const { return position_; }
    /// The pitch factor of the play in progress: `pitch_scale` times the stream's own choice.
    double current_pitch() const { return pitch_scale_ * pick_pitch_; }

    /// A play ended by itself (not by `stop`).
    Signal<> finished;

  protected:
    /// The node that carries this player.
    virtual Node& emitter_node() = 0;
    /// The gain that the listeners' distance gives (1 for flat players).
    virtual float spatial_gain(const AudioMixer& mixer) const { return 1.0f; }
    /// Called by the node's enter and exit hooks.
    void attach();
    void detach();

  private:
    friend class AudioMixer;
    void start_voice(double from_seconds);
    void voice_ended();

    std::shared_ptr<AudioStream> stream_;
    float volume_db_ = 0.0f;
    float pitch_scale_ = 1.0f;
    std::string bus_ = "Master";
    bool free_when_finished_ = false;

    AudioMixer* mixer_ = nullptr;  // set while in the tree
    uint64_t voice_ = 0;           // the mixer's voice of the play in progress, 0: none
    bool pending_play_ = false;
    double pending_from_ = 0.0;
    double position_ = 0.0;
    double pick_pitch_ = 1.0;
    int pick_rate_ = 1;
};

/// A flat player: the same loudness wherever it is (music, interface sounds, ambience).
class AudioPlayer : public Node, public AudioEmitter {
  public:
    explicit AudioPlayer(std::string name = "AudioPlayer") : Node(std::move(name)) {}

  protected:
    Node& emitter_node() override { return *this; }
    void register_in_tree() override { attach(); }
    void unregister_from_tree() override { detach(); }
};

/// How a positional player fades with the distance d to the nearest listener, with the unit
/// size u: InverseDistance u / max(d, u), InverseSquare its square, Disabled no fading.
enum class Attenuation { InverseDistance, InverseSquare, Disabled };

/// A player placed in the 3D scene: it fades with its distance to the nearest listener.
class AudioPlayer3D : public Node3D, public AudioEmitter {
  public:
    explicit AudioPlayer3D(std::string name = "AudioPlayer3D") : Node3D(std::move(name)) {}

    /// Distance (m) within which the sound plays at full volume; larger fades slower.
    void set_unit_size(float metres) { unit_size_ = metres > 0.001f ? metres : 0.001f; }
    float unit_size() const { return unit_size_; }
    /// Beyond this distance (m) the sound is silent; 0: no limit.
    void set_max_distance(float metres) { max_distance_ = metres > 0.0f ? metres : 0.0f; }
    float max_distance() const { return max_distance_; }
    void set_attenuation(Attenuation model) { attenuation_ = model; }
    Attenuation attenuation() const { return attenuation_; }
    /// The distance gain (0..1) at `distance` metres.
    float gain_at(float distance) const;

  protected:
    Node& emitter_node() override { return *this; }
    float spatial_gain(const AudioMixer& mixer) const override;
    void register_in_tree() override {
        Node3D::register_in_tree();
        attach();
    }
    void unregister_from_tree() override { detach(); }

  private:
    float unit_size_ = 10.0f;
    float max_distance_ = 0.0f;
    Attenuation attenuation_ = Attenuation::InverseDistance;
};

}  // namespace engine
