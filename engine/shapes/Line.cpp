#include "engine/shapes/Line.h"

#include "engine/shapes/SegmentTest.h"
#include "scene/Canvas.h"

namespace ORVEX::engine {

bool Line::intersects(const Disc& disc) const {
    return sampledSegmentTouches(x1, y1, x2, y2, disc);
}

void Line::draw(scene::Canvas& canvas, float dx, float dy, float) const {
    canvas.begin(scene::Primitive::Lines);
    canvas.vertex(x1 + dx, y1 + dy);
    canvas.vertex(x2 + dx, y2 + dy);
    canvas.end();
}

}  // namespace ORVEX::engine
