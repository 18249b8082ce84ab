#pragma once

#include "engine/FrameTime.h"
#include "engine/Simulation.h"
#include "engine/World.h"
#include "scene/Canvas.h"
#include "scene/RobotDrawing.h"

namespace ORVEX::scene::testing {

// What a simulator frame does to the robots: one frame of every robot at `frame` (the tests
// use a fixed step, as a headless run at --rate does), then their drawing.
inline void stepAllRobots(engine::World& world, Canvas& canvas, const engine::FrameTime& frame) {
    engine::advanceAllRobots(world, frame);
    drawRobots(canvas, world);
}

// The same for one robot.
inline void stepRobot(engine::World& world, engine::Robot& robot, Canvas& canvas,
                      const engine::FrameTime& frame) {
    engine::advanceRobot(world, robot, frame);
    drawRobot(canvas, robot);
}

}  // namespace ORVEX::scene::testing
