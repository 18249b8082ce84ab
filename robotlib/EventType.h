#pragma once

#include <cstdint>
#include <iosfwd>

#include "robotlib/EventData.h"
#include "script/api/UserObject.h"

namespace ORVEX::robotlib {

// The script's name of the event value type.
extern const char* const kEventTypeName;

// The value behind the script type "orvex::Event": one robot event. A new value has every
// field zero. Arithmetic and comparisons keep the base class's defaults (they throw).
class EventType : public ORVEX::script::UserObject {
  public:
    EventType();

    // Copies every field (the snapshot included) from another "orvex::Event"; does nothing,
    // silently, for an object of another type name.
    void copyFrom(const ORVEX::script::UserObject& other) override;
    // Writes "orvex::Event" without a line end; returns `out`.
    std::ostream& printValue(std::ostream& out) const override;

    EventData data;
};

// The word a script reads as "direction_str" for a direction in degrees counter-clockwise
// from the robot's heading: "Forward" below 45 and above 315 (and for negative values),
// "Left" from 45, "Back" from 135, "Right" from 225 to 315.
const char* directionWord(int32_t direction);

}  // namespace ORVEX::robotlib
