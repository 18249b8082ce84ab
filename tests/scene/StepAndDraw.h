#pragma once

#include "engine/FrameTime.h"
#include "engine/Simulation.h"
#include "engine/World.h"
#include "scene/Canvas.h"
#include "scene/RobotDrawing.h"

namespace ORVEX::scene::testing {

// What a simulator frame does to the robots: one frame of every robot at `frame` (the tests
// use a fixed step, as a headless run at --rate does), on `pool` when one is given, then
// their drawing.
inline void stepAllRobotsOn(engine::World& world, Canvas& canvas, const engine::FrameTime& frame,
                            engine::StepPool* pool) {
    engine::advanceAllRobots(world, frame, pool);
    drawRobots(canvas, world);
}

// The same without a pool.
inline void stepAllRobots(engine::World& world, Canvas& canvas, const engine::FrameTime& frame) {
    stepAllRobotsOn(world, canvas, frame, nullptr);
}

// The same for one robot.
inline void stepRobot(engine::World& world, engine::Robot& robot, Canvas& canvas,
                      const engine::FrameTime& frame) {
    engine::advanceRobot(world, robot, frame);
    drawRobot(canvas, robot);
}

}  // namespace ORVEX::scene::testing
