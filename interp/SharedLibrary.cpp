/*
 * Wraps the system's dynamic loader around raw handles and keeps a failure code per thread. A
 * success does not reset that code, so it means something only right after `open` or `symbol` has
 * returned null.
 */
#include "interp/SharedLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace vesk::interp {

namespace {
thread_local unsigned long lastError = 0;
}  // namespace

void* SharedLibrary::open(const std::string& path) {
    // dlopen searches the system's library directories for a name without a slash, so "a.so"
    // becomes "./a.so" and is taken from the working directory.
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

std::string SharedLibrary::programDirectory() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        return {};
    }
    // readlink writes no terminating zero, so the length has to come from `n`.
    std::string program(path, static_cast<size_t>(n));
    const size_t slash = program.rfind('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

}  // namespace vesk::interp
