// The socket layer's diagnostic lines, on every platform.

#include <cstdio>
#include <ostream>

#include "wire/SocketLayer.h"

namespace ORVEX::wire::sockets {

namespace {

// The stream of the innermost DiagnosticRedirect, or null for standard output.
std::ostream*& diagnosticStream() {
    static std::ostream* stream = nullptr;
    return stream;
}

}  // namespace

void writeDiagnostic(const std::string& text) {
    if (std::ostream* out = diagnosticStream()) {
        *out << text << std::flush;
        return;
    }
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

DiagnosticRedirect::DiagnosticRedirect(std::ostream& out) : previous_(diagnosticStream()) {
    diagnosticStream() = &out;
}

DiagnosticRedirect::~DiagnosticRedirect() {
    diagnosticStream() = previous_;
}

}  // namespace ORVEX::wire::sockets
