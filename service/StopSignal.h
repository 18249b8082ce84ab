#pragma once

namespace ORVEX::service {

// SIGINT and SIGTERM end the frame loop at its next pass instead of killing the process, so
// a run stopped that way still writes its final state and closes its sockets.
void catchStopSignals();
// True once one of them has arrived.
bool stopRequested();

// While one lives (the track and its files are read), a stop signal ends the process at
// once, as if no handler were installed: a long load is never waited for. Before it a signal
// that came already ends the process too.
class StopDuringLoad {
  public:
    StopDuringLoad();
    ~StopDuringLoad();
    StopDuringLoad(const StopDuringLoad&) = delete;
    StopDuringLoad& operator=(const StopDuringLoad&) = delete;
};

}  // namespace ORVEX::service
