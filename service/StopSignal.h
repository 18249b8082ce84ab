#pragma once

namespace ORVEX::service {

// SIGINT and SIGTERM end the frame loop at its next pass instead of killing the process, so
// a run stopped that way still writes its final state and closes its sockets.
void catchStopSignals();
// True once one of them has arrived.
bool stopRequested();

}  // namespace ORVEX::service
