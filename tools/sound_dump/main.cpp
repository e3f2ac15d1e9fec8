// Writes the game's synthesised sounds to WAV files (16-bit mono at the synthesiser's rate),
// so that a person can listen to them: every variant of the fourteen effects, the five bird
// calls and the music loop.
//
//   sound_dump [folder]      (default: sound_dump)
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/os/random.h"
#include "game/audio/sound_bank.h"
#include "game/audio/synth.h"

namespace {

void put16(std::ofstream& f, uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    f.write(b, 2);
}
void put32(std::ofstream& f, uint32_t v) {
    put16(f, static_cast<uint16_t>(v & 0xffff));
    put16(f, static_cast<uint16_t>(v >> 16));
}

bool write_wav(const std::filesystem::path& path, const engine::AudioStreamWav& stream) {
    std::ofstream f(path, std::ios::binary);
    if (!f) return false;
    const auto& data = stream.data();
    const uint32_t bytes = static_cast<uint32_t>(data.size() * 2);
    const uint32_t rate = static_cast<uint32_t>(stream.mix_rate());
    f.write("RIFF", 4);
    put32(f, 36 + bytes);
    f.write("WAVEfmt ", 8);
    put32(f, 16);        // format chunk size
    put16(f, 1);         // PCM
    put16(f, 1);         // mono
    put32(f, rate);      // samples per second
    put32(f, rate * 2);  // bytes per second
    put16(f, 2);         // bytes per frame
    put16(f, 16);        // bits per sample
    f.write("data", 4);
    put32(f, bytes);
    for (int16_t s : data) put16(f, static_cast<uint16_t>(s));
    return static_cast<bool>(f);
}

bool dump(const std::filesystem::path& path, const grivvy::Synth::Buffer& buffer, bool loop) {
    auto stream = grivvy::Synth::to_wav(buffer, loop);
    bool ok = write_wav(path, *stream);
    std::printf("%s %s (%.3f s)\n", ok ? "wrote" : "FAILED", path.string().c_str(),
                stream->length());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path out = argc > 1 ? argv[1] : "sound_dump";
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "cannot create %s: %s\n", out.string().c_str(), ec.message().c_str());
        return 1;
    }
    bool ok = true;
    engine::os::Random rng(1);
    for (const auto& [name, variants] : grivvy::SoundBank::render_sfx(rng)) {
        for (size_t i = 0; i < variants.size(); ++i) {
            std::string file = variants.size() == 1 ? name : name + "_" + std::to_string(i + 1);
            ok = dump(out / (file + ".wav"), variants[i], false) && ok;
        }
    }
    for (uint64_t seed : grivvy::SoundBank::BIRD_SEEDS)
        ok = dump(out / ("bird_" + std::to_string(seed) + ".wav"), grivvy::Synth::bird(seed),
                  false) &&
             ok;
    ok = dump(out / "music.wav", grivvy::Synth::music(100.0, 8), true) && ok;
    return ok ? 0 : 1;
}
