#include "service/StopSignal.h"

#include <csignal>

namespace ORVEX::service {

namespace {

volatile std::sig_atomic_t stopFlag = 0;
volatile std::sig_atomic_t loading = 0;

// Notes the stop; during a load ends the process with the signal's own default action
// (std::signal and std::raise may be called from a handler).
void onStopSignal(int signal) {
    stopFlag = 1;
    if (loading != 0) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

}  // namespace

void catchStopSignals() {
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
}

bool stopRequested() {
    return stopFlag != 0;
}

StopDuringLoad::StopDuringLoad() {
    loading = 1;
    if (stopFlag != 0) {
        std::signal(SIGTERM, SIG_DFL);
        std::raise(SIGTERM);
    }
}

StopDuringLoad::~StopDuringLoad() {
    loading = 0;
}

}  // namespace ORVEX::service
