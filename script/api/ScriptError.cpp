/*
 * Hands each message to std::runtime_error, which keeps its own copy of the text.
 */
#include "script/api/ScriptError.h"

namespace vesk::interp {

ScriptError::ScriptError(const std::string& message) : std::runtime_error(message) {}

ScriptError::ScriptError(const char* message) : std::runtime_error(message) {}

ScriptError::~ScriptError() = default;

}  // namespace vesk::interp
