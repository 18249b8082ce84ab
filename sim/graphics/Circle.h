#pragma once

#include "sim/graphics/Shape.h"

namespace ORVEX::graphics {

// A circle outline. Drawn, never reports contact.
class Circle : public Shape {
  public:
    Circle() = default;
    Circle(float cx, float cy, float r) : x(cx), y(cy), radius(r) {}

    bool intersects(const Disc& disc) const override;
    // n = max(10, trunc(radius * 10)) separate segments in the current colour; heading ignored.
    void draw(Canvas& canvas, float dx, float dy, float heading) const override;

    float x = 0;
    float y = 0;
    float radius = 1;
};

}  // namespace ORVEX::graphics
