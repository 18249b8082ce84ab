#pragma once

#include <string>

namespace ORVEX {

// `text` as a JSON string literal, quotes included: '"', '\\' and the control characters are
// escaped; bytes from 0x80 up pass as they are (file names are written as the system gives
// them).
std::string jsonString(const std::string& text);

}  // namespace ORVEX
