/*
 * Renders the effects from a table of recipes, wraps them as streams and plays them through player
 * nodes. build() does the effects and birds at once on the calling thread and sends the slower
 * music loop to a worker. poll() later collects that loop from the future, and the main thread
 * alone touches the members. set_music() and poll() share music_on_ and the music player, so
 * whichever comes second starts the music. Effects need a successful build() and an owner still in
 * a tree.
 */
#include "game/audio/sound_bank.h"

#include <cmath>
#include <numbers>

#include "engine/audio/audio_mixer.h"
#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/os/os.h"

namespace grivvy {

namespace {

constexpr double PI = std::numbers::pi;

double lerp(double a, double b, double t) { return a + (b - a) * t; }
// The captured copy of hz keeps the curve valid after this call returns.
Synth::Curve constant(double hz) {
    return [hz](double) { return hz; };
}

// One sound: its variants as buffers.
struct Recipe {
    std::string name;
    std::function<std::vector<Synth::Buffer>(engine::os::Random&)> make;
};

// The order here is also the order in which render_sfx draws random numbers from one generator.
// Adding or moving an entry that uses the generator therefore changes the noise of those after it.
// Building the table renders nothing, as the work sits inside the lambdas.
std::vector<Recipe> recipes() {
    using S = Synth;
    using B = std::vector<S::Buffer>;
    using R = engine::os::Random;
    return {
        {"bark",
         [](R& r) {
             B v;
             v.push_back(S::bark(r, 0.2, 430, 250, 750, 1500, 0.08));
             v.push_back(S::bark(r, 0.24, 380, 210, 650, 1250, 0.12, 0.05));
             v.push_back(S::bark(r, 0.18, 480, 300, 850, 1700, 0.06));
             return v;
         }},
        {"yip",
         [](R& r) {
             B v;
             v.push_back(S::bark(r, 0.09, 950, 1250, 1500, 2800, 0.04));
             v.push_back(S::bark(r, 0.08, 1100, 1000, 1700, 3000, 0.03));
             return v;
         }},
        {"mmf", [](R& r) { return B{S::bark(r, 0.2, 170, 140, 350, 700, 0.02, 0.04)}; }},
        {"pop",
         [](R& r) {
             // A 6 ms click, then a 90 ms rise joined end to end. The exponent 0.6 makes the pitch
             // climb fastest at the start.
             S::Buffer click = S::noise_band(r, 0.006, constant(3000), 0.7, 0.6, 1.0, 0.001);
             S::Buffer rise = S::sweep(
                 0.09, [](double k) { return lerp(380, 1500, std::pow(k, 0.6)); }, 0.6, 2.0, 0.2);
             return B{S::concat({click, rise})};
         }},
        {"boing",
         [](R&) {
             // The base pitch climbs from 170 to 310 Hz while a wobble of seven cycles fades out.
             // Its depth starts at 32 percent and ends near 0.6 percent, since exp(-4) is about
             // 0.018.
             return B{S::sweep(
                 0.42,
                 [](double k) {
                     return (170 + 140 * k) *
                            (1 + 0.32 * std::exp(-4 * k) * std::sin(2 * PI * 7 * k));
                 },
                 0.5, 1.2, 0.35)};
         }},
        {"thud",
         [](R& r) {
             S::Buffer body = S::sweep(
                 0.16, [](double k) { return lerp(110, 45, k); }, 0.8, 2.0);
             // The mix keeps the body's length, so the 60 ms of noise colours only the start of
             // the 160 ms sweep.
             S::mix(body, S::noise_band(r, 0.06, constant(400), 0.8, 0.8), 0);
             return B{body};
         }},
        {"splash",
         [](R& r) {
             S::Buffer wash = S::noise_band(
                 r, 0.5, [](double k) { return lerp(2500, 700, k); }, 0.9, 0.9, 2.2, 0.002);
             // Five bubbles land at random places in the wash. The latest starts at 0.35 s and
             // lasts 0.05 s, so it ends by 0.40 s and is not cut off by the 0.5 s buffer.
             for (int i = 0; i < 5; ++i) {
                 double f0 = r.randf_range(300, 600);
                 double offset = r.randf_range(0.04, 0.35);
                 S::mix(wash,
                        S::sweep(
                            0.05, [f0](double k) { return f0 * (1 + 1.5 * k); }, 0.35, 1.0),
                        static_cast<int>(offset * 22050));
             }
             return B{wash};
         }},
        {"dig",
         [](R& r) {
             S::Buffer scrape = S::noise_band(
                 r, 0.32, [](double k) { return 900 + 500 * std::sin(30 * k); }, 1.2, 0.8);
             // Shapes the noise into strokes: the gain swings between 0.4 and 1.0 and peaks about
             // every 57 ms (pi / 55), which gives five or six strokes in 0.32 s.
             for (size_t i = 0; i < scrape.size(); ++i) {
                 double t = static_cast<double>(i) / S::RATE;
                 scrape[i] =
                     static_cast<float>(scrape[i] * (0.4 + 0.6 * std::abs(std::sin(55 * t))));
             }
             return B{scrape};
         }},
        {"sniff_new",
         [](R& r) {
             S::Buffer a = S::pluck(r, 880, 0.12, 0.996, 0.7);
             S::Buffer b = S::pluck(r, 1318.5, 0.3, 0.997, 0.7);
             return B{S::concat({a, b})};
         }},
        {"fanfare",
         [](R& r) {
             // The silence fixes the total length. Each note starts 0.1 s later and is 0.1 s
             // shorter than the one before, so they overlap and all end together: the last starts
             // at 0.3 s and lasts 0.45 s.
             S::Buffer out = S::silence(0.75);
             const int notes[] = {72, 76, 79, 84};
             for (int i = 0; i < 4; ++i)
                 S::mix(out, S::pluck(r, S::midi_hz(notes[i]), 0.75 - 0.1 * i, 0.997, 0.6),
                        i * static_cast<int>(0.1 * 22050), 0.6);
             S::mix(out, S::mallet(S::midi_hz(84), 0.45), static_cast<int>(0.3 * 22050), 0.35);
             return B{out};
         }},
        {"yelp", [](R& r) { return B{S::bark(r, 0.28, 700, 1100, 1300, 2600, 0.04, 0.08)}; }},
        {"step",
         [](R& r) {
             B v;
             v.push_back(S::noise_band(
                 r, 0.05, [](double k) { return lerp(500, 250, k); }, 1.5, 2.4, 2.5, 0.002));
             v.push_back(S::noise_band(
                 r, 0.045, [](double k) { return lerp(650, 300, k); }, 1.5, 2.0, 2.5, 0.002));
             return v;
         }},
        {"chime",
         [](R&) {
             // The three tones end at about 0.50, 0.46 and 0.42 s, all inside the 0.55 s buffer,
             // because mix drops whatever runs past the end.
             S::Buffer out = S::silence(0.55);
             const int notes[] = {88, 91, 96};
             for (int i = 0; i < 3; ++i)
                 S::mix(out,
                        S::sweep(0.5 - 0.1 * i, constant(S::midi_hz(notes[i])), 0.3, 2.0, 0.15),
                        i * static_cast<int>(0.06 * 22050));
             return B{out};
         }},
        {"zoom",
         [](R& r) {
             // Half a sine takes the band from 400 Hz up to 3000 Hz at the middle and back down.
             return B{S::noise_band(
                 r, 0.45, [](double k) { return 400 + 2600 * std::sin(PI * k); }, 2.5, 1.2, 1.0,
                 0.12)};
         }},
    };
}

std::vector<std::string> recipe_names() {
    std::vector<std::string> names;
    for (auto& r : recipes()) names.push_back(r.name);
    return names;
}

}  // namespace

// Filled during static initialisation from the table alone, so it needs no generator and no audio
// device.
const std::vector<std::string> SoundBank::SOUND_NAMES = recipe_names();

std::vector<std::pair<std::string, std::vector<Synth::Buffer>>> SoundBank::render_sfx(
    engine::os::Random& rng) {
    std::vector<std::pair<std::string, std::vector<Synth::Buffer>>> out;
    // Every recipe shares rng, so the same generator state gives the same buffers.
    for (auto& r : recipes()) out.emplace_back(r.name, r.make(rng));
    return out;
}

std::map<std::string, std::shared_ptr<engine::AudioStream>, std::less<>> SoundBank::make_sfx(
    engine::os::Random& rng) {
    std::map<std::string, std::shared_ptr<engine::AudioStream>, std::less<>> bank;
    for (auto& [name, variants] : render_sfx(rng)) {
        // A single variant becomes a plain stream. Bark, yip and step have several, so each goes
        // into one randomizer under its name.
        if (variants.size() == 1) {
            bank[name] = Synth::to_wav(variants[0]);
            continue;
        }
        auto streams = std::make_shared<engine::AudioStreamRandomizer>();
        for (auto& v : variants) streams->add_stream(Synth::to_wav(v));
        bank[name] = std::move(streams);
    }
    return bank;
}

std::shared_ptr<engine::AudioStreamRandomizer> SoundBank::make_birds() {
    auto birds = std::make_shared<engine::AudioStreamRandomizer>();
    // Each seed has its own generator inside Synth::bird, so the calls don't depend on the global
    // random state.
    for (uint64_t seed : BIRD_SEEDS) birds->add_stream(Synth::to_wav(Synth::bird(seed)));
    birds->set_random_pitch(1.12);
    return birds;
}

SoundBank::~SoundBank() { shutdown(); }

void SoundBank::build(engine::Node& owner, Options options) {
    // A missing tree leaves built_ false, so build() can be tried again once the owner is in one.
    // After a successful build a second call does nothing, which prevents duplicate players.
    if (built_ || engine::os::display_server_name() == "headless") return;
    engine::SceneTree* tree = owner.tree();
    if (!tree) return;
    built_ = true;
    owner_ = &owner;
    auto& mixer = tree->server<engine::AudioMixer>();
    if (options.open_device) mixer.open_device();

    const uint64_t t0 = engine::os::ticks_msec();
    sfx_ = make_sfx(engine::os::global_random());
    birds_ = make_birds();
    engine::console::print("Grivvy synth: SFX built in " +
                           std::to_string(engine::os::ticks_msec() - t0) +
                           " ms (music renders on a worker thread)");

    auto ambient = std::make_unique<engine::AudioPlayer>("Ambient");
    ambient->set_stream(birds_);
    ambient->set_volume_db(AMBIENT_DB);
    ambient->set_bus("SFX");
    ambient_ = owner.add_child(std::move(ambient));
    // The first call comes after 2 to 4 s; poll() uses longer gaps after that.
    bird_timer_ = engine::os::global_random().randf_range(2.0, 4.0);

    auto music = std::make_unique<engine::AudioPlayer>("Music");
    music->set_volume_db(MUSIC_DB);
    music->set_bus("Music");
    music->set_process_mode(engine::ProcessMode::Always);
    music_ = owner.add_child(std::move(music));

    music_t0_ = engine::os::ticks_msec();
    std::function<Synth::Buffer()> render = options.render_music;
    // At 100 beats a minute, eight bars of four beats last 19.2 s.
    if (!render) render = [] { return Synth::music(100.0, 8); };
    // The worker touches nothing but its own generators; the stream comes back through the
    // future, whose completion orders the hand-over.
    try {
        // Encoding also happens on the worker, with looping switched on. An exception thrown in
        // here is stored in the future and comes out at get() in poll().
        music_task_ = std::async(std::launch::async, [render = std::move(render)] {
            return Synth::to_wav(render(), true);
        });
    } catch (const std::system_error& e) {
        // Without a thread the future stays invalid and no stream ever arrives, but the effects
        // and birds already built keep working.
        engine::console::log(engine::console::Level::Error, "Synth",
                             std::string("no worker for the music: ") + e.what());
    }
}

engine::Node* SoundBank::play_sfx(std::string_view name, std::optional<glm::vec3> at, double pitch,
                                  double volume_db) {
    if (!built_) return nullptr;
    // The map's transparent comparison lets a string_view be looked up without making a string.
    auto it = sfx_.find(name);
    if (it == sfx_.end()) return nullptr;
    engine::Node* owner = owner_.get();
    if (!owner || !owner->tree()) return nullptr;

    // During a scene change there may be no scene to place the sound in: play it flat then.
    engine::Node* scene = at ? owner->tree()->current_scene() : nullptr;
    if (at && scene) {
        auto player = std::make_unique<engine::AudioPlayer3D>("Sfx3D");
        player->set_stream(it->second);
        player->set_unit_size(SFX_UNIT_SIZE);
        player->set_volume_db(static_cast<float>(volume_db));
        // Only placed sounds vary, by up to 8 percent either way; a flat sound plays at exactly
        // the given pitch.
        player->set_pitch_scale(
            static_cast<float>(pitch * engine::os::global_random().randf_range(0.92, 1.08)));
        player->set_bus("SFX");
        player->set_free_when_finished(true);
        auto* p = scene->add_child(std::move(player));
        p->set_global_position(*at);
        p->play();
        return p;
    }
    auto player = std::make_unique<engine::AudioPlayer>("Sfx");
    player->set_stream(it->second);
    player->set_volume_db(static_cast<float>(volume_db));
    player->set_pitch_scale(static_cast<float>(pitch));
    player->set_bus("SFX");
    player->set_free_when_finished(true);
    // Flat sounds survive scene changes and also sound while the game is paused (the pause
    // menu plays its own).
    player->set_process_mode(engine::ProcessMode::Always);
    auto* p = owner->add_child(std::move(player));
    p->play();
    return p;
}

void SoundBank::set_music(bool on) {
    music_on_ = on;
    engine::AudioPlayer* music = music_.get();
    // The choice is recorded first, so poll() can still apply it when the loop arrives.
    if (!music || !music->stream()) return;
    if (on)
        music->play(0.0);
    else
        music->stop();
}

void SoundBank::poll(double dt) {
    // The zero wait only asks whether the render is done, so a frame never blocks on it. get()
    // then makes the future invalid, so the hand-over happens once.
    if (music_task_.valid() &&
        music_task_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        std::shared_ptr<engine::AudioStreamWav> stream;
        try {
            stream = music_task_.get();
            engine::console::print("Grivvy synth: music loop rendered in " +
                                   std::to_string(engine::os::ticks_msec() - music_t0_) +
                                   " ms (background)");
        } catch (const std::exception& e) {
            engine::console::log(engine::console::Level::Error, "Synth",
                                 std::string("music render failed: ") + e.what());
        }
        // After a failed render this stays null and the music player gets no stream, so
        // set_music() goes on recording the choice only.
        music_stream_ = stream;
        if (engine::AudioPlayer* music = music_.get(); music && stream) {
            music->set_stream(stream);
            if (music_on_) music->play(0.0);
        }
    }
    if (engine::AudioPlayer* ambient = ambient_.get()) {
        bird_timer_ -= dt;
        if (bird_timer_ <= 0.0) {
            auto& rng = engine::os::global_random();
            // The timer is set anew rather than added to, so one long frame triggers one call and
            // not a burst. The 3 to 9 s run from the start of this call.
            bird_timer_ = rng.randf_range(3.0, 9.0);
            ambient->set_volume_db(static_cast<float>(rng.randf_range(-28.0, -21.0)));
            ambient->play(0.0);
        }
    }
}

void SoundBank::shutdown() {
    // wait() neither takes the result nor rethrows its exception, so the destructor can call this
    // again after an explicit shutdown. Once poll() has taken the result, it returns at once.
    if (music_task_.valid()) music_task_.wait();
}

}  // namespace grivvy
