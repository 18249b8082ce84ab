#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "robotlib/EventData.h"
#include "robotlib/SensorEntry.h"

namespace ORVEX::robotlib {

// A robot created through one RobotClient: the simulator's id under the script's name, its
// sensors with their latest readings, the flags and pose of the latest sensor report, and
// the events fetched but not yet taken by the script.
struct RobotEntry {
    std::vector<SensorEntry> sensors;  // in the order they were added
    std::deque<EventData> events;      // front is what the next takeEvent hands out
    std::string name;                  // the script's name; not unique
    int32_t robotId = 0;
    bool trackCollision = false;
    bool robotCollision = false;
    float x = 0.0f;  // pose of the latest sensor report; kept, not readable by scripts
    float y = 0.0f;
    float heading = 0.0f;  // degrees
};

}  // namespace ORVEX::robotlib
