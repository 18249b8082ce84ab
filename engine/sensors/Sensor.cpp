/*
 * Holds what the sensor kinds share: update and advance both supply a plain StepView, and update
 * goes straight to the kind's own measure while advance goes through advanceIn, which by default
 * just measures. sensorPoint turns a pose into the place to probe.
 */
#include "engine/sensors/Sensor.h"

#include <cmath>

#include "engine/contact/StepView.h"
#include "util/Angles.h"
#include "util/NextId.h"

namespace ORVEX::engine {

Sensor::Sensor(SensorKind kind, float sensorDistance, float sensorAngle)
    : distance(sensorDistance), angle(sensorAngle), id(nextId()), kind_(kind) {}

void Sensor::setTarget(float, float) {}

int Sensor::update(const engine::World& world, float x, float y, float heading, int ownId) {
    return measure(world, StepView(), x, y, heading, ownId);
}

void Sensor::advance(const engine::World& world, float x, float y, float heading, int ownId,
                     const engine::FrameTime& frame) {
    advanceIn(world, StepView(), x, y, heading, ownId, frame);
}

void Sensor::advanceIn(const engine::World& world, const engine::StepView& view, float x, float y,
                       float heading, int ownId, const engine::FrameTime&) {
    measure(world, view, x, y, heading, ownId);
}

void Sensor::sensorPoint(float x, float y, float heading, float& px, float& py) const {
    // With heading 90, angle -90 and distance 2, a is 0 and the point is (x + 2, y).
    const float a = (heading + angle) * kDegToRad;
    px = x + distance * std::cos(a);
    py = y + distance * std::sin(a);
}

}  // namespace ORVEX::engine
