#pragma once

#include "engine/shapes/Shape.h"

namespace ORVEX::engine {

// An outline that points along the heading it is drawn with, turning about the centre
// (x, y) of its base. Drawn, never reports contact.
class Triangle : public Shape {
  public:
    Triangle() = default;
    Triangle(float bx, float by, float w, float l) : x(bx), y(by), width(w), length(l) {}

    bool intersects(const Disc& disc) const override;
    ShapeKind kind() const override { return ShapeKind::Triangle; }

    float x = 0;
    float y = 0;
    float width = 0;
    float length = 0;
};

}  // namespace ORVEX::engine
