/*
 * Turns a scan map into canvas calls, one block per point and per line, with the points sent
 * before the lines.
 */
#include "scene/ScanMapDrawing.h"

#include "scene/Canvas.h"

namespace ORVEX::scene {

void drawScanMap(Canvas& canvas, const std::vector<engine::ScanPoint>& points,
                 const std::vector<engine::ScanLine>& lines) {
    for (const engine::ScanPoint& p : points) {
        canvas.setColor(p.red, p.green, p.blue, 1);
        canvas.begin(Primitive::Quads);
        // The position is a corner, not the centre: a point at (1, 2) covers x 1 to 1.1 and y 2 to
        // 2.1.
        canvas.vertex(p.x, p.y);
        canvas.vertex(p.x + 0.1f, p.y);
        canvas.vertex(p.x + 0.1f, p.y + 0.1f);
        canvas.vertex(p.x, p.y + 0.1f);
        canvas.end();
    }
    canvas.setColor(0, 0, 1, 1);
    for (const engine::ScanLine& l : lines) {
        canvas.setLineWidth(4);
        canvas.begin(Primitive::Lines);
        canvas.vertex(l.x1, l.y1);
        canvas.vertex(l.x2, l.y2);
        canvas.end();
        canvas.setLineWidth(1);
    }
    canvas.setColor(1, 1, 1, 1);
}

}  // namespace ORVEX::scene
