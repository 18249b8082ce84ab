#pragma once

#include "engine/shapes/Shape.h"

namespace ORVEX::engine {

// A thin wall from (x1, y1) to (x2, y2). Solid.
class Line : public Shape {
  public:
    Line() = default;
    Line(float ax, float ay, float bx, float by) : x1(ax), y1(ay), x2(bx), y2(by) {}

    // The sampled segment test.
    bool intersects(const Disc& disc) const override;
    ShapeKind kind() const override { return ShapeKind::Line; }

    float x1 = 0;
    float y1 = 0;
    float x2 = 0;
    float y2 = 0;
};

}  // namespace ORVEX::engine
