/*
 * Draws a circle outline as separate two-point lines around its shifted centre, and answers every
 * contact test with no.
 */
#include "sim/graphics/Circle.h"

#include <cmath>

#include "sim/graphics/Canvas.h"

namespace ORVEX::graphics {

bool Circle::intersects(const Disc&) const {
    return false;
}

void Circle::draw(Canvas& canvas, float dx, float dy, float) const {
    const float wanted = radius * 10.0f;
    int n = 10;
    // Radius 2.5 gives 25 segments; radius 1 or less keeps 10. The cap is applied before the cast,
    // as a huge float would not fit an int.
    if (wanted > 10.0f) {
        n = wanted < static_cast<float>(kMaxSegments) ? static_cast<int>(wanted) : kMaxSegments;
    }
    const float cx = x + dx;
    const float cy = y + dy;
    const float step = 6.2832f / static_cast<float>(n);
    auto vertexAt = [&](int k) {
        const float a = static_cast<float>(k) * step;
        canvas.vertex(cx + radius * std::cos(a), cy + radius * std::sin(a));
    };
    for (int k = 1; k < n; ++k) {
        canvas.begin(Primitive::Lines);
        vertexAt(k);
        vertexAt(k - 1);
        canvas.end();
    }
    // Joins the last vertex to vertex 0 itself, so the ring closes exactly although 6.2832 is a
    // rounded full turn.
    canvas.begin(Primitive::Lines);
    vertexAt(0);
    vertexAt(n - 1);
    canvas.end();
}

}  // namespace ORVEX::graphics
