#pragma once

#include <cstdint>

namespace ORVEX {

// A small linear congruential generator giving integers 0 .. 32767. The formula is fixed,
// so a seed gives the same sequence on every platform and compiler (unlike the C library's
// rand, whose range and sequence vary).
class Random {
  public:
    static constexpr int kMax = 32767;

    explicit Random(uint32_t seed = 1) : state_(seed) {}

    void seed(uint32_t seed) { state_ = seed; }
    // The next number, 0 .. kMax.
    int next();

  private:
    uint32_t state_;
};

// The simulator's one generator, seeded once at start-up; entity clusters and robot
// placement draw from it in a fixed order.
Random& processRandom();

}  // namespace ORVEX
