#pragma once

namespace ORVEX {

// The process-wide identifier counter: each call returns the previous value plus 1, the
// first call returns 1. Sensors, transfers and request numbers draw from it.
int nextId();

}  // namespace ORVEX
