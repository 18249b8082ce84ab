#include "script/InterruptSignal.h"

namespace ORVEX::script {

namespace {

volatile std::sig_atomic_t interrupted = 0;

void raiseFlag(int) {
    interrupted = 1;
}

}  // namespace

volatile std::sig_atomic_t* InterruptSignal::install() {
    struct sigaction action {};
    action.sa_handler = &raiseFlag;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read returns with EINTR
    ::sigaction(SIGINT, &action, nullptr);
    return &interrupted;
}

}  // namespace ORVEX::script
