/*
 * Turns a scan map into canvas calls, points first and lines after them, keeping no state between
 * calls.
 */
#include "engine/ScanMap.h"

#include "scene/Canvas.h"

namespace ORVEX::engine {

void drawScanMap(scene::Canvas& canvas, const std::vector<ScanPoint>& points,
                 const std::vector<ScanLine>& lines) {
    for (const ScanPoint& p : points) {
        canvas.setColor(p.red, p.green, p.blue, 1);
        canvas.begin(scene::Primitive::Quads);
        // Corners run counter-clockwise from the lower left: a point at (1, 2) ends at (1.1, 2.1).
        canvas.vertex(p.x, p.y);
        canvas.vertex(p.x + 0.1f, p.y);
        canvas.vertex(p.x + 0.1f, p.y + 0.1f);
        canvas.vertex(p.x, p.y + 0.1f);
        canvas.end();
    }
    // Set once, since the loop changes only the width.
    canvas.setColor(0, 0, 1, 1);
    for (const ScanLine& l : lines) {
        canvas.setLineWidth(4);
        canvas.begin(scene::Primitive::Lines);
        canvas.vertex(l.x1, l.y1);
        canvas.vertex(l.x2, l.y2);
        canvas.end();
        canvas.setLineWidth(1);
    }
    canvas.setColor(1, 1, 1, 1);
}

}  // namespace ORVEX::engine
