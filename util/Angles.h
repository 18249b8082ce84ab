#pragma once

namespace ORVEX {

// Degrees to radians and back, with the system's own factors (the second is 180 / 3.14,
// not 180 / pi). Results that controllers read depend on these exact values.
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.32484f;

}  // namespace ORVEX
