#pragma once

#include <vector>

#include "engine/Scanner.h"

namespace ORVEX::graphics {
class Canvas;
}

namespace ORVEX::world {

// Draws one robot's scan map: each point as a filled 0.1 x 0.1 square in its colour, then
// each line in blue with line width 4 (width back to 1 after each). The colour is white
// afterwards.
void drawScanMap(graphics::Canvas& canvas, const std::vector<ScanPoint>& points,
                 const std::vector<ScanLine>& lines);

}  // namespace ORVEX::world
