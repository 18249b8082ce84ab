// Ctrl-C for the interactive shell on Windows: a console control handler raises the flag and
// tells the system the event is handled, so the program goes on. The console also ends the
// read that waits for a line, which then sees the flag.

#include <windows.h>

#include "script/InterruptSignal.h"

namespace ORVEX::script {

namespace {

volatile std::sig_atomic_t interrupted = 0;

BOOL WINAPI onControlEvent(DWORD event) {
    if (event == CTRL_C_EVENT) {
        interrupted = 1;
        return TRUE;
    }
    return FALSE;  // Ctrl-Break, closing the console: the default, ending the program
}

}  // namespace

volatile std::sig_atomic_t* InterruptSignal::install() {
    ::SetConsoleCtrlHandler(onControlEvent, TRUE);
    return &interrupted;
}

}  // namespace ORVEX::script
