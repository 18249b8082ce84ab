/*
 * Draws a floor marking as a green segment shifted by (dx, dy) and leaves contact to the sampled
 * segment test.
 */
#include "engine/shapes/BoldLine.h"

#include "engine/shapes/SegmentTest.h"
#include "scene/Canvas.h"

namespace ORVEX::engine {

bool BoldLine::intersects(const Disc& disc) const {
    return sampledSegmentTouches(x1, y1, x2, y2, disc);
}

void BoldLine::draw(scene::Canvas& canvas, float dx, float dy, float) const {
    canvas.setColor(0, 1, 0, 1);
    canvas.begin(scene::Primitive::Lines);
    canvas.vertex(x1 + dx, y1 + dy);
    canvas.vertex(x2 + dx, y2 + dy);
    canvas.end();
    // Leaves white as the current colour, so the green does not carry over.
    canvas.setColor(1, 1, 1, 1);
}

}  // namespace ORVEX::engine
