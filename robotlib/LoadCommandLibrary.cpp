// The one entry point of the shared library OrvexModule.so (OrvexModule.dll on Windows).
// Everything else in the library is hidden (see OrvexModule.map), except the type information of
// ScriptError, which an interpreter must recognise when a command of this library throws.

#include <new>

#include "robotlib/OrvexModule.h"
#include "script/api/ScriptError.h"

// Returns a new robot command library with a closed connection and no robots, owned by the
// caller and destroyed through its virtual destructor; null when it cannot be made.
extern "C" ORVEX_MODULE_EXPORT ORVEX::script::CommandLibrary* LoadCommandLibrary() {
    try {
        return new ORVEX::robotlib::OrvexModule();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
