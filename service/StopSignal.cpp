#include "service/StopSignal.h"

#include <csignal>

namespace ORVEX::service {

namespace {

volatile std::sig_atomic_t stopFlag = 0;

void onStopSignal(int) {
    stopFlag = 1;
}

}  // namespace

void catchStopSignals() {
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
}

bool stopRequested() {
    return stopFlag != 0;
}

}  // namespace ORVEX::service
