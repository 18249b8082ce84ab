#pragma once

#include "engine/InfoDisplay.h"
#include "engine/World.h"
#include "service/SimulatorOptions.h"
#include "service/StatusChannel.h"
#include "wire/TcpServer.h"

namespace ORVEX::service {

// The simulator without a window: no display, no OpenGL. Each frame is the lockstep gate,
// the advance and serving the controllers, paced by --speed; nothing is drawn.
// Returns the process exit code: 0 when the run ended (an ending option, SIGINT or SIGTERM),
// 1 with one line on standard error when it could not start or write its state. The status
// channel gets every event of the run, the end last, once the record is closed.
int runHeadless(engine::World& world, engine::InfoDisplay& display, wire::TcpServer& server,
                const SimulatorOptions& options, StatusChannel& status);

}  // namespace ORVEX::service
