#pragma once

#include "scene/Canvas.h"
#include "engine/FrameTime.h"
#include "engine/InfoDisplay.h"
#include "engine/Simulation.h"
#include "engine/World.h"

namespace ORVEX::world::testing {

// What a window frame does to the robots: one frame of every robot at the display's frame
// count taken as the frame rate, then their drawing.
inline void stepAllRobots(World& world, graphics::Canvas& canvas, const InfoDisplay& display) {
    advanceAllRobots(
        world, FrameTime::fixed(static_cast<float>(display.framesPerSecond), display.speedFactor));
    drawRobots(canvas, world);
}

// The same for one robot.
inline void stepRobot(World& world, Robot& robot, graphics::Canvas& canvas,
                      const InfoDisplay& display) {
    advanceRobot(
        world, robot,
        FrameTime::fixed(static_cast<float>(display.framesPerSecond), display.speedFactor));
    drawRobot(canvas, robot);
}

}  // namespace ORVEX::world::testing
