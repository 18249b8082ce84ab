#pragma once

#include "engine/InfoDisplay.h"
#include "engine/Robot.h"
#include "engine/World.h"
#include "engine/sensors/Sensor.h"
#include "scene/Canvas.h"

// The simulation step written the straightforward way: every contact question walks the whole
// shape list with the sampled segment test (engine::sampledSegmentTouches, through
// Shape::intersects) and the whole robot list, probe by probe. The indexed step of
// Simulation.cpp must give exactly the same poses, flags, readings, events and drawing.
// Everything that is not a contact test (entities, events, scanner, scan map) is shared.
namespace ORVEX::engine::reference {

void stepAllRobots(World& world, scene::Canvas& canvas, const InfoDisplay& display);
void stepRobot(World& world, Robot& robot, scene::Canvas& canvas, const InfoDisplay& display);

// Sensor::update and Sensor::draw of the five sensor kinds, written out; any other kind is
// asked through its own virtual functions.
int updateSensor(engine::Sensor& sensor, const World& world, float x, float y, float heading,
                 int ownId);
void drawSensor(engine::Sensor& sensor, scene::Canvas& canvas, const World& world,
                const InfoDisplay& display, float x, float y, float heading, int ownId);

}  // namespace ORVEX::engine::reference
