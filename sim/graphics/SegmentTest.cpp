#include "sim/graphics/SegmentTest.h"

#include <climits>
#include <cmath>

namespace ORVEX::graphics {

float floatDistance(float ax, float ay, float bx, float by) {
    const float dx = ax - bx;
    const float dy = ay - by;
    return std::sqrt(dx * dx + dy * dy);
}

bool sampledSegmentTouches(float x1, float y1, float x2, float y2, const Disc& disc) {
    const float r = disc.radius;
    // For r <= 0 (or NaN) no sample can lie within the disc; this also keeps the
    // conversion of an infinite or undefined sample count out of the way.
    if (!(r > 0.0f)) {
        return false;
    }
    const float len = floatDistance(x1, y1, x2, y2);
    const float samples = len / r + 1.0f;
    if (!(samples >= 1.0f)) {
        return false;  // NaN coordinates
    }
    const int n = samples >= static_cast<float>(INT_MAX) ? INT_MAX : static_cast<int>(samples);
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

}  // namespace ORVEX::graphics
