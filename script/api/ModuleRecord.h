#pragma once

#include <memory>
#include <string>

#include "script/api/CommandLibrary.h"

namespace ORVEX::script {

// One module loaded with "load_module": its library object (owned; destroyed before the
// module's shared library is unloaded) and the module name exactly as the script wrote it.
struct ModuleRecord {
    std::unique_ptr<CommandLibrary> library;
    std::string name;
};

}  // namespace ORVEX::script
