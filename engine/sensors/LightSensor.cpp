/*
 * Projects the robot's pose to the sensor point and asks the world whether it is lit there; the
 * view and the robot's id play no part in the result.
 */
#include "engine/sensors/LightSensor.h"

#include "engine/World.h"
#include "engine/contact/Contacts.h"

namespace ORVEX::engine {

LightSensor::LightSensor(float sensorDistance, float sensorAngle)
    : Sensor(SensorKind::Light, sensorDistance, sensorAngle) {}

int LightSensor::measure(const engine::World& world, const engine::StepView&, float x, float y,
                         float heading, int) {
    float px, py;
    sensorPoint(x, y, heading, px, py);
    reading = engine::isLit(world, px, py) ? 1 : 0;
    return reading;
}

}  // namespace ORVEX::engine
