#pragma once

#include "engine/FrameTime.h"
#include "engine/Robot.h"
#include "engine/World.h"
#include "engine/sensors/Sensor.h"
#include "scene/Canvas.h"

// The simulation step and its drawing written the straightforward way: every contact question
// walks the whole shape list with the sampled segment test (engine::sampledSegmentTouches,
// through Shape::intersects) and the whole robot list, probe by probe, and each ray sensor is
// drawn by walking its ray again after the robot moved. The indexed step of Simulation.cpp
// followed by the scene's drawRobots must give exactly the same poses, flags, readings, events
// and drawing. Motion and sensor turning are scaled by the FrameTime handed in, as the engine's
// advance is; the frame driver hands it the measured frame time or 1 / --rate, the tests a
// fixed step. Everything that is not a contact test (entities, events, scanner, scan map, how
// a shape is drawn) is shared.
namespace ORVEX::engine::reference {

void stepAllRobots(World& world, scene::Canvas& canvas, const FrameTime& frame);
void stepRobot(World& world, Robot& robot, scene::Canvas& canvas, const FrameTime& frame);

// Sensor::update of the five sensor kinds, written out; any other kind is asked through its
// own update.
int updateSensor(engine::Sensor& sensor, const World& world, float x, float y, float heading,
                 int ownId);
// The drawing of the five sensor kinds, written out, measuring again where a ray is drawn (an
// IR360 then turns by one step of `frame`); any other kind advances and is drawn by the scene.
void drawSensor(engine::Sensor& sensor, scene::Canvas& canvas, const World& world,
                const FrameTime& frame, float x, float y, float heading, int ownId);

}  // namespace ORVEX::engine::reference
