#include "engine/shapes/SegmentTest.h"

#include <cmath>

namespace ORVEX::engine {

float floatDistance(float ax, float ay, float bx, float by) {
    const float dx = ax - bx;
    const float dy = ay - by;
    return std::sqrt(dx * dx + dy * dy);
}

namespace {

// Exact distance from the disc centre to the segment, in double, compared with the radius.
bool exactSegmentTouches(float x1, float y1, float x2, float y2, const Disc& disc) {
    const double dx = static_cast<double>(x2) - x1;
    const double dy = static_cast<double>(y2) - y1;
    const double px = static_cast<double>(disc.x) - x1;
    const double py = static_cast<double>(disc.y) - y1;
    const double lengthSquared = dx * dx + dy * dy;
    double t = lengthSquared > 0 ? (px * dx + py * dy) / lengthSquared : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return std::hypot(px - t * dx, py - t * dy) <= disc.radius;
}

}  // namespace

bool sampledSegmentTouches(float x1, float y1, float x2, float y2, const Disc& disc) {
    const float r = disc.radius;
    // For r <= 0 (or NaN) no sample can lie within the disc; this also keeps the
    // conversion of an infinite or undefined sample count out of the way.
    if (!(r > 0.0f)) {
        return false;
    }
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) {
        // From the second sample on a coordinate is infinite or undefined, which no disc
        // reaches: only P1 can be found.
        return std::isfinite(x1) && std::isfinite(y1) && floatDistance(x1, y1, disc.x, disc.y) <= r;
    }
    const float len = floatDistance(x1, y1, x2, y2);
    const float samples = len / r + 1.0f;
    if (!(samples >= 1.0f)) {
        return false;  // NaN centre or radius
    }
    if (samples > kMaxSamples) {
        // A wall thousands of kilometres long for its probe (only a broken track file has
        // one): sampling it would take seconds per test and freeze the frame, so it is
        // tested exactly instead.
        return exactSegmentTouches(x1, y1, x2, y2, disc);
    }
    const int n = static_cast<int>(samples);
    const float stepX = (x2 - x1) / static_cast<float>(n);
    const float stepY = (y2 - y1) / static_cast<float>(n);
    float sx = x1;
    float sy = y1;
    for (int i = 0; i < n; ++i) {
        if (floatDistance(sx, sy, disc.x, disc.y) <= r) {
            return true;
        }
        sx += stepX;
        sy += stepY;
    }
    return false;
}

}  // namespace ORVEX::engine
