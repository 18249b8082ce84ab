#pragma once

#include <string>
#include <vector>

namespace ORVEX::script {

// The platform's shared-library facility: load by name, look up an export, unload, and
// the error code of the last failure.
class SharedLibrary {
  public:
    // The error code reported when a library lacks a requested export: ENOENT (2), "no such
    // entry". The dynamic loader itself gives no number for that case.
    static constexpr unsigned long kMissingExport = 2;

    // What a module file's name ends in, added to a name written without an extension.
#ifdef _WIN32
    static constexpr const char* kModuleSuffix = ".dll";
#else
    static constexpr const char* kModuleSuffix = ".so";
#endif

    // Loads the file at `path` with every symbol resolved now and none made visible to
    // other libraries. A path without "/" (on Windows: without "/", "\\" or a drive) is
    // taken relative to the working directory, not looked up in the system's library
    // directories. Returns null on failure.
    static void* open(const std::string& path);
    // The address of export `name` of `handle`, or null (lastErrorCode() then says why).
    static void* symbol(void* handle, const char* name);
    // Unloads a handle returned by open.
    static void close(void* handle);
    // The error code of the last failed call of this thread (on Windows the system's own,
    // ERROR_PROC_NOT_FOUND 127 for a missing export).
    static unsigned long lastErrorCode();

    // The files tried, in order, to load module `name`: the name as written if it contains
    // a directory separator ("/"; on Windows also "\\" and a drive's ":"), else the name in
    // the working directory and then in `ownDirectory` (skipped when empty); then each search
    // path, "/" and the name. Each candidate is followed by the same with kModuleSuffix
    // appended when the name has no extension.
    static std::vector<std::string> candidates(const std::string& name,
                                               const std::string& ownDirectory,
                                               const std::vector<std::string>& searchPaths);
};

}  // namespace ORVEX::script
