#include "engine/Bearing.h"

#include <cmath>

#include "util/Angles.h"

namespace ORVEX::engine {

int relativeAngle(float x, float y, float heading, float tx, float ty) {
    const float toTarget = std::atan2(ty - y, tx - x) * kRadToDeg;
    const float b = toTarget - heading;
    if (!std::isfinite(b)) {
        return 0;
    }
    // Truncation and the remainder in double give the same result as an int conversion
    // followed by % 360 wherever that conversion is defined, and stay defined for angles
    // beyond the int range (headings are never normalised).
    double n = std::fmod(std::trunc(static_cast<double>(b)), 360.0);
    if (n < 0) {
        n += 360.0;
    }
    return static_cast<int>(n);
}

}  // namespace ORVEX::engine
