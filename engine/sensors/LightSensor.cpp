#include "engine/sensors/LightSensor.h"

#include "engine/contact/Contacts.h"
#include "engine/World.h"

namespace ORVEX::robot {

LightSensor::LightSensor(float sensorDistance, float sensorAngle)
    : Sensor(sensorDistance, sensorAngle) {}

int LightSensor::update(const world::World& world, float x, float y, float heading, int) {
    float px, py;
    sensorPoint(x, y, heading, px, py);
    reading = world::isLit(world, px, py) ? 1 : 0;
    return reading;
}

void LightSensor::draw(graphics::Canvas& canvas, float x, float y, float heading) const {
    drawSpot(canvas, x, y, heading, 0.05f, 0, 0, 1);
}

}  // namespace ORVEX::robot
