/*
 * Reads keys and input bytes from a file descriptor, with one buffer shared by the reading
 * methods. pollKey takes buffered bytes first, so input already read keeps its order; then it asks
 * a terminal through readRawKey, or anything else through poll and fill. A result of -1 means that
 * no key was there.
 */
#include "script/Console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace ORVEX::script {

Console::Console(int fd) : fd_(fd), terminal_(::isatty(fd) == 1) {}

Console& Console::standardInput() {
    static Console console(STDIN_FILENO);
    return console;
}

bool Console::fill() {
    if (pos_ >= buffer_.size()) {
        buffer_.clear();
        pos_ = 0;
    }
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        // A signal that is no interrupt request just restarts the read; after a request the read
        // gives up.
        if (n < 0 && errno == EINTR && !interrupted()) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        buffer_.append(chunk, static_cast<size_t>(n));
        return true;
    }
}

int Console::readRawKey(bool echo, bool wait) {
    termios saved{};
    if (::tcgetattr(fd_, &saved) != 0) {
        return -1;
    }
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    if (echo) {
        raw.c_lflag |= ECHO;
    } else {
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    }
    // With 0 the read returns at once even when no key waits; with 1 it blocks for one byte.
    raw.c_cc[VMIN] = wait ? 1 : 0;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd_, TCSANOW, &raw);
    unsigned char c = 0;
    ssize_t n;
    do {
        n = ::read(fd_, &c, 1);
    } while (n < 0 && errno == EINTR && !interrupted());
    ::tcsetattr(fd_, TCSANOW, &saved);
    return n == 1 ? c : -1;
}

int Console::pollKey() {
    if (buffered()) {
        return static_cast<unsigned char>(buffer_[pos_++]);
    }
    if (terminal_) {
        return readRawKey(false, false);
    }
    pollfd waiting{fd_, POLLIN, 0};
    // The zero timeout makes this a mere check, so fill is entered only when input is ready.
    if (::poll(&waiting, 1, 0) != 1 || (waiting.revents & POLLIN) == 0) {
        return -1;
    }
    if (!fill()) {
        return -1;
    }
    return static_cast<unsigned char>(buffer_[pos_++]);
}

}  // namespace ORVEX::script
