/*
 * Wraps the dlopen family and keeps a per-thread code for the last failure. A success leaves the
 * earlier code standing, so it has meaning only right after a null result.
 */
#include "script/SharedLibrary.h"

#include <dlfcn.h>

#include <cerrno>

namespace ORVEX::script {

namespace {
thread_local unsigned long lastError = 0;
}  // namespace

void* SharedLibrary::open(const std::string& path) {
    // dlopen searches the system's library directories for a name without a slash, so "m.so"
    // becomes "./m.so".
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        lastError = ENOENT;
    }
    return handle;
}

void* SharedLibrary::symbol(void* handle, const char* name) {
    ::dlerror();
    void* address = ::dlsym(handle, name);
    if (address == nullptr) {
        lastError = kMissingExport;
    }
    return address;
}

void SharedLibrary::close(void* handle) {
    if (handle != nullptr) {
        ::dlclose(handle);
    }
}

unsigned long SharedLibrary::lastErrorCode() {
    return lastError;
}

}  // namespace ORVEX::script
