// Processor clocks the frame benches read beside the wall clock, in milliseconds.
#pragma once
#include <time.h>

namespace bench {

inline double clock_ms(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

/// The processor time of every thread: a busy machine disturbs it less than the wall clock.
inline double cpu_ms() { return clock_ms(CLOCK_PROCESS_CPUTIME_ID); }

/// The main thread's own processor time: vertex work, set-up and binning run there, so it
/// bounds a frame however many rasteriser threads share the pixels.
inline double thread_ms() { return clock_ms(CLOCK_THREAD_CPUTIME_ID); }

}  // namespace bench
