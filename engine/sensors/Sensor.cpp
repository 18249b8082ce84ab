#include "engine/sensors/Sensor.h"

#include <cmath>

#include "util/Angles.h"
#include "util/NextId.h"

namespace ORVEX::engine {

Sensor::Sensor(SensorKind kind, float sensorDistance, float sensorAngle)
    : distance(sensorDistance), angle(sensorAngle), id(nextId()), kind_(kind) {}

void Sensor::setTarget(float, float) {}

void Sensor::advance(const engine::World& world, float x, float y, float heading, int ownId,
                     const engine::FrameTime&) {
    update(world, x, y, heading, ownId);
}

void Sensor::sensorPoint(float x, float y, float heading, float& px, float& py) const {
    const float a = (heading + angle) * kDegToRad;
    px = x + distance * std::cos(a);
    py = y + distance * std::sin(a);
}

}  // namespace ORVEX::engine
