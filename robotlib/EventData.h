#pragma once

#include <cstdint>
#include <vector>

#include "robotlib/SensorEntry.h"

namespace ORVEX::robotlib {

// One event of a robot as fetched from the simulator's event report.
struct EventData {
    float x = 0.0f;  // where the event happened, world units
    float y = 0.0f;
    int32_t type = 0;             // the event's code (entity value, key, click, signal code)
    int32_t lastMoveCommand = 0;  // the receiving robot's last move code when queued
    int32_t lastMoveParam = 0;    // kept, not readable by scripts
    int8_t creator = 0;           // 1 entity, 0 keyboard, 3 mouse click, or a signal's creator
    std::vector<SensorEntry> snapshot;  // readings when queued; not readable by scripts
    int32_t direction = 0;  // degrees 0 .. 359 counter-clockwise from the robot's heading
};

}  // namespace ORVEX::robotlib
