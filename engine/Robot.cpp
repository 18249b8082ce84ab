/*
 * Holds a robot's sensors in the order added, so a search returns the earliest of any sharing an
 * id.
 */
#include "engine/Robot.h"

namespace ORVEX::engine {

Robot::Robot() = default;

int Robot::addSensor(std::unique_ptr<engine::Sensor> sensor) {
    if (!sensor || sensors.size() >= kMaxSensors) {
        return -1;
    }
    // Read before the move, which leaves `sensor` null.
    const int sensorId = sensor->id;
    sensors.push_back(std::move(sensor));
    return sensorId;
}

engine::Sensor* Robot::findSensor(int sensorId) {
    for (const auto& sensor : sensors) {
        if (sensor && sensor->id == sensorId) {
            return sensor.get();
        }
    }
    return nullptr;
}

}  // namespace ORVEX::engine
