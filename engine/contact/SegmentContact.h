#pragma once

#include "engine/shapes/Shape.h"

namespace ORVEX::engine {

// The sampled disc-segment test of Line and BoldLine (engine::sampledSegmentTouches) with
// the same answer for every input, computed without visiting the samples that cannot lie
// within the disc.
//
// The samples S_i are P1 advanced i times by a float step h, so S_i stays within a bound E of
// the exact point P1 + i * h; E grows with the number of additions and the coordinates'
// magnitude (derived in the .cpp). A sample can only pass the float distance test when its
// exact distance from the centre is at most r' = the radius widened by the float error of
// that test. Hence a sample i can only be found when |P1 + i * h - M| <= r' + E, which
// (a) fails for every i when the line through the samples is farther than r' + E from the
// centre M, and (b) otherwise holds only for i within (r' + E) / |h| of the centre's foot
// point. Only that window of samples is measured; the samples before it are still reached by
// the same float additions, so the measured ones are bit for bit the reference's. Inputs
// that are not finite, very large coordinates or very many samples go to the reference.
bool segmentTouches(float x1, float y1, float x2, float y2, const engine::Disc& disc);

// The same with the segment's float length floatDistance(x1, y1, x2, y2) computed beforehand.
bool segmentTouches(float x1, float y1, float x2, float y2, float length, const engine::Disc& disc);

// A bound on how far the samples of a segment may lie from the segment itself, in world
// units, for discs of radius `radius` or more and segments no longer than `maxLength` whose
// coordinates satisfy |x1| + |x2 - x1| + |y1| + |y2 - y1| <= `magnitude`. Used to widen the
// cells of a spatial index so that it never drops a segment that can be found.
double sampleDeviationBound(float radius, double maxLength, double magnitude);

// Largest coordinate magnitude the windowed test handles itself; beyond it, it samples.
constexpr double kMaxWindowedCoordinate = 1e15;
// Largest sample count the windowed test handles itself; beyond it, it samples.
constexpr float kMaxWindowedSamples = 1 << 20;

}  // namespace ORVEX::engine
