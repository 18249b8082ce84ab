#include "engine/shapes/BoldLine.h"

#include "scene/Canvas.h"
#include "engine/shapes/SegmentTest.h"

namespace ORVEX::graphics {

bool BoldLine::intersects(const Disc& disc) const {
    return sampledSegmentTouches(x1, y1, x2, y2, disc);
}

void BoldLine::draw(Canvas& canvas, float dx, float dy, float) const {
    canvas.setColor(0, 1, 0, 1);
    canvas.begin(Primitive::Lines);
    canvas.vertex(x1 + dx, y1 + dy);
    canvas.vertex(x2 + dx, y2 + dy);
    canvas.end();
    canvas.setColor(1, 1, 1, 1);
}

}  // namespace ORVEX::graphics
