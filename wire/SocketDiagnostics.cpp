// The socket layer's diagnostic lines, on every platform.

#include <cstdio>
#include <ostream>

#include "wire/SocketLayer.h"

namespace ORVEX::wire::sockets {

namespace {

// The stream of the innermost DiagnosticRedirect, or null for standard output.
std::ostream*& diagnosticStream() {
    // One pointer for the whole process, returned by reference so that DiagnosticRedirect can
    // replace it as well as read it.
    static std::ostream* stream = nullptr;
    return stream;
}

}  // namespace

const char* connectFailureText(ConnectFailure failure) {
    switch (failure) {
        case ConnectFailure::None:
            return "connected";
        case ConnectFailure::NotAnAddress:
            return "that is not an IPv4 address such as 127.0.0.1 (names are not looked up)";
        case ConnectFailure::NoSocket:
            return "the system gave no socket";
        case ConnectFailure::Refused:
            return "connection refused (nothing listens on that port)";
        case ConnectFailure::TimedOut:
            return "timed out (no answer from that address)";
        case ConnectFailure::Unreachable:
            return "no route to that address";
        // Leaves the switch for the general text below, which also answers a value that matches no
        // enumerator.
        case ConnectFailure::Other:
            break;
    }
    return "the system refused the connection";
}

void writeDiagnostic(const std::string& text) {
    if (std::ostream* out = diagnosticStream()) {
        *out << text << std::flush;
        return;
    }
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

// previous_ takes the current stream before the body replaces it. Since each redirection restores
// what it found, they must end in the reverse order of their creation; the outermost one normally
// puts back null, meaning standard output.
DiagnosticRedirect::DiagnosticRedirect(std::ostream& out) : previous_(diagnosticStream()) {
    diagnosticStream() = &out;
}

DiagnosticRedirect::~DiagnosticRedirect() {
    diagnosticStream() = previous_;
}

}  // namespace ORVEX::wire::sockets
