#pragma once

#include <cstdint>

#include "util/Clock.h"

namespace ORVEX {

// Milliseconds of wall-clock time since the process started, on a monotonic clock.
int32_t processClockMs();

// A deadline on a clock. A timer that was never started has deadline 0 and therefore counts
// as expired. The forms without a clock read the process clock; the simulator's world passes
// its own clock, so its timers follow simulated time.
struct DeadlineTimer {
    int32_t deadline = 0;  // clock milliseconds
    int32_t interval = 0;  // milliseconds

    DeadlineTimer() = default;
    explicit DeadlineTimer(int32_t intervalMs) : interval(intervalMs) {}

    // Sets the deadline to now + interval, pinned to the int32 range.
    void start(const Clock& clock);
    void start();
    // True when the clock is at or past the deadline.
    bool expired(const Clock& clock) const;
    bool expired() const;
    // 1 - (deadline - now) / interval, clamped to 0 .. 1; 1 when the interval is 0.
    float progress(const Clock& clock) const;
    float progress() const;
};

}  // namespace ORVEX
