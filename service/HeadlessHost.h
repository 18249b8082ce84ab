#pragma once

#include "wire/TcpServer.h"
#include "service/SimulatorOptions.h"
#include "engine/InfoDisplay.h"
#include "engine/World.h"

namespace ORVEX::host {

// The simulator without a window: no display, no OpenGL. Each frame is the lockstep gate,
// the advance and serving the controllers, paced by --speed; nothing is drawn.
// Returns the process exit code: 0 when the run ended (an ending option, SIGINT or SIGTERM),
// 1 with one line on standard error when it could not start or write its state.
int runHeadless(world::World& world, world::InfoDisplay& display, net::TcpServer& server,
                const SimulatorOptions& options);

}  // namespace ORVEX::host
