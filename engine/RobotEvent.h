#pragma once

#include <cstdint>
#include <vector>

namespace ORVEX::engine {

// One sensor's reading at the moment an event was created.
struct SensorReading {
    int sensorId = 0;
    int reading = 0;
};

// Something that happened to a robot, waiting for its controller.
struct RobotEvent {
    std::vector<SensorReading> sensorSnapshot;  // one per sensor, in sensor order
    float x = 0;                                // where it happened
    float y = 0;
    int lastMove = 0;  // the robot's move fields at that moment
    int lastMoveParam = 0;
    int code = 0;
    int8_t creator = 0;  // 0 keys, 1 collected entity, 3 right click, or a controller's choice
    int bearing = 0;     // 0 .. 359, degrees counter-clockwise from the robot's heading
};

}  // namespace ORVEX::engine
