#pragma once

#include <cstdint>
#include <string>

namespace ORVEX::robotlib {

// One sensor as the controller knows it: the script's label, the simulator's sensor id and
// the latest reading. Also the element of an event's sensor snapshot, where `value` is the
// reading at the moment the event was queued.
struct SensorEntry {
    std::string name;
    int32_t id = 0;
    int32_t value = 0;  // 0 until the first successful sensor poll
};

}  // namespace ORVEX::robotlib
