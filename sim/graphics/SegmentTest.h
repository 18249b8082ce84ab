#pragma once

#include "sim/graphics/Shape.h"

namespace ORVEX::graphics {

// The sampled disc-segment test behind Line and BoldLine. The segment from (x1, y1) to
// (x2, y2) is sampled at n = trunc(len / r + 1) points starting at (x1, y1), each advanced
// by a float step of ((x2 - x1) / n, (y2 - y1) / n); the result is true when some sample
// lies within the disc (distance <= radius). (x2, y2) itself is not sampled, and a disc
// that only grazes the segment between two samples is not found. A radius of 0 or less
// never touches.
bool sampledSegmentTouches(float x1, float y1, float x2, float y2, const Disc& disc);

// Euclidean distance in float arithmetic, as every contact test compares it.
float floatDistance(float ax, float ay, float bx, float by);

}  // namespace ORVEX::graphics
