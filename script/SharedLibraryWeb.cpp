// The shared-library facility in a web page: there is none. A page runs one WebAssembly
// program and cannot load native libraries, so every load fails; the first failure of the
// program says why on standard error (the robot commands are built into the page's
// interpreter, so scripts need no module).

#include <cerrno>
#include <cstdio>

#include "script/SharedLibrary.h"

namespace ORVEX::script {

namespace {
unsigned long lastError = 0;
bool explained = false;
}  // namespace

void* SharedLibrary::open(const std::string&) {
    lastError = ENOSYS;
    if (!explained) {
        explained = true;
        std::fputs(
            "load_module: a web page cannot load native libraries; the robot commands "
            "(orvex::...) are built in\n",
            stderr);
        std::fflush(stderr);
    }
    return nullptr;
}

void* SharedLibrary::symbol(void*, const char*) {
    lastError = kMissingExport;
    return nullptr;
}

void SharedLibrary::close(void*) {}

unsigned long SharedLibrary::lastErrorCode() {
    return lastError;
}

}  // namespace ORVEX::script
