#pragma once

#include <cstdint>

namespace ORVEX {

// A source of "now" in milliseconds for DeadlineTimer and everything driven by it. The world,
// the server's keep-alive and the on-screen messages read the clock they are handed, so the
// same code runs on the process clock in a window or on simulated time faster than real time.
class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds on this clock; never decreases.
    virtual int32_t nowMs() const = 0;
};

// Wall-clock milliseconds since the process started (processClockMs).
class ProcessClock final : public Clock {
  public:
    int32_t nowMs() const override;
    // The one instance; it has no state, so sharing it is safe.
    static const ProcessClock& instance();
};

// A clock that stands still until it is set: the simulated time of a fixed-step run, or a
// test's hand on time.
class ManualClock final : public Clock {
  public:
    int32_t nowMs() const override { return ms_; }
    void set(int32_t ms) { ms_ = ms; }
    void advance(int32_t ms) { ms_ += ms; }

  private:
    int32_t ms_ = 0;
};

}  // namespace ORVEX
