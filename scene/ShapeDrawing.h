#pragma once

#include "engine/shapes/BoldLine.h"
#include "engine/shapes/Circle.h"
#include "engine/shapes/Line.h"
#include "engine/shapes/Shape.h"
#include "engine/shapes/Triangle.h"

namespace ORVEX::scene {

class Canvas;

// Drawing of the engine's shapes. Each draws its shape displaced by (dx, dy) world units and
// changes nothing but the canvas.

// Most segments a circle is drawn with (a radius of 1000 units or more); also keeps the
// conversion of a huge or infinite radius * 10 to int defined.
inline constexpr int kMaxCircleSegments = 10000;

// The shape by its kind (see below); `heading` in degrees, used by triangles only. A shape of
// kind Other draws nothing.
void drawShape(Canvas& canvas, const engine::Shape& shape, float dx, float dy, float heading);

// One segment in the current colour.
void drawLine(Canvas& canvas, const engine::Line& line, float dx, float dy);

// One segment in green, then the colour back to white; line width unchanged.
void drawBoldLine(Canvas& canvas, const engine::BoldLine& line, float dx, float dy);

// n = max(10, trunc(radius * 10)) separate segments, at most kMaxCircleSegments (10 for a
// radius that is not a number), in the current colour. With a known view (Canvas::view) a
// circle none of whose outline can be seen draws nothing, and of one reaching beyond the view
// only the segments that cross it (grown by a pixel) are drawn.
void drawCircle(Canvas& canvas, const engine::Circle& circle, float dx, float dy);

// Three edges in one block of lines, in the current colour, the apex `length` along
// `heading` (degrees) from the centre of the base.
void drawTriangle(Canvas& canvas, const engine::Triangle& triangle, float dx, float dy,
                  float heading);

}  // namespace ORVEX::scene
