/*
 * Leaves a wall's contact answer to the segment test BoldLine also uses.
 */
#include "engine/shapes/Line.h"

#include "engine/shapes/SegmentTest.h"

namespace ORVEX::engine {

bool Line::intersects(const Disc& disc) const {
    return sampledSegmentTouches(x1, y1, x2, y2, disc);
}

}  // namespace ORVEX::engine
