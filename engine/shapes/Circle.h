#pragma once

#include "engine/shapes/Shape.h"

namespace ORVEX::engine {

// A circle outline. Drawn, never reports contact.
class Circle : public Shape {
  public:
    Circle() = default;
    Circle(float cx, float cy, float r) : x(cx), y(cy), radius(r) {}

    // Most segments a circle is drawn with (a radius of 1000 units or more); also keeps the
    // conversion of a huge or infinite radius * 10 to int defined.
    static constexpr int kMaxSegments = 10000;

    bool intersects(const Disc& disc) const override;
    // n = max(10, trunc(radius * 10)) separate segments, at most kMaxSegments (10 for a radius
    // that is not a number), in the current colour; heading ignored.
    void draw(scene::Canvas& canvas, float dx, float dy, float heading) const override;

    float x = 0;
    float y = 0;
    float radius = 1;
};

}  // namespace ORVEX::engine
