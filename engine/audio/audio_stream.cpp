/*
 * Turns float or 16-bit samples into shared mono streams, and groups streams so that a play picks
 * one of them at random. A player calls pick() for the samples and a pitch factor; the randomizer
 * passes the call on to its chosen variant and multiplies that variant's pitch by its own. Its
 * last choice is the state carried from one pick to the next.
 */
#include "engine/audio/audio_stream.h"

#include <algorithm>

#include "engine/os/random.h"

namespace engine {

// The rate is raised to at least 1 because length() divides by it.
AudioStreamWav::AudioStreamWav(int mix_rate, std::vector<int16_t> data, bool loop)
    : mix_rate_(std::max(1, mix_rate)), data_(std::move(data)), loop_(loop) {}

std::shared_ptr<AudioStreamWav> AudioStreamWav::from_float(std::span<const float> samples,
                                                           int mix_rate, bool loop,
                                                           float full_scale) {
    std::vector<int16_t> data(samples.size());
    const double scale = std::clamp<double>(full_scale, 0.0, 32767.0);
    for (size_t i = 0; i < samples.size(); ++i) {
        double x = samples[i];
        if (!(x == x)) x = 0.0;  // NaN would turn into an arbitrary integer
        // Clamping first keeps the product inside int16_t; at full scale 32767 a sample of 0.5
        // gives 16383.5, stored as 16383.
        data[i] = static_cast<int16_t>(std::clamp(x, -1.0, 1.0) * scale);
    }
    return std::make_shared<AudioStreamWav>(mix_rate, std::move(data), loop);
}

double AudioStreamWav::length() const { return static_cast<double>(frames()) / mix_rate_; }

AudioStream::Pick AudioStreamWav::pick() {
    // A stream that is not owned by a shared_ptr has nothing to lend a player: it plays nothing.
    return {std::static_pointer_cast<const AudioStreamWav>(weak_from_this().lock()), 1.0};
}

void AudioStreamRandomizer::add_stream(std::shared_ptr<AudioStream> stream) {
    if (stream) streams_.push_back(std::move(stream));
}

AudioStream::Pick AudioStreamRandomizer::pick() {
    if (streams_.empty()) return {};
    auto& rng = os::global_random();
    const int n = stream_count();
    int index = 0;
    if (n > 1) {
        // Draw among the others: never the variant that played last.
        if (last_ < 0 || last_ >= n) {
            index = rng.randi_range(0, n - 1);
        } else {
            // Draws from one value fewer, then steps over the last index: with n = 3 and last_ =
            // 1, a draw of 0 stays 0 and 1 becomes 2.
            index = rng.randi_range(0, n - 2);
            if (index >= last_) ++index;
        }
    }
    last_ = index;
    Pick p = streams_[index]->pick();
    if (random_pitch_ > 1.0) p.pitch *= rng.randf_range(1.0 / random_pitch_, random_pitch_);
    return p;
}

double AudioStreamRandomizer::length() const {
    double longest = 0.0;
    for (auto& s : streams_) longest = std::max(longest, s->length());
    return longest;
}

}  // namespace engine
