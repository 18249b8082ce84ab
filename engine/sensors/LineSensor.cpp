/*
 * Probes the floor with a small disc at the sensor point and stretches each hit over later
 * measurements through holdCount.
 */
#include "engine/sensors/LineSensor.h"

#include "engine/World.h"
#include "engine/contact/Contacts.h"

namespace ORVEX::engine {

LineSensor::LineSensor(float sensorDistance, float sensorAngle)
    : Sensor(SensorKind::Line, sensorDistance, sensorAngle) {}

int LineSensor::measure(const engine::World& world, const engine::StepView& view, float x, float y,
                        float heading, int) {
    engine::Disc probe;
    sensorPoint(x, y, heading, probe.x, probe.y);
    probe.radius = 0.07f;
    if (engine::touchesFloorMarking(world, probe, view)) {
        holdCount = 2;
        reading = 1;
        return reading;
    }
    // Every measuring call uses up the hold, update as well as advance: after the last touch,
    // misses read 1, 1, 0.
    if (holdCount > 0) {
        --holdCount;
        reading = 1;
    } else {
        reading = 0;
    }
    return reading;
}

}  // namespace ORVEX::engine
