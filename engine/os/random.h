#pragma once
#include <cstdint>

namespace engine::os {

/// A seedable pseudo-random generator (PCG32). The same seed gives the same numbers on every
/// machine; a fresh generator is seeded with 0 until seeded.
class Random {
  public:
    explicit Random(uint64_t seed = 0) { set_seed(seed); }
    void set_seed(uint64_t seed);
    /// Seeds from the clock and the system's random bytes, or with the fixed seed while one is
    /// set (`set_fixed_seed`).
    void randomize();
    uint64_t seed() const { return seed_; }

    /// 32 random bits.
    uint32_t randi();
    /// Uniform in [0, 1).
    double randf();
    /// Uniform in [lo, hi).
    double randf_range(double lo, double hi) { return lo + (hi - lo) * randf(); }
    /// Uniform whole number in [lo, hi], both included (lo when hi < lo).
    int randi_range(int lo, int hi);
    /// Normally distributed with that mean and deviation.
    double randfn(double mean = 0.0, double deviation = 1.0);

  private:
    uint64_t seed_ = 0;
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

/// The game's general random source (re-seeded by the world at each start).
Random& global_random();

/// Makes every `randomize()` seed with `seed` instead (tests that step a whole world need the
/// same run every time); 0 goes back to real randomness.
void set_fixed_seed(uint64_t seed);

}  // namespace engine::os
