#pragma once

#include "engine/FrameTime.h"
#include "engine/InfoDisplay.h"
#include "engine/Simulation.h"
#include "engine/World.h"
#include "scene/Canvas.h"

namespace ORVEX::engine::testing {

// What a window frame does to the robots: one frame of every robot at the display's frame
// count taken as the frame rate, then their drawing.
inline void stepAllRobots(World& world, scene::Canvas& canvas, const InfoDisplay& display) {
    advanceAllRobots(
        world, FrameTime::fixed(static_cast<float>(display.framesPerSecond), display.speedFactor));
    drawRobots(canvas, world);
}

// The same for one robot.
inline void stepRobot(World& world, Robot& robot, scene::Canvas& canvas,
                      const InfoDisplay& display) {
    advanceRobot(
        world, robot,
        FrameTime::fixed(static_cast<float>(display.framesPerSecond), display.speedFactor));
    drawRobot(canvas, robot);
}

}  // namespace ORVEX::engine::testing
