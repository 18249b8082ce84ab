/*
 * Implements the event value that scripts hold, and turns its angle into a direction word.
 */
#include "robotlib/EventType.h"

#include <ostream>

namespace ORVEX::robotlib {

const char* const kEventTypeName = "orvex::Event";

EventType::EventType() : ORVEX::script::UserObject(kEventTypeName) {}

void EventType::copyFrom(const ORVEX::script::UserObject& other) {
    // The type name must be compared before the cast below, because static_cast does not check the
    // object's real type.
    if (&other == this || other.typeName != typeName) {
        return;
    }
    data = static_cast<const EventType&>(other).data;
}

std::ostream& EventType::printValue(std::ostream& out) const {
    out << kEventTypeName;
    return out;
}

const char* directionWord(int32_t direction) {
    // The order of the tests decides the boundaries: 45 is "Left", 315 "Right".
    if (direction < 45) {
        return "Forward";
    }
    // Without this early test, 350 would fail all the later ones and come out as "Right".
    if (direction > 315) {
        return "Forward";
    }
    if (direction < 135) {
        return "Left";
    }
    if (direction < 225) {
        return "Back";
    }
    return "Right";
}

}  // namespace ORVEX::robotlib
