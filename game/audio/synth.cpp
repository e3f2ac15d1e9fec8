/*
 * Computes every sound sample by sample as mono float buffers. The generators (bark, sweep,
 * noise_band, pluck, mallet) turn seconds into a sample count, run an oscillator or filter over it
 * and shape the loudness. mix and concat combine the results, and to_wav turns a finished buffer
 * into a stream. music() writes a short tune first, then lays bass, chords, plucks and ticks into
 * one buffer whose tails wrap round to its start. Random state is passed in or made locally, so a
 * fixed seed gives a fixed sound.
 */
#include "game/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace grivvy {

namespace {

constexpr double PI = std::numbers::pi;

// The musical choices and the noise of the loop come from generators of their own, so the
// loop is the same at every start and the worker thread shares no random state.
constexpr uint64_t MUSIC_SEED = 2026;
constexpr uint64_t MUSIC_NOISE_SEED = 2027;

double lerp(double a, double b, double t) { return a + (b - a) * t; }

double noise(engine::os::Random& rng) { return rng.randf_range(-1.0, 1.0); }

// A band-pass filter of its own state, with coefficients from _bp_coef.
struct BandPass {
    // The weights of the current input, the input two steps back and the last two outputs. The
    // previous input has no weight because it is zero in this kind of band-pass.
    std::array<double, 4> c{};
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    double step(double x) {
        double y = c[0] * x + c[1] * x2 - c[2] * y1 - c[3] * y2;
        // The older values must be moved first, or x2 and y2 would receive the new samples.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

}  // namespace

// ---- building blocks ----

int Synth::samples(double seconds) {
    // Fractions of a sample are cut off. Negative, NaN and infinite lengths give 0, hence an empty
    // buffer, and the generators' loops then never divide by the duration.
    double n = seconds * RATE;
    return n > 0.0 && std::isfinite(n) ? static_cast<int>(n) : 0;
}

// A linear rise times a falling power curve. With t 0.05, d 0.2, attack 0.1 and curve 2, the rise
// is 0.5 and the fall 0.75 squared, giving about 0.28. A higher curve dies away sooner.
double Synth::_env(double t, double d, double attack, double curve) {
    double rise = attack > 0.0 ? std::min(t / attack, 1.0) : 1.0;
    double fall = d > 0.0 ? std::max(1.0 - t / d, 0.0) : 0.0;
    return rise * std::pow(fall, curve);
}

// The gain is 1 at f and drops on both sides, faster for a larger q. q must not be zero, and f
// should lie between 0 and half of RATE, where alpha is positive and the filter stable.
std::array<double, 4> Synth::_bp_coef(double f, double q) {
    double w0 = 2.0 * PI * f / RATE;
    double alpha = std::sin(w0) / (2.0 * q);
    double a0 = 1.0 + alpha;
    return {alpha / a0, -alpha / a0, -2.0 * std::cos(w0) / a0, (1.0 - alpha) / a0};
}

std::shared_ptr<engine::AudioStreamWav> Synth::to_wav(const Buffer& buffer, bool loop) {
    return engine::AudioStreamWav::from_float(buffer, RATE, loop, static_cast<float>(FULL_SCALE));
}

// Adds into dst and never changes its length. With dst of 10 samples, src of 4 and at 8, the
// samples land on 8, 9, 0 and 1 when wrapping; otherwise the last two are dropped.
void Synth::mix(Buffer& dst, const Buffer& src, int at, double gain, bool wrap) {
    const long n = static_cast<long>(dst.size());
    if (n == 0) return;
    for (size_t i = 0; i < src.size(); ++i) {
        long j = static_cast<long>(at) + static_cast<long>(i);
        if (j < 0) continue;
        if (j >= n) {
            if (!wrap) break;
            j -= n;  // one wrap only
            if (j >= n) break;
        }
        dst[j] += static_cast<float>(src[i] * gain);
    }
}

Synth::Buffer Synth::concat(const std::vector<Buffer>& parts) {
    size_t total = 0;
    for (auto& p : parts) total += p.size();
    Buffer out;
    out.reserve(total);
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Synth::Buffer Synth::silence(double seconds) { return Buffer(samples(seconds), 0.0f); }

// Note 69 is 440 Hz and twelve steps double it, so 81 is 880 Hz.
double Synth::midi_hz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// ---- generators ----

Synth::Buffer Synth::bark(engine::os::Random& rng, double dur, double f0, double f1, double fa,
                          double fb, double noise_amount, double rough) {
    const int n = samples(dur);
    Buffer out(n);
    // Two resonances are fed by the same source, each with its own filter memory, to give the
    // voice its colour.
    BandPass a{_bp_coef(fa, 4.0)};
    BandPass b{_bp_coef(fb, 5.0)};
    double phase = 0.0;
    for (int i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / RATE;
        double k = t / dur;
        // A small rise over the first sixth, then a 32 Hz growl.
        double f = lerp(f0, f1, k) * (1.0 + 0.12 * std::sin(std::min(6.0 * k, 1.0) * PI));
        f *= 1.0 + rough * std::sin(2.0 * PI * 32.0 * t);
        // The phase counts cycles and stays within 0 to 1. Adding up small steps keeps the wave
        // continuous while the pitch moves.
        phase += f / RATE;
        phase -= std::floor(phase);
        // A sawtooth with breath noise and a 25 ms burst of noise at the onset.
        double source = (1.0 - 2.0 * phase) * 0.8 +
                        noise(rng) * (noise_amount + 0.6 * std::max(0.0, 1.0 - t / 0.025));
        double ya = a.step(source);
        double yb = b.step(source);
        double v = 1.6 * ya + 1.0 * yb + 0.08 * source;
        // tanh limits the peaks, so no sample exceeds 0.7.
        out[i] = static_cast<float>(std::tanh(1.8 * v) * 0.7 * _env(t, dur, 0.006, 1.2));
    }
    return out;
}

Synth::Buffer Synth::sweep(double dur, const Curve& freq, double gain, double curve, double harm) {
    const int n = samples(dur);
    Buffer out(n);
    double phase = 0.0;
    for (int i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / RATE;
        double k = t / dur;
        // Summing the phase, rather than computing it from time, avoids jumps when freq changes.
        // The curve receives progress from 0 to just under 1, not seconds.
        phase += 2.0 * PI * freq(k) / RATE;
        out[i] = static_cast<float>((std::sin(phase) + harm * std::sin(2.0 * phase)) * gain *
                                    _env(t, dur, 0.004, curve));
    }
    return out;
}

Synth::Buffer Synth::noise_band(engine::os::Random& rng, double dur, const Curve& freq, double q,
                                double gain, double curve, double attack) {
    const int n = samples(dur);
    Buffer out(n);
    BandPass filter;
    for (int i = 0; i < n; ++i) {
        // Coefficients are renewed every 64 samples to save work, starting with sample 0, before
        // which they are all zero. The filter's memory carries over, so a new band doesn't restart
        // the sound.
        if (i % 64 == 0) filter.c = _bp_coef(freq(static_cast<double>(i) / n), q);
        double t = static_cast<double>(i) / RATE;
        out[i] = static_cast<float>(filter.step(noise(rng)) * gain * _env(t, dur, attack, curve));
    }
    return out;
}

// The period is a whole number of samples, so high notes are slightly off pitch. At least 2 are
// needed because pluck averages neighbours. Zero, negative and NaN frequencies give 2, as does one
// so small that the division overflows.
int Synth::pluck_period(double freq) {
    double p = freq > 0.0 ? std::round(RATE / freq) : 2.0;
    return std::isfinite(p) ? static_cast<int>(std::clamp(p, 2.0, 1.0 * RATE)) : 2;
}

// A plucked string: one period of noise circulates in a ring, and each pass averages neighbours,
// so high tones fade first and the ring's length sets the pitch. A lower bright smooths the
// starting noise and softens the attack.
Synth::Buffer Synth::pluck(engine::os::Random& rng, double freq, double dur, double decay,
                           double bright) {
    const int p = pluck_period(freq);
    std::vector<double> line(p);
    double prev = 0.0;
    for (int j = 0; j < p; ++j) {
        prev = lerp(prev, noise(rng), bright);  // bright 1: white noise
        line[j] = prev;
    }
    const int n = samples(dur);
    Buffer out(n);
    int idx = 0;
    for (int i = 0; i < n; ++i) {
        int next = idx + 1 == p ? 0 : idx + 1;
        double v = line[idx];
        // The old value is heard now and the averaged one a period later. For example, 1.0 beside
        // 0.5 with decay 0.994 becomes 0.7455.
        line[idx] = (v + line[next]) * 0.5 * decay;
        out[i] = static_cast<float>(v * std::min(1.0, (n - i) / 200.0));  // end fade
        idx = next;
    }
    return out;
}

Synth::Buffer Synth::mallet(double freq, double dur) {
    const int n = samples(dur);
    Buffer out(n);
    const double w = 2.0 * PI * freq / RATE;
    for (int i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / RATE;
        // The overtone at four times the pitch gives the knock and soon dies: after 0.1 s the main
        // tone is at about 0.61, the overtone at about 0.02.
        double v = std::sin(w * i) * std::exp(-5.0 * t) +
                   0.35 * std::sin(4.0 * w * i) * std::exp(-28.0 * t);
        out[i] = static_cast<float>(v * std::min(t / 0.003, 1.0) * std::min(1.0, (n - i) / 200.0));
    }
    return out;
}

Synth::Buffer Synth::bird(uint64_t seed) {
    engine::os::Random rng(seed);
    const double base = rng.randf_range(2600.0, 3800.0);
    const int syllables = rng.randi_range(2, 4);
    std::vector<Buffer> parts;
    for (int s = 0; s < syllables; ++s) {
        double d = rng.randf_range(0.05, 0.11);
        bool rising = rng.randf() < 0.6;
        double lo = base * rng.randf_range(0.8, 0.95);
        double hi = base * rng.randf_range(1.1, 1.35);
        double v = rng.randf_range(25.0, 45.0);
        parts.push_back(sweep(
            d,
            [=](double k) {
                // k times d is the time in seconds, so the 3 percent vibrato runs at v Hz whatever
                // the syllable's length.
                double f = rising ? lerp(lo, hi, k) : lerp(hi, lo, k);
                return f * (1.0 + 0.03 * std::sin(2.0 * PI * v * k * d));
            },
            0.5, 0.8));
        parts.push_back(silence(rng.randf_range(0.03, 0.09)));
    }
    return concat(parts);
}

// ---- the music loop ----

namespace {

using Chord = std::array<int, 4>;
constexpr std::array<Chord, 4> CHORDS = {{
    {48, 60, 64, 67},  // C
    {43, 59, 62, 67},  // G
    {45, 60, 64, 69},  // A minor
    {41, 60, 65, 69},  // F
}};
// Must stay in ascending order, as the melody steps up or down by moving one index.
constexpr std::array<int, 10> SCALE = {60, 62, 64, 67, 69, 72, 74, 76, 79, 81};
constexpr std::array<std::array<int, 8>, 4> RHYTHMS = {{
    {1, 0, 1, 1, 0, 1, 1, 0},
    {1, 1, 0, 1, 1, 0, 1, 0},
    {1, 0, 1, 0, 1, 1, 1, 0},
    {1, 0, 0, 1, 1, 0, 1, 1},
}};
// The last bar closes on this cadence instead of its melody bar.
const std::vector<Synth::Note> CADENCE = {{0, 72}, {2, 67}, {4, 64}, {6, 72}};

}  // namespace

// Makes four bars, one for each chord. The last note carries over from bar to bar, so the line
// moves on smoothly.
Synth::Melody Synth::melody(engine::os::Random& rng) {
    Melody bars;
    int last = 72;
    for (int b = 0; b < 4; ++b) {
        const Chord& chord = CHORDS[b];
        const auto& rhythm = RHYTHMS[rng.randi() % 4];
        for (int e = 0; e < 8; ++e) {
            if (!rhythm[e]) continue;
            int note;
            if (e % 2 == 0) {
                // A chord tone near the last note: one of the two nearest.
                std::array<int, 5> options = {chord[1] + 12, chord[2] + 12, chord[3] + 12, chord[1],
                                              chord[2]};
                // From 72 over the first chord, the distances are 0, 4, 7, 12 and 8, so the choice
                // is between 72 and 76. The stable sort settles ties by the order listed.
                std::stable_sort(options.begin(), options.end(), [&](int x, int y) {
                    return std::abs(x - last) < std::abs(y - last);
                });
                note = options[rng.randi() % 2];
            } else {
                // A step up or down the scale.
                auto it = std::find(SCALE.begin(), SCALE.end(), last);
                // A chord tone may lie outside the scale. Note 71 takes index 5 (72), and the step
                // then leads to 74 or 69.
                int idx = it == SCALE.end() ? 5 : static_cast<int>(it - SCALE.begin());
                idx += rng.randf() < 0.5 ? 1 : -1;
                note = SCALE[std::clamp(idx, 0, 9)];
            }
            note = std::clamp(note, 64, 81);
            bars[b].push_back({e, note});
            last = note;
        }
    }
    return bars;
}

Synth::Buffer Synth::music(double bpm, int bars) {
    engine::os::Random rng(MUSIC_SEED);
    engine::os::Random noise_rng(MUSIC_NOISE_SEED);
    // Written as a negation so that NaN also falls back to 100.
    if (!(bpm > 0.0)) bpm = 100.0;
    bars = std::max(1, bars);
    const int beat = samples(60.0 / bpm);
    const int eighth = beat / 2;
    const int n = beat * 4 * bars;
    Buffer out(n, 0.0f);

    const Melody tunes = melody(rng);

    // Each distinct buffer is rendered once and reused.
    std::map<int, Buffer> bass, plucks;
    std::map<int, Buffer> stabs;  // by chord index
    // References into a std::map survive later insertions, so the returned buffer stays valid. A
    // note draws its noise at first use, so the order of notes affects the sound.
    auto pluck_of = [&](int note) -> const Buffer& {
        auto it = plucks.find(note);
        if (it == plucks.end())
            it = plucks.emplace(note, pluck(noise_rng, midi_hz(note), 0.7, 0.994, 0.45)).first;
        return it->second;
    };
    const Buffer tick = noise_band(
        noise_rng, 0.035, [](double) { return 6000.0; }, 1.2, 0.5, 2.0, 0.002);

    for (int bar = 0; bar < bars; ++bar) {
        const int ci = bar % 4;
        const Chord& chord = CHORDS[ci];
        // Each bar's start is counted in whole beats, so the rounding of a halved beat doesn't
        // build up over the loop.
        const int t0 = bar * 4 * beat;

        auto b = bass.find(chord[0]);
        if (b == bass.end()) b = bass.emplace(chord[0], mallet(midi_hz(chord[0]), 0.55)).first;
        mix(out, b->second, t0, 0.55, true);
        mix(out, b->second, t0 + 2 * beat, 0.45, true);

        auto s = stabs.find(ci);
        if (s == stabs.end()) {
            Buffer sum = mallet(midi_hz(chord[1]), 0.3);
            mix(sum, mallet(midi_hz(chord[2]), 0.3), 0);
            mix(sum, mallet(midi_hz(chord[3]), 0.3), 0);
            s = stabs.emplace(ci, std::move(sum)).first;
        }
        mix(out, s->second, t0 + beat, 0.14, true);
        mix(out, s->second, t0 + 3 * beat, 0.14, true);

        // Eight bars play the four chords twice, and bar 7 takes the cadence. Its last pluck
        // starts 0.6 s before the end at 100 beats a minute and lasts 0.7 s, so the final 0.1 s
        // wraps to the start and the loop has no gap.
        const auto& notes = bar == bars - 1 ? CADENCE : tunes[ci];
        for (const Note& note : notes)
            mix(out, pluck_of(note.midi), t0 + note.eighth * eighth,
                note.eighth % 2 == 0 ? 0.42 : 0.32, true);

        for (int e = 0; e < 8; ++e) mix(out, tick, t0 + e * eighth, e % 2 == 1 ? 0.18 : 0.08, true);
    }

    // Limits the summed layers to within 0.85 by bending peaks smoothly instead of clipping them.
    for (float& x : out) x = static_cast<float>(std::tanh(1.1 * x) * 0.85);
    return out;
}

}  // namespace grivvy
