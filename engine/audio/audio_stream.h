#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace engine {

class AudioStreamWav;

/// Something a player can play: a sample stream, or a stream that picks among variants.
/// Streams are shared (`std::shared_ptr`) between players; the samples never change once made,
/// so the mixing thread reads them without a lock.
class AudioStream {
  public:
    virtual ~AudioStream() = default;

    /// What one play of this stream sounds: the samples and a pitch factor to apply.
    struct Pick {
        std::shared_ptr<const AudioStreamWav> wav;
        double pitch = 1.0;
    };
    /// Chooses what the next play sounds (a variant stream changes its choice every call).
    virtual Pick pick() = 0;
    /// Length of one play at pitch 1 in seconds (a variant stream: its longest variant).
    virtual double length() const = 0;
};

/// 16-bit mono PCM at a sample rate, played once or looping over the whole buffer.
class AudioStreamWav : public AudioStream, public std::enable_shared_from_this<AudioStreamWav> {
  public:
    AudioStreamWav(int mix_rate, std::vector<int16_t> data, bool loop = false);
    /// A stream from float samples: each sample is clamped to -1..1 and scaled by `full_scale`,
    /// cut toward zero.
    static std::shared_ptr<AudioStreamWav> from_float(std::span<const float> samples, int mix_rate,
                                                      bool loop = false, float full_scale = 32767);

    /// Samples per second.
    int mix_rate() const { return mix_rate_; }
    const std::vector<int16_t>& data() const { return data_; }
    /// Number of samples (frames, as the stream is mono).
    int frames() const { return static_cast<int>(data_.size()); }
    /// Whether playback goes back to sample 0 after the last sample instead of ending.
    bool loop() const { return loop_; }

    Pick pick() override;
    double length() const override;

  private:
    int mix_rate_;
    std::vector<int16_t> data_;
    bool loop_;
};

/// A stream that plays one of its variants at random on every play, never the variant that
/// played just before (so two variants alternate), optionally with a random pitch factor.
/// It draws from the game's general random source.
class AudioStreamRandomizer : public AudioStream {
  public:
    void add_stream(std::shared_ptr<AudioStream> stream);
    int stream_count() const { return static_cast<int>(streams_.size()); }
    const std::shared_ptr<AudioStream>& stream(int index) const { return streams_.at(index); }
    /// Each play's pitch is scaled by a factor drawn from 1/r..r (1: no variation).
    void set_random_pitch(double r) { random_pitch_ = r < 1.0 ? 1.0 : r; }
    double random_pitch() const { return random_pitch_; }
    /// Index of the variant the last `pick` chose, -1 before the first.
    int last_index() const { return last_; }

    Pick pick() override;
    double length() const override;

  private:
    std::vector<std::shared_ptr<AudioStream>> streams_;
    double random_pitch_ = 1.0;
    int last_ = -1;
};

}  // namespace engine
