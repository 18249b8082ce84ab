#include "engine/shapes/Triangle.h"

#include <cmath>

#include "scene/Canvas.h"
#include "util/Angles.h"

namespace ORVEX::engine {

bool Triangle::intersects(const Disc&) const {
    return false;
}

void Triangle::draw(scene::Canvas& canvas, float dx, float dy, float heading) const {
    const float bx = x + dx;
    const float by = y + dy;
    const float half = width * 0.5f;
    const float left = (heading + 90.0f) * kDegToRad;
    const float right = (heading - 90.0f) * kDegToRad;
    const float ahead = heading * kDegToRad;
    const float p1x = bx + half * std::cos(left), p1y = by + half * std::sin(left);
    const float p2x = bx + half * std::cos(right), p2y = by + half * std::sin(right);
    const float p3x = bx + length * std::cos(ahead), p3y = by + length * std::sin(ahead);
    canvas.begin(scene::Primitive::Lines);
    canvas.vertex(p1x, p1y);
    canvas.vertex(p2x, p2y);
    canvas.vertex(p2x, p2y);
    canvas.vertex(p3x, p3y);
    canvas.vertex(p3x, p3y);
    canvas.vertex(p1x, p1y);
    canvas.end();
}

}  // namespace ORVEX::engine
