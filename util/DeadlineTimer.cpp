#include "util/DeadlineTimer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace ORVEX {

namespace {
// Taken during static initialisation, so the clock counts from (about) process start.
const std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();
}  // namespace

int32_t processClockMs() {
    const auto elapsed = std::chrono::steady_clock::now() - processStart;
    return static_cast<int32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

int32_t ProcessClock::nowMs() const {
    return processClockMs();
}

const ProcessClock& ProcessClock::instance() {
    static const ProcessClock clock;
    return clock;
}

void DeadlineTimer::start(const Clock& clock) {
    // Intervals come from data files too; a deadline beyond the clock's range is pinned to
    // its end instead of overflowing.
    const int64_t wanted = int64_t{clock.nowMs()} + interval;
    deadline = static_cast<int32_t>(std::clamp<int64_t>(wanted, INT32_MIN, INT32_MAX));
}

void DeadlineTimer::start() {
    start(ProcessClock::instance());
}

bool DeadlineTimer::expired(const Clock& clock) const {
    return clock.nowMs() >= deadline;
}

bool DeadlineTimer::expired() const {
    return expired(ProcessClock::instance());
}

float DeadlineTimer::progress(const Clock& clock) const {
    if (interval == 0) {
        return 1.0f;
    }
    const int64_t remaining = int64_t{deadline} - clock.nowMs();
    const float p = 1.0f - static_cast<float>(remaining) / static_cast<float>(interval);
    if (p < 0.0f) {
        return 0.0f;
    }
    return p > 1.0f ? 1.0f : p;
}

float DeadlineTimer::progress() const {
    return progress(ProcessClock::instance());
}

}  // namespace ORVEX
