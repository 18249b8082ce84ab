/*
 * The contact test ignores its disc and gives false for each one.
 */
#include "engine/shapes/Triangle.h"

namespace ORVEX::engine {

bool Triangle::intersects(const Disc&) const {
    return false;
}

}  // namespace ORVEX::engine
