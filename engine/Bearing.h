#pragma once

namespace ORVEX::engine {

// The direction of (tx, ty) seen from (x, y) with `heading` (degrees), in whole degrees
// 0 .. 359 counter-clockwise from the heading. Radians become degrees with the factor
// 57.32484 (180 / 3.14); the angle is truncated toward zero, then brought into 0 .. 359.
// Used for event bearings and proximity sectors. Non-finite input gives 0.
int relativeAngle(float x, float y, float heading, float tx, float ty);

}  // namespace ORVEX::engine
