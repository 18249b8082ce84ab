#pragma once

#include <stdexcept>
#include <string>

// Types thrown or shared across the boundary to command libraries loaded at run time keep
// default visibility even when a library is built with hidden visibility, so that both
// sides agree on their type information.
// ORVEX_MODULE_EXPORT marks the factory a command library exports. On Windows a DLL exports
// only what is marked, and type information is matched by name, so nothing else is marked.
#ifdef _WIN32
#define ORVEX_SCRIPT_SHARED
#define ORVEX_MODULE_EXPORT __declspec(dllexport)
#else
#define ORVEX_SCRIPT_SHARED __attribute__((visibility("default")))
#define ORVEX_MODULE_EXPORT ORVEX_SCRIPT_SHARED
#endif

// The one place the project's names leave the ORVEX root: the exception's name is part of the
// binary interface of command libraries (its type information is matched by mangled name), so
// it keeps the name modules built against earlier releases throw, and the script layer uses it
// as ORVEX::script::ScriptError.
namespace vesk::interp {

// The one exception type of the interpreter and its command libraries. It carries only a
// message text; the shell catches it and writes "Error: " followed by what().
//
// The destructor is the key function: it is defined out of line, so every binary that links
// the value library (the interpreter and each loaded module) emits the type information
// under the same mangled name and an exception thrown inside a module is caught by the
// shell.
class ORVEX_SCRIPT_SHARED ScriptError : public std::runtime_error {
  public:
    explicit ScriptError(const std::string& message);
    explicit ScriptError(const char* message);
    ScriptError(const ScriptError&) = default;
    ScriptError& operator=(const ScriptError&) = default;
    ~ScriptError() override;
};

}  // namespace vesk::interp

namespace ORVEX::script {
using ScriptError = vesk::interp::ScriptError;
}  // namespace ORVEX::script
