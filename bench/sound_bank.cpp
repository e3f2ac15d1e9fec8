// Times what the game synthesises at start: the sound bank (fourteen effects and five bird
// calls, on the main thread) and the music loop (on a worker thread). Both run on one core.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/os/random.h"
#include "game/audio/sound_bank.h"
#include "game/audio/synth.h"

namespace {

template <class F>
double best_ms(int runs, F&& f) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        auto t1 = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times.front();
}

}  // namespace

int main() {
    size_t sink = 0;
    const double bank = best_ms(20, [&] {
        engine::os::Random rng(1);
        auto sfx = grivvy::SoundBank::make_sfx(rng);
        auto birds = grivvy::SoundBank::make_birds();
        sink += sfx.size() + birds->stream_count();
    });
    const double music = best_ms(5, [&] {
        auto loop = grivvy::Synth::to_wav(grivvy::Synth::music(100.0, 8), true);
        sink += loop->frames();
    });
    std::printf("sound bank (14 effects + 5 birds): %.2f ms (target < 30 ms)\n", bank);
    std::printf("music loop (19.2 s):               %.2f ms (target < 400 ms)\n", music);
    return sink == 0 ? 1 : 0;
}
