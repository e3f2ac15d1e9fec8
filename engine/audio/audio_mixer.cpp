/*
 * Mixes the playing voices into one mono stream, pulled by SDL's audio thread, by direct calls to
 * `mix`, or by the frame clock when no device is open. The main thread changes voices and buses
 * under the lock in `Shared`, which the audio thread holds while it renders. Once a frame
 * `post_frame` runs `sync`, which copies the emitters' current parameters into their voices and
 * brings back position and end of play. A voice and its emitter are tied only by an id, so
 * rendering never touches an emitter.
 */
#include "engine/audio/audio_mixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/audio/audio_player.h"
#include "engine/core/console.h"

namespace engine {

// Each 20 dB is a factor of ten: -20 gives 0.1, 0 gives 1, and anything from 60 up is held at
// 1000.
float db_to_linear(float db) {
    if (!(db > -80.0f)) return 0.0f;  // also NaN
    return std::pow(10.0f, std::min(db, 60.0f) / 20.0f);
}

float linear_to_db(float gain) {
    if (!(gain > 0.0f)) return -80.0f;
    return std::max(-80.0f, 20.0f * std::log10(gain));
}

namespace {

constexpr int DEFAULT_RATE = 44100;
constexpr float SAMPLE_SCALE = 1.0f / 32768.0f;
// Below this level the output is left exactly as mixed; above it, it bends toward ±1.
constexpr float CLIP_KNEE = 0.75f;

// tanh has slope 1 at zero, so the curve leaves the knee without a corner, and the result never
// exceeds ±1. For x = 1.0, 0.75 + 0.25 * tanh(1) is about 0.94.
float soft_clip(float x) {
    float a = std::fabs(x);
    if (a <= CLIP_KNEE) return x;
    const float room = 1.0f - CLIP_KNEE;
    float y = CLIP_KNEE + room * std::tanh((a - CLIP_KNEE) / room);
    return x < 0.0f ? -y : y;
}

struct Voice {
    uint64_t id = 0;
    std::shared_ptr<const AudioStreamWav> wav;
    double pos = 0.0;  // in the stream's samples
    double pitch = 1.0;
    float gain = 1.0f;
    int bus = 0;
    bool paused = false;
    bool done = false;
};

struct Bus {
    std::string name;
    int send = -1;  // index of an earlier bus; -1 for the master
    float volume_db = 0.0f;
    bool mute = false;
};

}  // namespace

// Everything the device thread touches, behind one lock. The main thread writes it (under the
// lock) and may read it without the lock, as it is the only writer.
struct AudioMixer::Shared {
    std::mutex mutex;
    std::vector<Voice> voices;
    std::vector<Bus> buses;
    int rate = DEFAULT_RATE;
    uint64_t next_id = 1;
    std::vector<std::vector<float>> acc;  // per-bus scratch

    // Mixes `frames` samples into `out`. Caller holds the lock.
    void render(float* out, int frames) {
        // Scratch buffers only grow, so a steady block size soon stops allocating. The part in use
        // is zeroed each time because voices and buses add into it.
        if (acc.size() < buses.size()) acc.resize(buses.size());
        for (size_t b = 0; b < buses.size(); ++b) {
            if (acc[b].size() < static_cast<size_t>(frames)) acc[b].resize(frames);
            std::fill_n(acc[b].begin(), frames, 0.0f);
        }
        for (Voice& v : voices) {
            if (v.paused || v.done || !v.wav) continue;
            const auto& data = v.wav->data();
            const int n = static_cast<int>(data.size());
            if (n == 0) {
                v.done = true;
                continue;
            }
            const bool loop = v.wav->loop();
            // Stream samples advanced per output sample: a 22050 Hz stream at 44100 Hz output and
            // pitch 1 moves by 0.5.
            const double step = static_cast<double>(v.wav->mix_rate()) / rate * v.pitch;
            const float g = v.gain * SAMPLE_SCALE;
            float* a = acc[std::clamp(v.bus, 0, static_cast<int>(buses.size()) - 1)].data();
            double pos = v.pos;
            for (int j = 0; j < frames; ++j) {
                const int i0 = static_cast<int>(pos);
                const float frac = static_cast<float>(pos - i0);
                const float s0 = data[i0];
                // The last sample has no right neighbour: a loop blends into its first sample, a
                // one-shot toward zero.
                const float s1 = i0 + 1 < n ? data[i0 + 1] : (loop ? data[0] : 0.0f);
                // A silent voice skips the addition but still advances, so it keeps its place in
                // time and can end.
                if (g != 0.0f) a[j] += g * (s0 + (s1 - s0) * frac);
                pos += step;
                if (pos >= n) {
                    if (!loop) {
                        v.done = true;
                        break;
                    }
                    // A step can be longer than a short loop, so subtracting n once may not be
                    // enough: with n = 3, position 6.5 becomes 0.5. This keeps i0 a valid index
                    // for the next sample.
                    pos = std::fmod(pos, static_cast<double>(n));
                }
            }
            v.pos = pos;
        }
        // Buses send only into earlier ones, so one pass from the last down reaches the master.
        for (size_t b = buses.size(); b-- > 1;) {
            // With three buses b takes 2 and then 1; the master at index 0 is left for the final
            // step below. Skipping a silent bus also drops what later buses have sent into it.
            const Bus& bus = buses[b];
            const float g = bus.mute ? 0.0f : db_to_linear(bus.volume_db);
            if (g == 0.0f) continue;
            float* dst = acc[bus.send].data();
            const float* src = acc[b].data();
            for (int j = 0; j < frames; ++j) dst[j] += src[j] * g;
        }
        const Bus& master = buses[0];
        const float g = master.mute ? 0.0f : db_to_linear(master.volume_db);
        for (int j = 0; j < frames; ++j) out[j] = soft_clip(acc[0][j] * g);
    }
};

struct AudioMixer::Device {
    SDL_AudioDeviceID id = 0;

    // Runs on SDL's audio thread. `len` is in bytes, and a mono float frame takes four: 4096 bytes
    // are 1024 frames.
    static void SDLCALL callback(void* user, Uint8* stream, int len) {
        auto* shared = static_cast<Shared*>(user);
        std::lock_guard lock(shared->mutex);
        shared->render(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float)));
    }
};

// The master must come first: `render` reads the final mix from index 0, and unknown sends fall
// back to it.
AudioMixer::AudioMixer(SceneTree&) : shared_(std::make_unique<Shared>()) {
    shared_->buses.push_back({"Master", -1, 0.0f, false});
    add_bus("Music");
    add_bus("SFX");
}

// The device closes first, since its callback uses `shared_`. Clearing the links keeps emitters
// that outlive the mixer from calling into it.
AudioMixer::~AudioMixer() {
    close_device();
    for (AudioEmitter* e : emitters_) {
        e->mixer_ = nullptr;
        e->voice_ = 0;
    }
}

// ---- output ----

bool AudioMixer::open_device() {
    if (backend_ == Backend::Device) return true;
    auto try_open = [&](const char* driver) -> bool {
        if (driver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        SDL_AudioSpec want{};
        want.freq = DEFAULT_RATE;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = 1024;
        want.callback = &Device::callback;
        want.userdata = shared_.get();
        SDL_AudioSpec have{};
        SDL_AudioDeviceID id =
            SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (id == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        {
            // SDL may open at another rate than asked, and the resampling step depends on it. The
            // device starts paused, so the rate is in place before the unpause call below starts
            // playback.
            std::lock_guard lock(shared_->mutex);
            shared_->rate = have.freq > 0 ? have.freq : DEFAULT_RATE;
        }
        device_ = std::make_unique<Device>();
        device_->id = id;
        const char* name = SDL_GetCurrentAudioDriver();
        driver_ = name ? name : "";
        return true;
    };
    if (!try_open(nullptr)) {
        // Copied now because the second attempt can overwrite SDL's error text, and the warning
        // reports the first failure.
        std::string first = SDL_GetError();
        bool ok = try_open("dummy");
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (!ok) {
            console::log(console::Level::Warn, "Audio",
                         "no sound device (" + first + "): running silent");
            return false;
        }
    }
    backend_ = Backend::Device;
    SDL_PauseAudioDevice(device_->id, 0);
    return true;
}

void AudioMixer::close_device() {
    if (!device_) return;
    SDL_CloseAudioDevice(device_->id);  // waits for a callback in progress
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_.reset();
    driver_.clear();
    backend_ = Backend::Silent;
}

void AudioMixer::set_manual() {
    // Must precede the assignment, as closing a device sets the backend to Silent.
    close_device();
    backend_ = Backend::Manual;
}

int AudioMixer::output_rate() const { return shared_->rate; }

void AudioMixer::set_output_rate(int hz) {
    if (backend_ == Backend::Device || hz <= 0) return;
    std::lock_guard lock(shared_->mutex);
    shared_->rate = hz;
}

std::vector<float> AudioMixer::mix(int frames) {
    std::vector<float> out(std::max(0, frames), 0.0f);
    // Rendering here while the device plays would advance the voices a second time and make the
    // sound card skip samples, so the caller gets zeros.
    if (backend_ == Backend::Device || out.empty()) return out;
    std::lock_guard lock(shared_->mutex);
    shared_->render(out.data(), frames);
    return out;
}

// ---- buses ----

int AudioMixer::add_bus(std::string name, std::string_view send) {
    if (int existing = bus_index(name); existing >= 0) return existing;
    // Resolved before the new bus is appended, so a send index is always lower than the bus's own;
    // `render` relies on that order. An unknown name gives -1, which becomes the master.
    int to = std::max(0, bus_index(send));
    std::lock_guard lock(shared_->mutex);
    shared_->buses.push_back({std::move(name), to, 0.0f, false});
    return static_cast<int>(shared_->buses.size()) - 1;
}

int AudioMixer::bus_count() const { return static_cast<int>(shared_->buses.size()); }

int AudioMixer::bus_index(std::string_view name) const {
    const auto& buses = shared_->buses;
    for (size_t i = 0; i < buses.size(); ++i)
        if (buses[i].name == name) return static_cast<int>(i);
    return -1;
}

void AudioMixer::set_bus_volume_db(std::string_view bus, float db) {
    int i = bus_index(bus);
    if (i < 0) return;
    std::lock_guard lock(shared_->mutex);
    shared_->buses[i].volume_db = std::isfinite(db) ? db : -80.0f;
}

float AudioMixer::bus_volume_db(std::string_view bus) const {
    int i = bus_index(bus);
    return i < 0 ? 0.0f : shared_->buses[i].volume_db;
}

void AudioMixer::set_bus_mute(std::string_view bus, bool mute) {
    int i = bus_index(bus);
    if (i < 0) return;
    std::lock_guard lock(shared_->mutex);
    shared_->buses[i].mute = mute;
}

bool AudioMixer::is_bus_mute(std::string_view bus) const {
    int i = bus_index(bus);
    return i >= 0 && shared_->buses[i].mute;
}

// ---- listeners ----

float AudioMixer::nearest_listener_distance(glm::vec3 point) const {
    float best = -1.0f;
    for (const Transform3D& l : listeners_) {
        float d = glm::length(point - l.origin);
        if (best < 0.0f || d < best) best = d;
    }
    return best;
}

int AudioMixer::voice_count() const { return static_cast<int>(shared_->voices.size()); }

// ---- players ----

void AudioMixer::register_emitter(AudioEmitter* e) {
    if (std::find(emitters_.begin(), emitters_.end(), e) == emitters_.end()) emitters_.push_back(e);
}

void AudioMixer::unregister_emitter(AudioEmitter* e) { std::erase(emitters_, e); }

// Takes no lock, so callers can run it before locking. The bus is looked up by name each time, so
// one added after play began is picked up at the next `sync`.
AudioMixer::VoiceParams AudioMixer::params_of(AudioEmitter& e) const {
    VoiceParams p;
    p.gain = db_to_linear(e.volume_db_) * e.spatial_gain(*this);
    p.pitch = e.pitch_scale_ * e.pick_pitch_;
    p.bus = std::max(0, bus_index(e.bus_));
    p.paused = !e.emitter_node().can_process();
    return p;
}

uint64_t AudioMixer::start_voice(AudioEmitter& e, std::shared_ptr<const AudioStreamWav> wav,
                                 double from_frame) {
    const VoiceParams params = params_of(e);
    std::lock_guard lock(shared_->mutex);
    Voice v;
    v.id = shared_->next_id++;
    // Needs `wav` before it is moved away below. A start past the end is pulled back to the last
    // sample: 100 frames allow 0 to 99.
    v.pos = std::clamp(from_frame, 0.0, std::max(0.0, wav->frames() - 1.0));
    v.wav = std::move(wav);
    v.gain = params.gain;
    v.pitch = params.pitch;
    v.bus = params.bus;
    v.paused = params.paused;
    shared_->voices.push_back(std::move(v));
    return shared_->voices.back().id;
}

void AudioMixer::stop_voice(uint64_t id) {
    std::lock_guard lock(shared_->mutex);
    std::erase_if(shared_->voices, [&](const Voice& v) { return v.id == id; });
}

void AudioMixer::post_frame(double dt) {
    if (backend_ == Backend::Silent && dt > 0.0) {
        // No device pulls the samples: let playback advance with the clock, so one-shot
        // players still end and free themselves.
        double want = dt * output_rate() + silent_carry_;
        // The fraction is carried so that playback does not drift: at 44100 Hz, 0.016 s wants
        // 705.6 samples, renders 705 and leaves 0.6 for the next frame. After a long stall at most
        // one second is rendered and the rest is dropped.
        int frames = static_cast<int>(want);
        silent_carry_ = want - frames;
        if (frames > 0) mix(std::min(frames, output_rate()));
    }
    sync();
}

// Works in three steps: gather parameters without the lock, exchange them with the voices under
// it, then notify emitters after releasing it. The last step must stay outside, because a
// `finished` handler may call `play` or `stop`, which take the same non-recursive mutex.
void AudioMixer::sync() {
    struct Update {
        uint64_t id;
        VoiceParams params;
    };
    std::vector<Update> updates;
    updates.reserve(emitters_.size());
    for (AudioEmitter* e : emitters_)
        if (e->voice_ != 0) updates.push_back({e->voice_, params_of(*e)});

    struct Progress {
        uint64_t id;
        double pos;
        bool done;
    };
    std::vector<Progress> progress;
    progress.reserve(updates.size());
    {
        std::lock_guard lock(shared_->mutex);
        auto& voices = shared_->voices;
        for (const Update& u : updates) {
            auto it = std::find_if(voices.begin(), voices.end(),
                                   [&](const Voice& v) { return v.id == u.id; });
            if (it == voices.end()) {
                // An emitter whose voice has vanished is told that it ended, so it does not count
                // as playing forever.
                progress.push_back({u.id, 0.0, true});
                continue;
            }
            it->gain = u.params.gain;
            it->pitch = u.params.pitch;
            it->bus = u.params.bus;
            it->paused = u.params.paused;
            progress.push_back({u.id, it->pos, it->done});
        }
        // Voices nobody follows any more (and ended ones) are dropped here.
        std::erase_if(voices, [&](const Voice& v) {
            if (v.done) return true;
            return std::none_of(updates.begin(), updates.end(),
                                [&](const Update& u) { return u.id == v.id; });
        });
    }
    // Finishing runs callbacks that may start, stop or free players: look each one up again.
    for (const Progress& p : progress) {
        auto it = std::find_if(emitters_.begin(), emitters_.end(),
                               [&](AudioEmitter* e) { return e->voice_ == p.id; });
        // Each play gets a new id, so a player restarted or stopped by an earlier handler no
        // longer matches and is not given the old play's result.
        if (it == emitters_.end()) continue;
        AudioEmitter* e = *it;
        e->position_ = p.pos / std::max(1, e->pick_rate_);
        if (p.done) e->voice_ended();
    }
}

}  // namespace engine
