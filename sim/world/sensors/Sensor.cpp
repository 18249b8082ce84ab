/*
 * Gives sensors a fresh id and default behaviour: targets are ignored, and measuring comes before
 * drawing so that draw can use the new reading.
 */
#include "sim/world/sensors/Sensor.h"

#include <cmath>

#include "util/Angles.h"
#include "util/NextId.h"

namespace ORVEX::robot {

Sensor::Sensor(float sensorDistance, float sensorAngle)
    : distance(sensorDistance), angle(sensorAngle), id(nextId()) {}

void Sensor::setTarget(float, float) {}

void Sensor::updateAndDraw(graphics::Canvas& canvas, const world::World& world,
                           const world::InfoDisplay& display, float x, float y, float heading,
                           int ownId) {
    update(world, x, y, heading, ownId);
    draw(canvas, world, display, x, y, heading, ownId);
}

// With heading 90, angle 0 and distance 0.3 the point is about (x, y + 0.3).
void Sensor::sensorPoint(float x, float y, float heading, float& px, float& py) const {
    const float a = (heading + angle) * kDegToRad;
    px = x + distance * std::cos(a);
    py = y + distance * std::sin(a);
}

}  // namespace ORVEX::robot
