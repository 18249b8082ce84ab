#pragma once

#include "engine/shapes/Shape.h"

namespace ORVEX::engine {

// A circle outline around (x, y). Drawn, never reports contact.
class Circle : public Shape {
  public:
    Circle() = default;
    Circle(float cx, float cy, float r) : x(cx), y(cy), radius(r) {}

    bool intersects(const Disc& disc) const override;
    ShapeKind kind() const override { return ShapeKind::Circle; }

    float x = 0;
    float y = 0;
    float radius = 1;
};

}  // namespace ORVEX::engine
