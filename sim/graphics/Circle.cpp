#include "sim/graphics/Circle.h"

#include <cmath>

#include "sim/graphics/Canvas.h"

namespace ORVEX::graphics {

bool Circle::intersects(const Disc&) const {
    return false;
}

void Circle::draw(Canvas& canvas, float dx, float dy, float) const {
    int n = static_cast<int>(radius * 10.0f);
    if (n < 10) {
        n = 10;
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
    canvas.begin(Primitive::Lines);
    vertexAt(0);
    vertexAt(n - 1);
    canvas.end();
}

}  // namespace ORVEX::graphics
