// Failure reports on Windows: the standard error line of every platform, then a message box.

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "apps/simulator/MessageBox.h"

namespace ORVEX::simulator {

namespace {

// Tests and scripted runs set ORVEX_NO_MESSAGE_BOX: a box would wait for a click.
void showBox(const std::string& caption, const std::string& text, UINT icon) {
    if (std::getenv("ORVEX_NO_MESSAGE_BOX") != nullptr) {
        return;
    }
    ::MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | icon);
}

}  // namespace

void messageBox(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    showBox(caption, text, caption == "ERROR" ? MB_ICONEXCLAMATION : MB_ICONINFORMATION);
}

void startupFailure(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    showBox("ERROR", line, MB_ICONEXCLAMATION);
}

}  // namespace ORVEX::simulator
