#pragma once

#include <csignal>

namespace ORVEX::script {

// Ctrl-C for the interactive shell: SIGINT no longer ends the program but raises a flag that
// the interpreter (Interpreter::interruptFlag), the console and the line editor look at.
// Reads and waits that the signal breaks into are not restarted, so they see it at once.
class InterruptSignal {
  public:
    // Installs the handler once for the process; returns the flag it raises.
    static volatile std::sig_atomic_t* install();
};

}  // namespace ORVEX::script
