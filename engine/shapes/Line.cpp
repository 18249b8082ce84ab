#include "engine/shapes/Line.h"

#include "scene/Canvas.h"
#include "engine/shapes/SegmentTest.h"

namespace ORVEX::graphics {

bool Line::intersects(const Disc& disc) const {
    return sampledSegmentTouches(x1, y1, x2, y2, disc);
}

void Line::draw(Canvas& canvas, float dx, float dy, float) const {
    canvas.begin(Primitive::Lines);
    canvas.vertex(x1 + dx, y1 + dy);
    canvas.vertex(x2 + dx, y2 + dy);
    canvas.end();
}

}  // namespace ORVEX::graphics
