#pragma once

#include "engine/shapes/Shape.h"

namespace ORVEX::engine {

// A floor marking from (x1, y1) to (x2, y2): not solid, so robots pass over it and line
// sensors see it. A separate kind from Line, not derived from it.
class BoldLine : public Shape {
  public:
    BoldLine() : Shape(false) {}
    BoldLine(float ax, float ay, float bx, float by)
        : Shape(false), x1(ax), y1(ay), x2(bx), y2(by) {}

    // The sampled segment test.
    bool intersects(const Disc& disc) const override;
    ShapeKind kind() const override { return ShapeKind::BoldLine; }

    float x1 = 0;
    float y1 = 0;
    float x2 = 0;
    float y2 = 0;
};

}  // namespace ORVEX::engine
