#include "engine/os/random.h"

#include <cmath>
#include <numbers>

#include "engine/os/os.h"

namespace engine::os {
namespace {
// PCG's default stream: every generator uses it, so only the seed tells two apart.
constexpr uint64_t STREAM = 0xda3e39cb94b95bdbull;
constexpr uint64_t MULTIPLIER = 6364136223846793005ull;
}  // namespace

void Random::set_seed(uint64_t seed) {
    seed_ = seed;
    state_ = 0;
    inc_ = (STREAM << 1u) | 1u;
    randi();
    state_ += seed;
    randi();
}

namespace {
uint64_t fixed_seed = 0;
}  // namespace

void set_fixed_seed(uint64_t seed) { fixed_seed = seed; }

void Random::randomize() {
    if (fixed_seed != 0) {
        set_seed(fixed_seed);
        return;
    }
    uint64_t bytes = 0;
    crypto_random_bytes(reinterpret_cast<uint8_t*>(&bytes), sizeof bytes);
    set_seed(bytes ^ (ticks_usec() * 0x9e3779b97f4a7c15ull));
}

uint32_t Random::randi() {
    uint64_t old = state_;
    state_ = old * MULTIPLIER + inc_;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31u));
}

double Random::randf() { return randi() * (1.0 / 4294967296.0); }

int Random::randi_range(int lo, int hi) {
    if (hi <= lo) return lo;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
    if (span > 0xffffffffull) return static_cast<int>(static_cast<int64_t>(lo) + randi());
    // Rejection keeps every value equally likely (a plain modulo favours the low ones).
    auto bound = static_cast<uint32_t>(span);
    uint32_t threshold = (0u - bound) % bound;
    uint32_t r;
    do {
        r = randi();
    } while (r < threshold);
    return static_cast<int>(static_cast<int64_t>(lo) + r % bound);
}

double Random::randfn(double mean, double deviation) {
    // Box-Muller; 1 - randf() is in (0, 1], so the logarithm stays finite.
    double u1 = 1.0 - randf();
    double u2 = randf();
    double z = std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
    return mean + deviation * z;
}

Random& global_random() {
    static Random r;
    return r;
}

}  // namespace engine::os
