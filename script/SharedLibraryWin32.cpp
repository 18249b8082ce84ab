// The shared-library facility on Windows: LoadLibrary, GetProcAddress, FreeLibrary and the
// system's error codes.

#include "script/SharedLibrary.h"

#include <windows.h>

namespace ORVEX::script {

namespace {
thread_local unsigned long lastError = 0;
}  // namespace

void* SharedLibrary::open(const std::string& path) {
    // A full path, so that a bare name means the working directory and the system's search
    // order (program folder, system folders, PATH) never applies.
    char full[MAX_PATH * 2];
    const DWORD length = ::GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full) {
        lastError = ::GetLastError();
        return nullptr;
    }
    // A file that is no library must fail quietly, not with a dialog of the system.
    DWORD previousMode = 0;
    ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    HMODULE module = ::LoadLibraryExA(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        lastError = ::GetLastError();
    }
    ::SetThreadErrorMode(previousMode, nullptr);
    return reinterpret_cast<void*>(module);
}

void* SharedLibrary::symbol(void* handle, const char* name) {
    FARPROC address = ::GetProcAddress(static_cast<HMODULE>(handle), name);
    if (address == nullptr) {
        lastError = ::GetLastError();
    }
    return reinterpret_cast<void*>(address);
}

void SharedLibrary::close(void* handle) {
    if (handle != nullptr) {
        ::FreeLibrary(static_cast<HMODULE>(handle));
    }
}

unsigned long SharedLibrary::lastErrorCode() {
    return lastError;
}

}  // namespace ORVEX::script
