#pragma once

#include "engine/shapes/Shape.h"

namespace ORVEX::engine {

// The sampled disc-segment test behind Line and BoldLine. The segment from (x1, y1) to
// (x2, y2) is sampled at n = trunc(len / r + 1) points starting at (x1, y1), each advanced
// by a float step of ((x2 - x1) / n, (y2 - y1) / n); the result is true when some sample
// lies within the disc (distance <= radius). (x2, y2) itself is not sampled, and a disc
// that only grazes the segment between two samples is not found. A radius of 0 or less
// never touches.
// Two inputs that no sane track produces are answered without sampling, so a test always
// ends quickly: a segment with a non-finite end is tested at (x1, y1) alone (the further
// samples are not finite, as they would be when sampled), and a segment needing more than
// kMaxSamples samples is tested by its exact distance from the disc centre.
constexpr float kMaxSamples = 1 << 20;
bool sampledSegmentTouches(float x1, float y1, float x2, float y2, const Disc& disc);

// Euclidean distance in float arithmetic, as every contact test compares it.
float floatDistance(float ax, float ay, float bx, float by);

}  // namespace ORVEX::engine
