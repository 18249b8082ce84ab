/*
 * Reports failures as one line on standard error, flushed at once so that it is out before the
 * program goes on.
 */
#include "apps/simulator/MessageBox.h"

#include <cstdio>

namespace ORVEX::simulator {

void messageBox(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

void startupFailure(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

}  // namespace ORVEX::simulator
