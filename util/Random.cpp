/*
 * Steps a 32-bit state and hands out its bits 16 to 30.
 */
#include "util/Random.h"

namespace ORVEX {

int Random::next() {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int>((state_ >> 16) & 0x7FFFu);
}

Random& processRandom() {
    static Random instance;
    return instance;
}

}  // namespace ORVEX
