#include "util/DeadlineTimer.h"

#include <chrono>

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

void DeadlineTimer::start() {
    deadline = processClockMs() + interval;
}

bool DeadlineTimer::expired() const {
    return processClockMs() >= deadline;
}

float DeadlineTimer::progress() const {
    if (interval == 0) {
        return 1.0f;
    }
    const float p =
        1.0f - static_cast<float>(deadline - processClockMs()) / static_cast<float>(interval);
    if (p < 0.0f) {
        return 0.0f;
    }
    return p > 1.0f ? 1.0f : p;
}

}  // namespace ORVEX
