/*
 * The clocks the module reads, each in one inline helper, so a caller's choice of clock is
 * its name. The wall clock is what timestamps shared between processes and shown to users
 * are kept in; the monotonic clock times a span within one process, which a step of the
 * wall clock must not stretch or cut; the coarse forms cost no system call and are a few
 * milliseconds behind, for callers that ask on every operation. Engine-free.
 */
#ifndef KELVO_CLOCK_H
#define KELVO_CLOCK_H

#include <cstdint>
#include <ctime>

namespace kelvoClock {

inline uint64_t micros(clockid_t clock)
{
    struct timespec ts;
    clock_gettime(clock, &ts);
    return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}

inline uint64_t millis(clockid_t clock)
{
    struct timespec ts;
    clock_gettime(clock, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

} // namespace kelvoClock

/* Wall-clock microseconds. */
inline uint64_t kelvoNowMicros(void) { return kelvoClock::micros(CLOCK_REALTIME); }
inline uint64_t kelvoNowMicrosCoarse(void) { return kelvoClock::micros(CLOCK_REALTIME_COARSE); }

/* Monotonic microseconds and milliseconds. */
inline uint64_t kelvoMonotonicMicros(void) { return kelvoClock::micros(CLOCK_MONOTONIC); }
inline uint64_t kelvoMonotonicMillis(void) { return kelvoClock::millis(CLOCK_MONOTONIC); }
inline uint64_t kelvoMonotonicMillisCoarse(void) { return kelvoClock::millis(CLOCK_MONOTONIC_COARSE); }

#endif
