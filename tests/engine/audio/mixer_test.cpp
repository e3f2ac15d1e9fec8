#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_player.h"
#include "engine/audio/audio_stream.h"
#include "engine/core/scene_tree.h"
#include "support/scoped_env.h"

using namespace engine;

namespace {

constexpr int RATE = 22050;

// A stream holding `frames` copies of `value`.
std::shared_ptr<AudioStreamWav> flat_stream(float value, int frames, bool loop = false) {
    std::vector<float> s(frames, value);
    return AudioStreamWav::from_float(s, RATE, loop);
}

// A stream whose sample i is i (as a 16-bit value): the output tells where playback is.
std::shared_ptr<AudioStreamWav> ramp_stream(int frames) {
    std::vector<int16_t> d(frames);
    for (int i = 0; i < frames; ++i) d[i] = static_cast<int16_t>(i);
    return std::make_shared<AudioStreamWav>(RATE, std::move(d));
}

// Samples of the output that are not zero (a played stream of non-zero samples).
int sounding(const std::vector<float>& out) {
    int n = 0;
    for (float x : out) n += x != 0.0f ? 1 : 0;
    return n;
}

// A tree with a manually pulled mixer at the streams' rate.
struct MixerTest : ::testing::Test {
    SceneTree tree;
    AudioMixer& mixer = tree.server<AudioMixer>();
    MixerTest() {
        mixer.set_manual();
        mixer.set_output_rate(RATE);
    }
    template <class P = AudioPlayer>
    P* player(std::shared_ptr<AudioStream> stream, Node* parent = nullptr) {
        auto* p = (parent ? parent : tree.root())->make_child<P>();
        p->set_stream(std::move(stream));
        return p;
    }
};

}  // namespace

TEST(AudioStream, FromFloatClampsAndScales) {
    std::vector<float> s = {1.5f, 1.0f, 0.5f, -1.0f, -0.00001f, NAN};
    auto w = AudioStreamWav::from_float(s, 22050, true, 32000);
    EXPECT_EQ(w->data(), (std::vector<int16_t>{32000, 32000, 16000, -32000, 0, 0}));
    EXPECT_TRUE(w->loop());
    EXPECT_DOUBLE_EQ(w->length(), 6.0 / 22050);
    EXPECT_EQ(w->pick().wav.get(), w.get());
}

TEST(AudioStream, VariantsNeverRepeatTheLastPick) {
    for (int variants : {1, 2, 3, 5}) {
        AudioStreamRandomizer r;
        std::vector<std::shared_ptr<AudioStreamWav>> streams;
        for (int i = 0; i < variants; ++i) {
            streams.push_back(flat_stream(0.1f, 10 + i));
            r.add_stream(streams.back());
        }
        std::set<int> seen;
        int last = -1;
        for (int i = 0; i < 300; ++i) {
            auto pick = r.pick();
            int index = r.last_index();
            ASSERT_EQ(pick.wav, streams[index]);
            EXPECT_DOUBLE_EQ(pick.pitch, 1.0);
            if (variants > 1) {
                EXPECT_NE(index, last) << variants << " variants, pick " << i;
            }
            if (variants == 2 && last >= 0) {
                EXPECT_EQ(index, 1 - last);  // two variants alternate
            }
            seen.insert(index);
            last = index;
        }
        EXPECT_EQ(static_cast<int>(seen.size()), variants);
    }
    AudioStreamRandomizer empty;
    EXPECT_EQ(empty.pick().wav, nullptr);
}

TEST(AudioStream, RandomPitchStaysWithinTheFactor) {
    AudioStreamRandomizer r;
    r.add_stream(flat_stream(0.1f, 10));
    r.add_stream(flat_stream(0.1f, 10));
    r.set_random_pitch(1.12);
    double lo = 10, hi = 0;
    for (int i = 0; i < 500; ++i) {
        double p = r.pick().pitch;
        lo = std::min(lo, p);
        hi = std::max(hi, p);
    }
    EXPECT_GE(lo, 1.0 / 1.12);
    EXPECT_LE(hi, 1.12);
    EXPECT_LT(lo, 0.95);  // it does vary, both ways
    EXPECT_GT(hi, 1.05);
}

TEST_F(MixerTest, VolumeInDecibels) {
    struct Case {
        float db;
        float gain;
    };
    for (Case c :
         {Case{0.0f, 1.0f}, Case{-6.0206f, 0.5f}, Case{-20.0f, 0.1f}, Case{-80.0f, 0.0f}}) {
        auto* p = player(flat_stream(0.5f, 1000));
        p->set_volume_db(c.db);
        p->play();
        auto out = mixer.mix(100);
        EXPECT_NEAR(out[50], 0.5f * c.gain, 1e-3f) << c.db << " dB";
        p->stop();
        EXPECT_EQ(mixer.voice_count(), 0);
    }
    EXPECT_FLOAT_EQ(db_to_linear(-6.0206f), 0.5f);
    EXPECT_FLOAT_EQ(linear_to_db(0.0f), -80.0f);
}

TEST_F(MixerTest, BusesScaleAndMuteWhatTheyCarry) {
    auto* sfx = player(flat_stream(0.2f, 5000));
    sfx->set_bus("SFX");
    auto* music = player(flat_stream(0.1f, 5000));
    music->set_bus("Music");
    sfx->play();
    music->play();
    EXPECT_NEAR(mixer.mix(10)[5], 0.3f, 1e-3f);

    mixer.set_bus_volume_db("SFX", -6.0206f);
    EXPECT_NEAR(mixer.mix(10)[5], 0.2f, 1e-3f);  // 0.1 + 0.1
    mixer.set_bus_mute("SFX", true);
    EXPECT_NEAR(mixer.mix(10)[5], 0.1f, 1e-3f);  // the music goes on
    EXPECT_TRUE(mixer.is_bus_mute("SFX"));
    mixer.set_bus_mute("Master", true);  // everything goes through the master
    EXPECT_EQ(mixer.mix(10)[5], 0.0f);
    mixer.set_bus_mute("Master", false);
    mixer.set_bus_volume_db("Master", -6.0206f);
    EXPECT_NEAR(mixer.mix(10)[5], 0.05f, 1e-3f);

    // A bus the mixer lacks means the master; the default buses exist.
    EXPECT_GE(mixer.bus_index("Music"), 0);
    EXPECT_GE(mixer.bus_index("SFX"), 0);
    EXPECT_EQ(mixer.bus_index("Nope"), -1);
    music->set_bus("Nope");
    mixer.set_bus_volume_db("Master", 0.0f);
    tree.step();  // the new bus reaches the mixing side with the frame
    EXPECT_NEAR(mixer.mix(10)[5], 0.1f, 1e-3f);
}

TEST_F(MixerTest, LoudMixesAreSoftClipped) {
    for (int i = 0; i < 6; ++i) player(flat_stream(0.9f, 1000))->play();
    auto out = mixer.mix(10);
    EXPECT_LE(out[5], 1.0f);
    EXPECT_GT(out[5], 0.95f);
    // Small levels pass exactly (checked by the volume test); the curve is monotonic.
    for (auto& c : tree.root()->children()) dynamic_cast<AudioPlayer*>(c.get())->stop();
    auto* p = player(flat_stream(0.8f, 1000));
    p->play();
    float at_08 = mixer.mix(10)[5];
    EXPECT_GT(at_08, 0.75f);
    EXPECT_LT(at_08, 0.8f);
}

TEST_F(MixerTest, APausedPlayerHoldsItsPlaceWhileAlwaysPlayersGoOn) {
    auto* world = tree.root()->make_child<Node>("World");
    auto* held = player(ramp_stream(20000), world);
    auto* always = player(flat_stream(0.25f, 20000));
    always->set_process_mode(ProcessMode::Always);
    held->play();
    always->play();
    mixer.mix(1000);
    tree.set_paused(true);
    tree.step();  // the pause reaches the mixing side with the frame
    double position = held->playback_position();
    EXPECT_NEAR(position, 1000.0 / RATE, 1e-9);

    auto out = mixer.mix(500);
    EXPECT_NEAR(out[0], 0.25f, 1e-3f);  // only the Always player sounds
    tree.step();
    EXPECT_TRUE(held->is_playing());
    EXPECT_DOUBLE_EQ(held->playback_position(), position);

    always->stop();
    tree.set_paused(false);
    tree.step();
    out = mixer.mix(2);
    EXPECT_NEAR(out[0] * 32768.0f, 1000.0f, 0.5f);  // resumes at the sample it stopped at
}

TEST_F(MixerTest, OneShotPlayersFreeThemselvesWhenDone) {
    Ref<AudioPlayer> once = player(flat_stream(0.3f, 500));
    once->set_free_when_finished(true);
    int finished = 0;
    once->finished.connect([&] { ++finished; });
    Ref<AudioPlayer> kept = player(flat_stream(0.3f, 500));
    once->play();
    kept->play();

    mixer.mix(400);
    tree.step();
    EXPECT_TRUE(once);
    EXPECT_TRUE(once->is_playing());
    mixer.mix(400);
    tree.step();
    EXPECT_FALSE(once);  // freed at the end of the frame
    EXPECT_EQ(finished, 1);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->is_playing());
    EXPECT_EQ(mixer.voice_count(), 0);
    tree.step();
    EXPECT_EQ(finished, 1);
}

TEST_F(MixerTest, LoopingStreamsWrapAndPlayOn) {
    auto* p = player(ramp_stream(100));
    // ramp_stream does not loop; make a looping copy of it
    auto looped = std::make_shared<AudioStreamWav>(RATE, ramp_stream(100)->data(), true);
    p->set_stream(looped);
    p->play();
    auto out = mixer.mix(250);
    EXPECT_NEAR(out[150] * 32768.0f, 50.0f, 0.5f);
    tree.step();
    EXPECT_TRUE(p->is_playing());
}

TEST_F(MixerTest, ResamplingKeepsTheLengthRatio) {
    struct Case {
        int out_rate;
        float pitch;
        int expected;  // output samples for 1000 stream samples
    };
    for (Case c : {Case{22050, 1.0f, 1000}, Case{44100, 1.0f, 2000}, Case{48000, 1.0f, 2177},
                   Case{44100, 2.0f, 1000}, Case{22050, 0.5f, 2000}}) {
        mixer.set_output_rate(c.out_rate);
        auto* p = player(flat_stream(0.5f, 1000));
        p->set_pitch_scale(c.pitch);
        p->play();
        int n = sounding(mixer.mix(4000));
        EXPECT_NEAR(n, c.expected, 1) << c.out_rate << " Hz, pitch " << c.pitch;
        p->queue_free();
        tree.step();
    }
    // Linear interpolation: at twice the rate every other sample lies halfway.
    mixer.set_output_rate(44100);
    auto* p = player(ramp_stream(100));
    p->play();
    auto out = mixer.mix(10);
    EXPECT_NEAR(out[6] * 32768.0f, 3.0f, 1e-3f);
    EXPECT_NEAR(out[7] * 32768.0f, 3.5f, 1e-3f);
}

TEST_F(MixerTest, PositionalPlayersFadeWithTheNearestListener) {
    auto* p = player<AudioPlayer3D>(flat_stream(0.5f, 20000));
    p->set_unit_size(8.0f);
    p->set_position({0, 0, 0});
    p->play();
    // No listener: heard as it is.
    EXPECT_NEAR(mixer.mix(4)[2], 0.5f, 1e-3f);

    struct Case {
        std::vector<glm::vec3> listeners;
        float gain;
    };
    for (const Case& c : {Case{{{4, 0, 0}}, 1.0f},                // inside the unit size
                          Case{{{16, 0, 0}}, 0.5f},               // twice the unit size
                          Case{{{0, 0, 80}, {0, 32, 0}}, 0.25f},  // the nearer one counts
                          Case{{{0, 0, 80}}, 0.1f}}) {
        std::vector<Transform3D> ls;
        for (glm::vec3 o : c.listeners) ls.push_back(Transform3D(o));
        mixer.set_listeners(ls);
        tree.step();
        EXPECT_NEAR(mixer.mix(4)[2], 0.5f * c.gain, 1e-3f) << c.gain;
    }
    p->set_max_distance(50.0f);
    tree.step();
    EXPECT_EQ(mixer.mix(4)[2], 0.0f);
    p->set_attenuation(Attenuation::InverseSquare);
    EXPECT_FLOAT_EQ(p->gain_at(16.0f), 0.25f);
    EXPECT_FLOAT_EQ(p->gain_at(60.0f), 0.0f);
    p->set_attenuation(Attenuation::Disabled);
    EXPECT_FLOAT_EQ(p->gain_at(30.0f), 1.0f);
}

TEST_F(MixerTest, PlayBeforeEnteringStartsOnEntry) {
    auto p = std::make_unique<AudioPlayer>();
    p->set_stream(flat_stream(0.5f, 1000));
    p->play();
    EXPECT_TRUE(p->is_playing());
    EXPECT_EQ(mixer.voice_count(), 0);
    auto* in = tree.root()->add_child(std::move(p));
    EXPECT_EQ(mixer.voice_count(), 1);
    EXPECT_NEAR(mixer.mix(4)[2], 0.5f, 1e-3f);
    // Leaving the tree stops it; being destroyed in the tree leaves nothing behind.
    auto out = tree.root()->remove_child(in);
    EXPECT_EQ(mixer.voice_count(), 0);
    EXPECT_FALSE(static_cast<AudioPlayer*>(out.get())->is_playing());
    player(flat_stream(0.5f, 1000))->play();
    EXPECT_EQ(mixer.voice_count(), 1);
}

TEST(AudioMixer, SilentBackendAdvancesWithTheFrames) {
    SceneTree tree;
    auto& mixer = tree.server<AudioMixer>();
    EXPECT_EQ(mixer.backend(), AudioMixer::Backend::Silent);
    Ref<AudioPlayer> p = tree.root()->make_child<AudioPlayer>();
    p->set_stream(flat_stream(0.5f, RATE / 10));  // 0.1 s
    p->set_free_when_finished(true);
    p->play();
    tree.step(5);  // 5/60 s
    EXPECT_TRUE(p);
    tree.step(2);
    EXPECT_FALSE(p);  // no device, yet the one-shot ended on time and freed itself
}

TEST(AudioMixer, OpensADeviceOrFallsBackToTheDummyDriver) {
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    SceneTree tree;
    auto& mixer = tree.server<AudioMixer>();
    ASSERT_TRUE(mixer.open_device());
    EXPECT_EQ(mixer.backend(), AudioMixer::Backend::Device);
    EXPECT_EQ(mixer.driver_name(), "dummy");
    EXPECT_GT(mixer.output_rate(), 0);
    auto* p = tree.root()->make_child<AudioPlayer>();
    p->set_stream(flat_stream(0.5f, RATE, true));
    p->play();
    // The device's thread pulls the samples while the frames change the players.
    for (int i = 0; i < 200 && p->playback_position() == 0.0; ++i) {
        p->set_volume_db(-0.1f * (i % 10));
        tree.step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(p->playback_position(), 0.0);
    EXPECT_EQ(sounding(mixer.mix(64)), 0);  // mix hands out nothing while a device plays
    mixer.close_device();
    EXPECT_EQ(mixer.backend(), AudioMixer::Backend::Silent);
}
