#pragma once

#include <ostream>

#include "engine/World.h"

namespace ORVEX::formats {

// Writes the world's state as one JSON object: frame count, simulated seconds, every robot
// (id, type, pose, collision flags, queued events) and every entity (position, alive). Floats
// are written with enough digits to read back the same value, so two runs that ended in the
// same state write the same bytes.
void writeWorldState(std::ostream& out, const engine::World& world);

}  // namespace ORVEX::formats
