#pragma once

#include <vector>

#include "engine/Scanner.h"

namespace ORVEX::scene {

class Canvas;

// Draws one robot's scan map: each point as a filled 0.1 x 0.1 square in its colour, then
// each line in blue with line width 4 (width back to 1 after each). The colour is white
// afterwards.
void drawScanMap(Canvas& canvas, const std::vector<engine::ScanPoint>& points,
                 const std::vector<engine::ScanLine>& lines);

}  // namespace ORVEX::scene
