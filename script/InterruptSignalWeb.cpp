// Stop for the shell in a web page: the page cannot send a signal, so it raises the flag
// itself. install() tells the page's JavaScript where the flag lies in memory (as the program's
// Module.orvexInterruptFlag); the page's Stop button writes 1 there while the program sleeps
// between statements (see apps/web/InterpreterMain.cpp) or waits for the simulator.

#include <emscripten/emscripten.h>

#include "script/InterruptSignal.h"

namespace {

// clang-format off
EM_JS(void, orvex_publish_interrupt_flag, (volatile void* flag), {
    Module['orvexInterruptFlag'] = flag;
});
// clang-format on

}  // namespace

namespace ORVEX::script {

namespace {

volatile std::sig_atomic_t interrupted = 0;

}  // namespace

volatile std::sig_atomic_t* InterruptSignal::install() {
    orvex_publish_interrupt_flag(&interrupted);
    return &interrupted;
}

}  // namespace ORVEX::script
