/*
 * Turns engine shapes into line segments sent to a Canvas as begin, vertices and end. drawShape
 * hands a shape to the function for its kind, and each function adds (dx, dy) to the shape's own
 * position. Only circles consult the canvas's view: distancesTo first tells whether any of the
 * outline can show, then segmentMeets drops single segments that miss the view. Without a view the
 * whole circle is sent.
 */
#include "scene/ShapeDrawing.h"

#include <algorithm>
#include <cmath>

#include "scene/Canvas.h"
#include "util/Angles.h"

namespace ORVEX::scene {

namespace {

// Distances from (x, y) to the nearest point of `area` (0 inside it) and to its farthest
// corner.
void distancesTo(const ViewArea& area, double x, double y, double& nearest, double& farthest) {
    // Left of the area the first term is positive, right of it the last one, and between the sides
    // 0 wins. With left 0 and right 10, x = 13 gives max(-13, 0, 3) = 3.
    const double nx = std::max({static_cast<double>(area.left) - x, 0.0, x - area.right});
    const double ny = std::max({static_cast<double>(area.bottom) - y, 0.0, y - area.top});
    nearest = std::hypot(nx, ny);
    const double fx = std::max(std::fabs(x - area.left), std::fabs(x - area.right));
    const double fy = std::max(std::fabs(y - area.bottom), std::fabs(y - area.top));
    farthest = std::hypot(fx, fy);
}

// True when the segment from (x1, y1) to (x2, y2) passes through `area` grown by `margin`
// on every side (clipping the segment's parameter range against each side in turn).
bool segmentMeets(const ViewArea& area, double margin, double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    double low = 0;
    double high = 1;
    const double towards[4] = {-dx, dx, -dy, dy};
    const double room[4] = {x1 - (area.left - margin), (area.right + margin) - x1,
                            y1 - (area.bottom - margin), (area.top + margin) - y1};
    for (int side = 0; side < 4; ++side) {
        // A segment parallel to this side never crosses it, so there is no t to divide for: it is
        // wholly outside when the room is negative, otherwise this side sets no limit.
        if (towards[side] == 0) {
            if (room[side] < 0) {
                return false;
            }
            continue;
        }
        // The fraction of the way along the segment at which it crosses this side. Going from x1 =
        // -5 to x2 = 5 with the grown left side at 0 gives -5 / -10 = 0.5, an entry, so low rises
        // to 0.5.
        const double t = room[side] / towards[side];
        if (towards[side] < 0) {
            low = std::max(low, t);
        } else {
            high = std::min(high, t);
        }
        if (low > high) {
            return false;
        }
    }
    return true;
}

}  // namespace

// There is no default case, so a kind added to the enum draws nothing here until it gets a case of
// its own.
void drawShape(Canvas& canvas, const engine::Shape& shape, float dx, float dy, float heading) {
    // The kind names the concrete class, so each cast below is exact.
    switch (shape.kind()) {
        case engine::ShapeKind::Line:
            drawLine(canvas, static_cast<const engine::Line&>(shape), dx, dy);
            break;
        case engine::ShapeKind::BoldLine:
            drawBoldLine(canvas, static_cast<const engine::BoldLine&>(shape), dx, dy);
            break;
        case engine::ShapeKind::Circle:
            drawCircle(canvas, static_cast<const engine::Circle&>(shape), dx, dy);
            break;
        case engine::ShapeKind::Triangle:
            drawTriangle(canvas, static_cast<const engine::Triangle&>(shape), dx, dy, heading);
            break;
        case engine::ShapeKind::Other:
            break;
    }
}

void drawLine(Canvas& canvas, const engine::Line& line, float dx, float dy) {
    canvas.begin(Primitive::Lines);
    canvas.vertex(line.x1 + dx, line.y1 + dy);
    canvas.vertex(line.x2 + dx, line.y2 + dy);
    canvas.end();
}

void drawBoldLine(Canvas& canvas, const engine::BoldLine& line, float dx, float dy) {
    canvas.setColor(0, 1, 0, 1);
    canvas.begin(Primitive::Lines);
    canvas.vertex(line.x1 + dx, line.y1 + dy);
    canvas.vertex(line.x2 + dx, line.y2 + dy);
    canvas.end();
    // The earlier colour is not saved, so a caller that was drawing in another one has to set it
    // again.
    canvas.setColor(1, 1, 1, 1);
}

void drawCircle(Canvas& canvas, const engine::Circle& circle, float dx, float dy) {
    const float radius = circle.radius;
    const float wanted = radius * 10.0f;
    int n = 10;
    // A radius of 2.57 gives 25 segments, while 1 or less stays at 10. The limit is compared as a
    // float before the cast, so only values that fit an int are converted.
    if (wanted > 10.0f) {
        n = wanted < static_cast<float>(kMaxCircleSegments) ? static_cast<int>(wanted)
                                                            : kMaxCircleSegments;
    }
    const float cx = circle.x + dx;
    const float cy = circle.y + dy;
    const float step = 6.2832f / static_cast<float>(n);
    auto pointAt = [&](int k, float& px, float& py) {
        const float a = static_cast<float>(k) * step;
        px = cx + radius * std::cos(a);
        py = cy + radius * std::sin(a);
    };

    bool clip = false;
    double margin = 0;
    if (const ViewArea* view = canvas.view()) {
        double nearest = 0;
        double farthest = 0;
        distancesTo(*view, cx, cy, nearest, farthest);
        margin = view->pixel;
        const double r = radius;
        const double inner = r * std::cos(3.1416 / n);  // the polygon lies between inner and r
        // The outline shows only if it reaches the view and the view does not lie wholly inside
        // it. Around the centre of a 10 by 10 view the farthest corner is about 7.07 away, so a
        // radius of 100 draws nothing. Written as a negation, the test also returns when the
        // radius is not a number.
        if (!(r + margin >= nearest && inner - margin <= farthest)) {
            return;
        }
        clip = cx - r < view->left || cx + r > view->right || cy - r < view->bottom ||
               cy + r > view->top;
    }
    auto segment = [&](int from, int to) {
        float x1 = 0;
        float y1 = 0;
        float x2 = 0;
        float y2 = 0;
        pointAt(from, x1, y1);
        pointAt(to, x2, y2);
        // clip is set only where a view was found, so the pointer is not null here as long as the
        // canvas keeps its view while drawing.
        if (clip && !segmentMeets(*canvas.view(), margin, x1, y1, x2, y2)) {
            return;
        }
        canvas.begin(Primitive::Lines);
        canvas.vertex(x1, y1);
        canvas.vertex(x2, y2);
        canvas.end();
    };
    for (int k = 1; k < n; ++k) {
        segment(k, k - 1);
    }
    // The closing edge uses point 0 itself, because n steps of the rounded 6.2832 / n would end
    // slightly past it.
    segment(0, n - 1);
}

void drawTriangle(Canvas& canvas, const engine::Triangle& triangle, float dx, float dy,
                  float heading) {
    const float bx = triangle.x + dx;
    const float by = triangle.y + dy;
    const float half = triangle.width * 0.5f;
    const float length = triangle.length;
    // The base lies across the heading and the apex ahead of it. At (0, 0) with width 2, length 3
    // and heading 0 the corners are (0, 1), (0, -1) and (3, 0).
    const float left = (heading + 90.0f) * kDegToRad;
    const float right = (heading - 90.0f) * kDegToRad;
    const float ahead = heading * kDegToRad;
    const float p1x = bx + half * std::cos(left), p1y = by + half * std::sin(left);
    const float p2x = bx + half * std::cos(right), p2y = by + half * std::sin(right);
    const float p3x = bx + length * std::cos(ahead), p3y = by + length * std::sin(ahead);
    canvas.begin(Primitive::Lines);
    canvas.vertex(p1x, p1y);
    canvas.vertex(p2x, p2y);
    canvas.vertex(p2x, p2y);
    canvas.vertex(p3x, p3y);
    canvas.vertex(p3x, p3y);
    canvas.vertex(p1x, p1y);
    canvas.end();
}

}  // namespace ORVEX::scene
