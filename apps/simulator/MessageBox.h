#pragma once

#include <string>

namespace ORVEX::simulator {

// Reports a failure the way the simulator's message boxes do: the caption, ": " and the text
// go to standard error as one line ("ERROR: Window Creation Error."). On Windows a message
// box with that caption and text (OK button; exclamation icon for "ERROR", information icon
// otherwise) follows unless ORVEX_NO_MESSAGE_BOX is set. Returns once the line is written
// and the box closed.
void messageBox(const std::string& caption, const std::string& text);

// A start-up failure of the window run (the port, the track): `line` on standard error; on
// Windows also in an "ERROR" message box unless ORVEX_NO_MESSAGE_BOX is set, as a program
// started from the desktop has nowhere else to say it.
void startupFailure(const std::string& line);

}  // namespace ORVEX::simulator
