#pragma once

#include "engine/Robot.h"
#include "engine/World.h"

namespace ORVEX::scene {

class Canvas;

// Draws every robot of the world in array order (see drawRobot). Reads the world only.
void drawRobots(Canvas& canvas, const engine::World& world);

// The robot's outline at its pose, its sensors as their latest advance found them, and, when
// its scanner is enabled, the scanning ray and the scan map. Outline and sensors are drawn at
// the heading the sensors measured at, unless the robot has turned since the advance ended.
// White afterwards.
void drawRobot(Canvas& canvas, const engine::Robot& robot);

}  // namespace ORVEX::scene
