#pragma once
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "engine/audio/audio_stream.h"
#include "engine/os/random.h"

namespace grivvy {

/// The sound synthesiser: static operations that render mono buffers of real samples at
/// `RATE`, mix and join them, and turn a buffer into a 16-bit stream. The game ships no audio
/// files; every effect, bird call and the music loop come from here. Nothing here keeps state:
/// the noisy generators draw from the random source their caller passes.
class Synth {
  public:
    /// Samples per second of every buffer.
    static constexpr int RATE = 22050;
    /// Full scale of the 16-bit streams (a little under the type's maximum).
    static constexpr double FULL_SCALE = 32000.0;

    using Buffer = std::vector<float>;
    /// A frequency (Hz) as a function of k, which runs from 0 to 1 over the sound.
    using Curve = std::function<double(double)>;

    /// One note of the melody: the eighth of the bar (0..7) and the MIDI note.
    struct Note {
        int eighth;
        int midi;
    };
    using Melody = std::array<std::vector<Note>, 4>;

    // ---- building blocks ----
    /// int(d x RATE): the sample count of d seconds.
    static int samples(double seconds);
    /// A linear attack over `attack` s, then a decay that reaches 0 at `d` s.
    static double _env(double t, double d, double attack = 0.005, double curve = 1.5);
    /// Band-pass coefficients (constant 0 dB peak gain) for
    /// y[i] = c0 x[i] + c1 x[i-2] - c2 y[i-1] - c3 y[i-2].
    static std::array<double, 4> _bp_coef(double f, double q);
    /// The 16-bit stream: each sample clamped to -1..1 times 32000, cut toward zero.
    static std::shared_ptr<engine::AudioStreamWav> to_wav(const Buffer& buffer, bool loop = false);
    /// Adds src x gain into dst from index `at`; what falls past the end is dropped, unless
    /// `wrap`, when it goes on once from the start of dst.
    static void mix(Buffer& dst, const Buffer& src, int at, double gain = 1.0, bool wrap = false);
    static Buffer concat(const std::vector<Buffer>& parts);
    static Buffer silence(double seconds);
    static double midi_hz(double midi);

    // ---- generators ----
    /// A voiced bark: a sawtooth with breath noise through two formant filters at fa and fb.
    static Buffer bark(engine::os::Random& rng, double dur, double f0, double f1, double fa,
                       double fb, double noise, double rough = 0.0);
    /// A sine following `freq`, with an optional second harmonic.
    static Buffer sweep(double dur, const Curve& freq, double gain = 0.5, double curve = 1.5,
                        double harm = 0.0);
    /// Band-passed noise whose centre follows `freq` (coefficients renewed every 64 samples).
    static Buffer noise_band(engine::os::Random& rng, double dur, const Curve& freq, double q,
                             double gain, double curve = 1.5, double attack = 0.004);
    /// A plucked string (Karplus-Strong).
    static Buffer pluck(engine::os::Random& rng, double freq, double dur, double decay = 0.996,
                        double bright = 0.5);
    /// A struck bar with a fast-dying fourth partial.
    static Buffer mallet(double freq, double dur);
    /// One bird call; a seed always gives the same call.
    static Buffer bird(uint64_t seed);
    /// The four bars of melody the music loop repeats, drawn from `rng`.
    static Melody melody(engine::os::Random& rng);
    /// The seamless background loop: bpm x bars, the same notes at every start.
    static Buffer music(double bpm = 100.0, int bars = 8);

    /// Length of a delay line of `pluck` at that frequency.
    static int pluck_period(double freq);
};

}  // namespace grivvy
