#pragma once

#include <string>

namespace ORVEX::host {

// Reports a failure the way the simulator's message boxes do: there is no dialog toolkit, so
// the caption, ": " and the text go to standard error as one line ("ERROR: Window Creation
// Error."). Returns once the line is written.
void messageBox(const std::string& caption, const std::string& text);

}  // namespace ORVEX::host
