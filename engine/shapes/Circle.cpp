/*
 * Answers every contact probe with no, whatever the disc or radius.
 */
#include "engine/shapes/Circle.h"

namespace ORVEX::engine {

bool Circle::intersects(const Disc&) const {
    return false;
}

}  // namespace ORVEX::engine
