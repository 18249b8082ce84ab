#pragma once

#include "engine/sensors/Sensor.h"

namespace ORVEX::scene {

class Canvas;

// Draws `sensor` of a robot at the pose (x, y in world units, heading in degrees) as its
// latest advance found it; reads the sensor only. By kind:
//   IR: the probes before the hit, each a point, after setting the colour to white.
//   IR360: the 30 probes before the hit along the angle the advance measured at, in yellow
//     (in the current colour when sweeping), then white.
//   Light: a blue circle of radius 0.05 around the sensor point, then white.
//   Line: a green circle of radius 0.07 around the sensor point, then white.
//   Proximity: nothing.
void drawSensor(Canvas& canvas, const engine::Sensor& sensor, float x, float y, float heading);

}  // namespace ORVEX::scene
