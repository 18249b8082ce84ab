#include "engine/contact/SegmentContact.h"

#include <climits>
#include <cmath>

#include "engine/shapes/SegmentTest.h"

namespace ORVEX::engine {

// Error analysis behind the window (u = 2^-24, the unit roundoff of float):
//
// Additions. The samples are a_0 = x1, a_{k+1} = fl(a_k + h) per axis, against the exact
// alpha_k = x1 + k h. With |alpha_k| <= A = |x1| + n |h| and each addition off by at most
// u |result| (or 2^-150 when the result is subnormal), e_k = a_k - alpha_k obeys
// |e_{k+1}| <= |e_k| (1 + u) + u A + 2^-150, so |e_k| <= 1.07 k (u A + 2^-150) while
// k u <= 1/16 (at most 2^20 samples). Summed over both axes this is below
// E = 2 n u (Ax + Ay) + n 2^-149.
//
// Distance test. floatDistance rounds the two differences, the two squares, their sum and
// the square root, so the computed d is at least |S - M| (1 - 3.5 u) minus 2^-74 for
// squares that underflow (coordinates are kept below 1e15, so nothing overflows). A sample
// passes d <= r only when |S - M| <= r' = r (1 + 8 u) + 1e-20.
//
// The window itself is computed in double from the float inputs. Its rounding is far below
// sigma = 1e-12 (|mx| + |my| + Ax + Ay), which widens the reach once more; the window keeps
// one more sample on either side.
namespace {

constexpr double kUnitRoundoff = 5.9604644775390625e-08;   // 2^-24
constexpr double kSubnormalError = 1.401298464324817e-45;  // 2^-149

double widenedRadius(float r) {
    return static_cast<double>(r) * (1 + 8 * kUnitRoundoff) + 1e-20;
}

bool windowable(float x1, float y1, float x2, float y2, const engine::Disc& disc) {
    const double m = kMaxWindowedCoordinate;
    return std::fabs(x1) < m && std::fabs(y1) < m && std::fabs(x2) < m && std::fabs(y2) < m &&
           std::fabs(disc.x) < m && std::fabs(disc.y) < m && disc.radius < m;
}

}  // namespace

bool segmentTouches(float x1, float y1, float x2, float y2, const engine::Disc& disc) {
    return segmentTouches(x1, y1, x2, y2, engine::floatDistance(x1, y1, x2, y2), disc);
}

bool segmentTouches(float x1, float y1, float x2, float y2, float length,
                    const engine::Disc& disc) {
    const float r = disc.radius;
    if (!(r > 0.0f)) {
        return false;
    }
    // The sample count and the step exactly as the reference computes them.
    const float samples = length / r + 1.0f;
    if (!(samples >= 1.0f)) {
        return false;
    }
    const int n = samples >= static_cast<float>(INT_MAX) ? INT_MAX : static_cast<int>(samples);
    const float stepX = (x2 - x1) / static_cast<float>(n);
    const float stepY = (y2 - y1) / static_cast<float>(n);
    if (!std::isfinite(stepX) || !std::isfinite(stepY)) {
        // An infinite segment: from the second sample on a coordinate is infinite or not a
        // number, which no finite radius reaches (an infinite radius gives one sample only,
        // or no count at all with an infinite length), so only P1 can be found.
        return engine::floatDistance(x1, y1, disc.x, disc.y) <= r;
    }
    if (!(samples <= kMaxWindowedSamples) || !windowable(x1, y1, x2, y2, disc)) {
        return engine::sampledSegmentTouches(x1, y1, x2, y2, disc);
    }

    const double hx = stepX;
    const double hy = stepY;
    const double hh = hx * hx + hy * hy;
    if (hh == 0) {
        // Every sample is P1.
        return engine::floatDistance(x1, y1, disc.x, disc.y) <= r;
    }
    const double px = static_cast<double>(disc.x) - x1;
    const double py = static_cast<double>(disc.y) - y1;
    const double ax = std::fabs(static_cast<double>(x1)) + n * std::fabs(hx);
    const double ay = std::fabs(static_cast<double>(y1)) + n * std::fabs(hy);
    const double drift = 2 * n * kUnitRoundoff * (ax + ay) + n * kSubnormalError;
    const double slack = 1e-12 * (std::fabs(disc.x) + std::fabs(disc.y) + ax + ay);
    const double reach = widenedRadius(r) + drift + slack;

    // (a) Distance from the line through the samples.
    const double cross = px * hy - py * hx;
    if (cross * cross > reach * reach * hh) {
        return false;
    }
    // (b) Sample indices within reach of the foot point t (in steps).
    const double t = (px * hx + py * hy) / hh;
    const double w = reach / std::sqrt(hh);
    const double low = std::ceil(t - w) - 1;
    const double high = std::floor(t + w) + 1;
    if (high < 0 || low > n - 1) {
        return false;
    }
    const int first = low < 0 ? 0 : static_cast<int>(low);
    const int last = high > n - 1 ? n - 1 : static_cast<int>(high);

    float sx = x1;
    float sy = y1;
    for (int i = 0; i < first; ++i) {
        sx += stepX;
        sy += stepY;
    }
    for (int i = first; i <= last; ++i) {
        if (engine::floatDistance(sx, sy, disc.x, disc.y) <= r) {
            return true;
        }
        sx += stepX;
        sy += stepY;
    }
    return false;
}

double sampleDeviationBound(float radius, double maxLength, double magnitude) {
    // A found sample lies within r' + E of M (see above); the exact sample points lie on the
    // segment from P1 along n h, whose end n h misses P2 - P1 by at most 2.01 u per axis
    // (the rounded difference and the rounded division), plus n subnormal steps.
    const double r = radius;
    const double n = maxLength / r + 1;
    const double addition = 2 * n * kUnitRoundoff * 1.01 * magnitude + n * kSubnormalError;
    const double stepEnd = 2.01 * kUnitRoundoff * magnitude + n * kSubnormalError;
    return (widenedRadius(radius) - r + addition + stepEnd) * 1.01 + 1e-15;
}

}  // namespace ORVEX::engine
