// Reading whole lines and keys from the Console's buffer, on every platform; the buffer is
// filled, and a terminal's raw keys are read, by the platform's Console.cpp or ConsoleWin32.cpp.

#include <algorithm>

#include "script/Console.h"

namespace ORVEX::script {

int Console::readKey() {
    if (buffered()) {
        return static_cast<unsigned char>(buffer_[pos_++]);
    }
    if (terminal_) {
        return readRawKey(true, true);
    }
    if (!fill()) {
        return -1;
    }
    return static_cast<unsigned char>(buffer_[pos_++]);
}

bool Console::readLine(std::string& line, size_t maxChars) {
    line.clear();
    bool readAny = false;
    size_t rawLength = 0;
    char lastRaw = 0;
    for (;;) {
        if (!buffered() && !fill()) {
            break;
        }
        readAny = true;
        const size_t end = buffer_.find('\n', pos_);
        const size_t stop = end == std::string::npos ? buffer_.size() : end;
        if (stop > pos_) {
            if (line.size() < maxChars) {
                line.append(buffer_, pos_, std::min(stop - pos_, maxChars - line.size()));
            }
            rawLength += stop - pos_;
            lastRaw = buffer_[stop - 1];
        }
        if (end != std::string::npos) {
            pos_ = end + 1;
            break;
        }
        pos_ = buffer_.size();
    }
    // "\r\n" ends a line as "\n" does; the "\r" was kept only if the line fitted.
    if (lastRaw == '\r' && rawLength <= maxChars) {
        line.pop_back();
    }
    return readAny;
}

}  // namespace ORVEX::script
