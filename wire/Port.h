#pragma once

namespace ORVEX::wire {

// The TCP port the simulator serves controllers on, and the one controllers connect to, when
// neither is told another. Every program and test that needs the default refers to this one.
constexpr int kDefaultPort = 50010;

}  // namespace ORVEX::wire
