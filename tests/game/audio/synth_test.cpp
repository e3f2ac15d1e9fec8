/*
 * Checks the synthesizer by its numbers, from single helpers up to a whole music loop. Sample
 * lengths, mixing, the envelope and the filter coefficients come first, since the later expected
 * values build on them: the sweep test multiplies by the same envelope checked earlier. Where
 * sound is a formula, chosen samples are recomputed and compared; where it is random, tests use
 * equal seeds, bounds and relations between samples. Time turns into sample indexes at 22050 per
 * second throughout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "game/audio/synth.h"

using grivvy::Synth;
using Buffer = Synth::Buffer;

TEST(Synth, ToWavScalesTo32000AndCutsTowardZero) {
    auto w = Synth::to_wav({1.5f, 1.0f, 0.5f, -1.0f, -0.00003f, 0.99999f, -0.5f});
    // 1.5 is clamped to 1.0 before scaling. 0.99999 gives 31999.68 and -0.00003 gives -0.96; both
    // lose their fraction, so rounding to nearest would fail here with 32000 and -1.
    EXPECT_EQ(w->data(), (std::vector<int16_t>{32000, 32000, 16000, -32000, 0, 31999, -16000}));
    EXPECT_EQ(w->mix_rate(), 22050);
    EXPECT_FALSE(w->loop());
    EXPECT_TRUE(Synth::to_wav({0.1f}, true)->loop());
}

TEST(Synth, LengthsPitchesAndSilence) {
    // Lengths drop the fraction: 0.75 s is 16537.5 samples and 0.09 s is 1984.5. A negative time
    // gives zero, not a negative count.
    EXPECT_EQ(Synth::silence(0.75).size(), 16537u);
    EXPECT_EQ(Synth::samples(0.2), 4410);
    EXPECT_EQ(Synth::samples(0.09), 1984);
    EXPECT_EQ(Synth::samples(-1.0), 0);
    EXPECT_DOUBLE_EQ(Synth::midi_hz(69), 440.0);
    EXPECT_DOUBLE_EQ(Synth::midi_hz(81), 880.0);
    EXPECT_DOUBLE_EQ(Synth::midi_hz(57), 220.0);
    auto joined = Synth::concat({Buffer{1, 2}, Buffer{}, Buffer{3}});
    EXPECT_EQ(joined, (Buffer{1, 2, 3}));
}

TEST(Synth, MixDropsOrWrapsWhatFallsPastTheEnd) {
    Buffer src(10, 1.0f);
    Buffer dst(12, 0.0f);
    Synth::mix(dst, src, 8);
    EXPECT_EQ(dst, (Buffer{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}));  // 4 added, 6 dropped

    Buffer wrapped(12, 0.0f);
    Synth::mix(wrapped, src, 8, 0.5, true);
    // Samples 0 to 3 fill slots 8 to 11 and the other six go on from slot 0, at half gain.
    EXPECT_EQ(wrapped, (Buffer{.5, .5, .5, .5, .5, .5, 0, 0, .5, .5, .5, .5}));

    // Only one wrap: what a long source would lay over its own start is cut.
    Buffer small(4, 0.0f);
    Synth::mix(small, Buffer(20, 1.0f), 2, 1.0, true);
    // Two samples fill slots 2 and 3, one wrapped pass adds four more from slot 0, and the
    // remaining 14 are dropped.
    EXPECT_EQ(small, (Buffer{1, 1, 2, 2}));
    // The first sample would land at -1 and is skipped; the other two raise slots 0 and 1 from 1
    // to 2.
    Synth::mix(small, Buffer(3, 1.0f), -1);  // nothing before the start
    EXPECT_EQ(small, (Buffer{2, 2, 2, 2}));
}

TEST(Synth, EnvelopeAndBandPassCoefficients) {
    EXPECT_DOUBLE_EQ(Synth::_env(0.0, 1.0), 0.0);
    // Halfway through the default 5 ms attack, so the decay curve is scaled by 0.5.
    EXPECT_DOUBLE_EQ(Synth::_env(0.0025, 1.0), 0.5 * std::pow(1.0 - 0.0025, 1.5));
    EXPECT_DOUBLE_EQ(Synth::_env(0.5, 1.0, 0.005, 2.0), 0.25);
    EXPECT_DOUBLE_EQ(Synth::_env(1.0, 1.0), 0.0);
    // Past the end, 1 - t/duration is negative, and a fractional power of it would be NaN; the
    // result must be zero instead.
    EXPECT_DOUBLE_EQ(Synth::_env(1.5, 1.0), 0.0);

    // At a quarter of the rate, cos(w0) = 0 and sin(w0) = 1: alpha = 1 / (2q).
    auto c = Synth::_bp_coef(22050 / 4.0, 1.0);
    // With q = 1, alpha is 0.5 and the divisor 1 + alpha is 1.5, so 0.5 / 1.5 gives the thirds.
    EXPECT_NEAR(c[0], 1.0 / 3.0, 1e-12);
    EXPECT_NEAR(c[1], -1.0 / 3.0, 1e-12);
    EXPECT_NEAR(c[2], 0.0, 1e-12);
    EXPECT_NEAR(c[3], 1.0 / 3.0, 1e-12);
}

TEST(Synth, SweepAndMalletFollowTheirFormulas) {
    const double pi = std::numbers::pi;
    Buffer s = Synth::sweep(
        0.1, [](double) { return 1000.0; }, 0.5, 1.5, 0.25);
    ASSERT_EQ(s.size(), 2205u);
    // The 4 ms attack lasts about 88 samples: 1 and 60 lie inside it, 1000 in the decay, and 2204
    // is the last sample.
    for (int i : {1, 60, 1000, 2204}) {
        double t = i / 22050.0;
        double phase = 2 * pi * 1000.0 * (i + 1) / 22050.0;  // advanced before each sample
        double want =
            (std::sin(phase) + 0.25 * std::sin(2 * phase)) * 0.5 * Synth::_env(t, 0.1, 0.004, 1.5);
        EXPECT_NEAR(s[i], want, 1e-5) << i;
    }
    Buffer m = Synth::mallet(440, 0.5);
    ASSERT_EQ(m.size(), 11025u);
    const double w = 2 * pi * 440 / 22050;
    // Samples 0 and 30 fall in the 3 ms attack, about 66 samples; 11000 falls in the 200-sample
    // closing fade, at a gain of 25 / 200.
    for (int i : {0, 30, 5000, 11000}) {
        double t = i / 22050.0;
        double want =
            (std::sin(w * i) * std::exp(-5 * t) + 0.35 * std::sin(4 * w * i) * std::exp(-28 * t)) *
            std::min(t / 0.003, 1.0) * std::min(1.0, (11025 - i) / 200.0);
        EXPECT_NEAR(m[i], want, 1e-5) << i;
    }
    EXPECT_EQ(m[0], 0.0f);
}

TEST(Synth, PluckIsAKarplusStrongString) {
    EXPECT_EQ(Synth::pluck_period(880), 25);
    EXPECT_EQ(Synth::pluck_period(100000), 2);  // at least two samples
    engine::os::Random rng(5);
    // A period of 25 puts p[25] one pass after p[0]. The comparison stops at j = 23, because the
    // right-hand neighbour of p[24] already belongs to the second pass.
    Buffer p = Synth::pluck(rng, 880, 0.5, 0.99, 1.0);
    ASSERT_EQ(p.size(), 11025u);
    // The second pass of the line averages neighbours of the first, scaled by the decay.
    for (int j = 0; j < 24; ++j) EXPECT_NEAR(p[25 + j], (p[j] + p[j + 1]) * 0.5 * 0.99, 1e-6) << j;
    EXPECT_LT(std::fabs(p.back()), 0.01f);  // faded out at the end
    // Darker strings start from smoother noise.
    auto roughness = [](const Buffer& b) {
        double r = 0;
        for (int i = 1; i < 25; ++i) r += std::fabs(b[i] - b[i - 1]);
        return r;
    };
    // Equal seeds leave the last argument, 0.2 against 1.0, as the only difference between the two
    // strings.
    engine::os::Random a(9), b(9);
    EXPECT_LT(roughness(Synth::pluck(a, 880, 0.1, 0.996, 0.2)),
              roughness(Synth::pluck(b, 880, 0.1, 0.996, 1.0)));
}

TEST(Synth, NoisyGeneratorsDependOnlyOnTheirRandomSource) {
    engine::os::Random a(42), b(42);
    auto curve = [](double k) { return 500.0 + 1000.0 * k; };
    EXPECT_EQ(Synth::noise_band(a, 0.2, curve, 1.0, 0.8),
              Synth::noise_band(b, 0.2, curve, 1.0, 0.8));
    // These calls continue from where the noise bands left both generators, so the bands must also
    // have drawn equally from each.
    EXPECT_EQ(Synth::bark(a, 0.2, 430, 250, 750, 1500, 0.08),
              Synth::bark(b, 0.2, 430, 250, 750, 1500, 0.08));
    Buffer bark = Synth::bark(a, 0.2, 430, 250, 750, 1500, 0.08);
    EXPECT_EQ(bark.size(), 4410u);
    EXPECT_EQ(bark[0], 0.0f);  // the envelope starts from zero
    float peak = 0;
    for (float x : bark) peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 0.1f);
    EXPECT_LE(peak, 0.7f);  // tanh times 0.7
}

TEST(Synth, BirdCallsAreTheSameForTheSameSeed) {
    Buffer a = Synth::bird(11);
    EXPECT_EQ(a, Synth::bird(11));
    EXPECT_NE(a, Synth::bird(23));
    for (uint64_t seed : {11, 23, 37, 58, 71}) {
        Buffer b = Synth::bird(seed);
        // Two to four syllables of 0.05..0.11 s, each with a pause of 0.03..0.09 s.
        EXPECT_GE(b.size(), static_cast<size_t>(2 * 0.08 * 22050)) << seed;
        // The longest call is 4 * (0.11 + 0.09) = 0.8 s, or 17640 samples; the shortest is 2 *
        // (0.05 + 0.03) = 0.16 s, or 3528.
        EXPECT_LE(b.size(), static_cast<size_t>(4 * 0.2 * 22050)) << seed;
        EXPECT_EQ(b.back(), 0.0f);  // ends on a pause
    }
}

TEST(Synth, MelodyFollowsTheChordsRhythmsAndScale) {
    engine::os::Random a(2026), b(2026);
    Synth::Melody m = Synth::melody(a);
    Synth::Melody again = Synth::melody(b);
    const std::vector<std::vector<int>> rhythms = {
        {0, 2, 3, 5, 6}, {0, 1, 3, 4, 6}, {0, 2, 4, 5, 6}, {0, 3, 4, 6, 7}};
    // One set per bar, the chord's notes over two octaves: C, G, A minor and F.
    const std::vector<std::set<int>> chords = {{60, 64, 67, 72, 76, 79},
                                               {59, 62, 67, 71, 74, 79},
                                               {60, 64, 69, 72, 76, 81},
                                               {60, 65, 69, 72, 77, 81}};
    // C major pentatonic. It lacks 65, 71 and 77, which the chords contain, so a note allowed on a
    // beat may be wrong between beats.
    const std::set<int> scale = {60, 62, 64, 67, 69, 72, 74, 76, 79, 81};
    for (int bar = 0; bar < 4; ++bar) {
        std::vector<int> eighths;
        for (size_t i = 0; i < m[bar].size(); ++i) {
            const auto& n = m[bar][i];
            EXPECT_EQ(n.midi, again[bar][i].midi);
            eighths.push_back(n.eighth);
            EXPECT_GE(n.midi, 64);
            EXPECT_LE(n.midi, 81);
            // Even eighths fall on the beat and need a chord note; odd ones need only the scale.
            // In {0, 2, 3, 5, 6}, that leaves 3 and 5 free of the chord.
            if (n.eighth % 2 == 0)
                EXPECT_TRUE(chords[bar].count(n.midi)) << bar << ":" << n.eighth << " " << n.midi;
            else
                EXPECT_TRUE(scale.count(n.midi)) << n.midi;
        }
        EXPECT_NE(std::find(rhythms.begin(), rhythms.end(), eighths), rhythms.end()) << bar;
    }
}

TEST(Synth, MusicLoopIsDeterministicAndBarsLong) {
    Buffer m = Synth::music(100.0, 8);
    ASSERT_EQ(m.size(), 423360u);  // 8 bars of 4 beats of 13230 samples: 19.2 s
    EXPECT_EQ(m, Synth::music(100.0, 8));
    float peak = 0;
    bool finite = true;
    for (float x : m) {
        peak = std::max(peak, std::fabs(x));
        // Tracked apart from the peak, because std::max(peak, NaN) keeps the old peak and would
        // hide a NaN.
        finite = finite && std::isfinite(x);
    }
    EXPECT_TRUE(finite);
    EXPECT_GT(peak, 0.2f);
    EXPECT_LT(peak, 0.85f);  // tanh times 0.85
    // At 120 beats a minute a beat is 0.5 s, or 11025 samples.
    EXPECT_EQ(Synth::music(120.0, 2).size(), 2u * 4 * 11025);
}
