/*
 * Checks the sound bank from rendered sample buffers up to players in a scene tree. The plain
 * tests render effects and birds with a fixed seed and inspect the samples and streams directly.
 * The fixture tests build a bank under a "Game" node, with the mixer advanced by hand and no audio
 * device opened where effects are built. Music is rendered on a worker thread and reaches its
 * player through poll(), so those tests hold the render at a gate, release it and then poll until
 * the stream appears. Console lines are captured, because some results are visible only as printed
 * messages.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <thread>

#include "engine/audio/audio_mixer.h"
#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/os/os.h"
#include "engine/scene/node3d.h"
#include "game/audio/sound_bank.h"

using grivvy::SoundBank;
using grivvy::Synth;

namespace {

// A scene that does something when it gets ready.
struct ReadyHook : engine::Node3D {
    std::function<void()> on_ready;
    explicit ReadyHook(std::function<void()> f) : Node3D("Next"), on_ready(std::move(f)) {}
    void ready() override { on_ready(); }
};

// A tree with a "Game" service and a 3D scene, the mixer pulled by hand, and a display.
struct BankTest : ::testing::Test {
    engine::SceneTree tree;
    // Owned by the tree. Banks hang their music, bird and flat effect players under it, so these
    // outlive a change of scene.
    engine::Node* game = nullptr;
    std::vector<std::string> lines;

    BankTest() {
        // A bank builds nothing under a headless display, so the fixture names another one before
        // any bank exists. The name is global to the process, which is why the destructor sets it
        // back.
        engine::os::set_display_server_name("x11");
        // In manual mode sound advances only when a test calls mix(), so playback does not depend
        // on real time.
        tree.server<engine::AudioMixer>().set_manual();
        game = tree.add_service(std::make_unique<engine::Node>("Game"));
        tree.change_scene_to(std::make_unique<engine::Node3D>("World"));
        // The scene change takes effect during a step. Without this one, current_scene() would not
        // yet be the World node that placed sounds are parented to.
        tree.step();
        engine::console::set_sink([this](std::string_view l, bool) { lines.emplace_back(l); });
    }
    ~BankTest() override {
        // The sink captures this fixture, so it has to be cleared before the fixture's lines are
        // destroyed.
        engine::console::set_sink({});
        engine::os::set_display_server_name("headless");
    }
    // Options for a bank whose music render the test releases.
    SoundBank::Options gated(std::shared_future<void> gate) {
        SoundBank::Options o;
        o.open_device = false;
        // The gate is a shared future because the render callback must be copyable, which a plain
        // future is not. The wait runs on the worker thread, so the test thread stays free to poll
        // while the render is held.
        o.render_music = [gate] {
            gate.wait();
            return Synth::Buffer(1000, 0.25f);
        };
        return o;
    }
    // Matches by prefix because the messages go on with a measured time that differs from run to
    // run.
    bool printed(std::string_view prefix) const {
        for (auto& l : lines)
            if (l.starts_with(prefix)) return true;
        return false;
    }
    // Polls like the game's frames until the loop is handed over (or a generous limit).
    void poll_until_handed_over(SoundBank& bank) {
        // Up to 2000 rounds of 5 ms give the worker at least 10 s. Running out is not reported
        // here, so callers assert music_stream() afterwards.
        for (int i = 0; i < 2000 && !bank.music_stream(); ++i) {
            bank.poll(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

}  // namespace

TEST(SoundBankSounds, EveryEffectIsFiniteInRangeAndAudible) {
    const std::vector<std::string> names = {"bark", "yip",    "mmf",   "pop",       "boing",
                                            "thud", "splash", "dig",   "sniff_new", "fanfare",
                                            "yelp", "step",   "chime", "zoom"};
    EXPECT_EQ(SoundBank::SOUND_NAMES, names);
    engine::os::Random rng(3);
    auto rendered = SoundBank::render_sfx(rng);
    ASSERT_EQ(rendered.size(), 14u);
    for (auto& [name, variants] : rendered) {
        // Three barks, two yips, two steps and one of each of the other eleven make 18 buffers in
        // all.
        size_t want = name == "bark" ? 3 : (name == "yip" || name == "step") ? 2 : 1;
        EXPECT_EQ(variants.size(), want) << name;
        for (auto& v : variants) {
            float peak = 0;
            bool finite = true;
            for (float x : v) {
                // Finiteness needs its own flag: std::max keeps the old peak when it is compared
                // with a NaN, so a broken sample would not show in the peak.
                finite = finite && std::isfinite(x);
                peak = std::max(peak, std::fabs(x));
            }
            EXPECT_TRUE(finite) << name;
            EXPECT_LE(peak, 1.0f) << name;
            EXPECT_GT(peak, 0.1f) << name;
        }
    }
    // Lengths the recipes fix: the joined and the silence-based sounds.
    auto length = [&](std::string_view n) {
        for (auto& [name, v] : rendered)
            if (name == n) return v[0].size();
        // An unknown name gives length 0, which fails the comparison below instead of reading a
        // missing buffer.
        return size_t{0};
    };
    // Lengths are in samples, and joined sounds are written as the sum of their parts: 132 + 1984
    // = 2116 for the pop.
    EXPECT_EQ(length("pop"), 132u + 1984u);
    EXPECT_EQ(length("fanfare"), 16537u);
    EXPECT_EQ(length("chime"), 12127u);
    EXPECT_EQ(length("sniff_new"), 2646u + 6615u);
    EXPECT_EQ(length("thud"), 3528u);
}

TEST(SoundBankSounds, StreamsAndBirdVariants) {
    engine::os::Random rng(3);
    auto bank = SoundBank::make_sfx(rng);
    ASSERT_EQ(bank.size(), 14u);
    auto yip = std::dynamic_pointer_cast<engine::AudioStreamRandomizer>(bank.at("yip"));
    ASSERT_TRUE(yip);
    // No index equals -1, so the first pick passes; after that, no variant may come twice in a
    // row.
    int last = -1;
    for (int i = 0; i < 20; ++i) {
        auto pick = yip->pick();
        EXPECT_DOUBLE_EQ(pick.pitch, 1.0);  // effects keep their pitch
        EXPECT_NE(yip->last_index(), last);
        last = yip->last_index();
    }
    auto pop = std::dynamic_pointer_cast<engine::AudioStreamWav>(bank.at("pop"));
    ASSERT_TRUE(pop);
    EXPECT_EQ(pop->mix_rate(), Synth::RATE);
    EXPECT_FALSE(pop->loop());

    auto birds = SoundBank::make_birds();
    ASSERT_EQ(birds->stream_count(), 5);
    EXPECT_DOUBLE_EQ(birds->random_pitch(), 1.12);
    auto first = std::dynamic_pointer_cast<engine::AudioStreamWav>(birds->stream(0));
    // Equal data shows that the first bird is the one rendered from 11, and that rendering it
    // twice gives the same samples.
    EXPECT_EQ(first->data(), Synth::to_wav(Synth::bird(11))->data());
}

TEST_F(BankTest, HeadlessBuildsNothingAndIgnoresRequests) {
    engine::os::set_display_server_name("headless");
    SoundBank bank;
    bank.build(*game);
    EXPECT_FALSE(bank.built());
    EXPECT_FALSE(bank.music_task_running());
    EXPECT_EQ(bank.music_player(), nullptr);
    EXPECT_TRUE(bank.sfx_map().empty());
    EXPECT_EQ(game->child_count(), 0);
    EXPECT_EQ(bank.play_sfx("bark"), nullptr);
    EXPECT_EQ(bank.play_sfx("thud", glm::vec3(1, 0, 0)), nullptr);
    bank.set_music(false);  // still records the choice (the caller toasts)
    EXPECT_FALSE(bank.music_on());
    bank.poll(1.0);
    EXPECT_FALSE(printed("Grivvy synth"));
}

TEST_F(BankTest, MusicStartsOnlyWhenTheWorkerIsDone) {
    std::promise<void> release;
    SoundBank bank;
    bank.build(*game, gated(release.get_future().share()));
    ASSERT_TRUE(bank.built());
    EXPECT_TRUE(printed("Grivvy synth: SFX built in "));
    // The worker is still held at the gate, so the build message is certain to be the last line.
    EXPECT_TRUE(lines.back().ends_with(" ms (music renders on a worker thread)"));
    auto* music = bank.music_player();
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->parent(), game);
    EXPECT_FLOAT_EQ(music->volume_db(), -14.0f);
    EXPECT_EQ(music->process_mode(), engine::ProcessMode::Always);

    // Polling with the gate shut must neither block nor hand over a stream.
    for (int i = 0; i < 5; ++i) bank.poll(1.0 / 60);
    EXPECT_TRUE(bank.music_task_running());
    EXPECT_FALSE(music->stream());
    EXPECT_FALSE(music->is_playing());

    release.set_value();
    poll_until_handed_over(bank);
    ASSERT_TRUE(bank.music_stream());
    EXPECT_FALSE(bank.music_task_running());
    EXPECT_TRUE(bank.music_stream()->loop());
    EXPECT_EQ(music->stream(), bank.music_stream());
    EXPECT_TRUE(music->is_playing());
    EXPECT_TRUE(printed("Grivvy synth: music loop rendered in "));
    EXPECT_TRUE(lines.back().ends_with(" ms (background)"));

    bank.set_music(false);
    EXPECT_FALSE(music->is_playing());
    bank.set_music(true);
    EXPECT_TRUE(music->is_playing());
}

TEST_F(BankTest, MusicSwitchedOffBeforeTheRenderStaysOff) {
    std::promise<void> release;
    SoundBank bank;
    bank.build(*game, gated(release.get_future().share()));
    // The choice is made while no stream exists yet. It has to be remembered and respected at the
    // handover, which still takes place.
    bank.set_music(false);
    release.set_value();
    poll_until_handed_over(bank);
    ASSERT_TRUE(bank.music_stream());
    EXPECT_FALSE(bank.music_player()->is_playing());
    bank.set_music(true);
    EXPECT_TRUE(bank.music_player()->is_playing());
}

TEST_F(BankTest, QuittingWaitsForTheRender) {
    std::promise<void> release;
    std::atomic<bool> finished{false};
    SoundBank::Options o = gated(release.get_future().share());
    auto inner = o.render_music;
    o.render_music = [inner, &finished] {
        auto b = inner();
        // The delay makes the render outlast the release, so the flag can be true after shutdown()
        // only if that call waited for the worker.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        finished = true;
        return b;
    };
    {
        SoundBank bank;
        bank.build(*game, o);
        // The gate must open before shutdown(), which waits for a render that would otherwise
        // never return.
        release.set_value();
        bank.shutdown();
        EXPECT_TRUE(finished);
    }
}

TEST_F(BankTest, PositionalPlaysVaryThePitchFlatOnesKeepIt) {
    SoundBank bank;
    SoundBank::Options o;
    o.open_device = false;
    o.render_music = [] { return Synth::Buffer(10, 0.0f); };
    bank.build(*game, o);
    engine::Node* scene = tree.current_scene();

    double lo = 10, hi = 0;
    for (int i = 0; i < 200; ++i) {
        auto* p = dynamic_cast<engine::AudioPlayer3D*>(bank.play_sfx("thud", glm::vec3(3, 0, 4)));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->parent(), scene);
        EXPECT_FLOAT_EQ(p->unit_size(), 8.0f);
        lo = std::min<double>(lo, p->pitch_scale());
        hi = std::max<double>(hi, p->pitch_scale());
    }
    EXPECT_GE(lo, 0.92 - 1e-6);
    EXPECT_LE(hi, 1.08 + 1e-6);
    // With 200 plays spread over 0.92 to 1.08, some must fall near each end. This catches a pitch
    // that stays fixed, which the range checks above would accept.
    EXPECT_LT(lo, 0.95);
    EXPECT_GT(hi, 1.05);

    auto* pos =
        dynamic_cast<engine::AudioPlayer3D*>(bank.play_sfx("pop", glm::vec3(1, 2, 3), 1.0, -6.0));
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(pos->global_position(), glm::vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(pos->volume_db(), -6.0f);
    EXPECT_TRUE(pos->is_playing());

    auto* flat = dynamic_cast<engine::AudioPlayer*>(bank.play_sfx("pop", std::nullopt, 1.5, -3.0));
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->parent(), game);  // survives scene changes
    EXPECT_FLOAT_EQ(flat->pitch_scale(), 1.5f);
    // The pitch actually played equals the requested 1.5, so nothing random is added to a flat
    // sound.
    EXPECT_DOUBLE_EQ(flat->current_pitch(), 1.5);
    EXPECT_FLOAT_EQ(flat->volume_db(), -3.0f);
    EXPECT_TRUE(flat->is_playing());

    EXPECT_EQ(bank.play_sfx("meow"), nullptr);
    EXPECT_EQ(bank.play_sfx("meow", glm::vec3(0)), nullptr);
}

TEST_F(BankTest, EffectsFreeThemselvesAndFallBackToFlatWithoutAScene) {
    SoundBank bank;
    SoundBank::Options o;
    o.open_device = false;
    o.render_music = [] { return Synth::Buffer(10, 0.0f); };
    bank.build(*game, o);
    auto& mixer = tree.server<engine::AudioMixer>();

    // These references turn null when their node is freed, where a raw pointer would dangle.
    engine::Ref<engine::Node> placed = bank.play_sfx("yip", glm::vec3(0, 0, 2));
    engine::Ref<engine::Node> flat = bank.play_sfx("step");
    ASSERT_TRUE(placed && flat);
    mixer.mix(mixer.output_rate());  // a second: longer than both
    // Mixing plays the sounds to their end; the step then lets the finished players be freed.
    tree.step();
    EXPECT_FALSE(placed);
    EXPECT_FALSE(flat);

    // While the next scene gets ready there is no current scene yet: the sound plays flat
    // under the game.
    engine::Node* during = nullptr;
    tree.change_scene_to(
        std::make_unique<ReadyHook>([&] { during = bank.play_sfx("thud", glm::vec3(5, 0, 0)); }));
    tree.step();
    ASSERT_NE(during, nullptr);
    EXPECT_EQ(during->parent(), game);
    // A position was given, yet the player is not a 3D one, because there was no scene to place it
    // in.
    EXPECT_EQ(dynamic_cast<engine::AudioPlayer3D*>(during), nullptr);
}

TEST_F(BankTest, BirdsCallAtRandomIntervalsAndPauseWithTheGame) {
    SoundBank bank;
    SoundBank::Options o;
    o.open_device = false;
    o.render_music = [] { return Synth::Buffer(10, 0.0f); };
    bank.build(*game, o);
    auto* birds = bank.ambient_player();
    ASSERT_NE(birds, nullptr);
    EXPECT_EQ(birds->parent(), game);
    EXPECT_FLOAT_EQ(birds->volume_db(), -24.0f);
    EXPECT_EQ(birds->stream(), bank.birds());
    EXPECT_GE(bank.bird_timer(), 2.0);
    EXPECT_LE(bank.bird_timer(), 4.0);
    EXPECT_FALSE(birds->is_playing());

    double first = bank.bird_timer();
    // Stops just short of the call. With a timer of 3.0, polling 2.99 leaves 0.01, and the next
    // 0.02 carries it past zero, which starts a bird and draws a new wait of 3 to 9 s.
    bank.poll(first - 0.01);
    EXPECT_FALSE(birds->is_playing());
    bank.poll(0.02);
    EXPECT_TRUE(birds->is_playing());
    EXPECT_GE(bank.bird_timer(), 3.0);
    EXPECT_LE(bank.bird_timer(), 9.0);
    // Each call draws its own volume, from 4 dB below to 3 dB above the resting -24.
    EXPECT_GE(birds->volume_db(), -28.0f);
    EXPECT_LE(birds->volume_db(), -21.0f);
    EXPECT_GT(std::fabs(birds->current_pitch() - 1.0), 0.0);  // the birds vary their pitch

    // The ambience is pausable, the music is not.
    EXPECT_TRUE(birds->can_process());
    tree.set_paused(true);
    EXPECT_FALSE(birds->can_process());
    EXPECT_TRUE(bank.music_player()->can_process());
    tree.set_paused(false);
}
