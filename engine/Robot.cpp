#include "engine/Robot.h"

namespace ORVEX::world {

Robot::Robot() = default;

int Robot::addSensor(std::unique_ptr<robot::Sensor> sensor) {
    if (!sensor || sensors.size() >= kMaxSensors) {
        return -1;
    }
    const int sensorId = sensor->id;
    sensors.push_back(std::move(sensor));
    return sensorId;
}

robot::Sensor* Robot::findSensor(int sensorId) {
    for (const auto& sensor : sensors) {
        if (sensor && sensor->id == sensorId) {
            return sensor.get();
        }
    }
    return nullptr;
}

}  // namespace ORVEX::world
