// Console input on Windows. A console gives lines through ReadFile (the console's own line
// editing) and single keys through its input events; any other standard input (a pipe, a
// file) is read by a thread of its own, because only a read can tell whether a pipe holds
// data without waiting for it.

#include "script/Console.h"

#include <io.h>
#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace ORVEX::script {

struct Console::PipeReader {
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::mutex lock;
    std::condition_variable changed;
    std::string data;    // read and not yet taken
    bool ended = false;  // end of input or a read error: no more data comes
};

namespace {

HANDLE osHandle(int fd) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

// The character of a console input event that is a key press with a character, else -1.
int keyCharacter(const INPUT_RECORD& event) {
    if (event.EventType != KEY_EVENT || !event.Event.KeyEvent.bKeyDown) {
        return -1;
    }
    const unsigned char c = static_cast<unsigned char>(event.Event.KeyEvent.uChar.AsciiChar);
    return c == 0 ? -1 : c;
}

// Takes console input events until a key press with a character; when `wait` is false
// only the events already there. Returns the character or -1.
int consoleKey(HANDLE handle, bool wait) {
    for (;;) {
        DWORD pending = 0;
        if (!wait && (!::GetNumberOfConsoleInputEvents(handle, &pending) || pending == 0)) {
            return -1;
        }
        INPUT_RECORD event{};
        DWORD n = 0;
        if (!::ReadConsoleInputA(handle, &event, 1, &n) || n == 0) {
            return -1;
        }
        const int c = keyCharacter(event);
        if (c >= 0) {
            return c;
        }
    }
}

// Shows a key typed at the console on the console, as a terminal's echo would; nothing
// when standard output is not the console.
void echoKey(int c) {
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (!isConsole(out)) {
        return;
    }
    const char text = static_cast<char>(c);
    DWORD written = 0;
    ::WriteConsoleA(out, &text, 1, &written, nullptr);
}

}  // namespace

Console::Console(int fd) : fd_(fd), terminal_(isConsole(osHandle(fd))), handle_(osHandle(fd)) {}

Console& Console::standardInput() {
    static Console console(0);
    return console;
}

Console::PipeReader& Console::reader() {
    if (reader_ == nullptr) {
        reader_ = std::make_shared<PipeReader>();
        reader_->handle = static_cast<HANDLE>(handle_);
        // Detached: at exit it may still wait in ReadFile for input that never comes. It
        // holds its own reference to the shared state, never to the Console.
        std::thread([state = reader_] {
            char chunk[4096];
            for (;;) {
                DWORD n = 0;
                const BOOL ok = ::ReadFile(state->handle, chunk, sizeof chunk, &n, nullptr);
                std::lock_guard<std::mutex> guard(state->lock);
                if (!ok || n == 0) {
                    state->ended = true;
                    state->changed.notify_all();
                    return;
                }
                state->data.append(chunk, n);
                state->changed.notify_all();
            }
        }).detach();
    }
    return *reader_;
}

bool Console::takeFromReader(bool wait) {
    PipeReader& state = reader();
    std::unique_lock<std::mutex> guard(state.lock);
    if (wait) {
        state.changed.wait(guard, [&] { return !state.data.empty() || state.ended; });
    }
    if (state.data.empty()) {
        return false;
    }
    if (pos_ >= buffer_.size()) {
        buffer_.clear();
        pos_ = 0;
    }
    buffer_.append(state.data);
    state.data.clear();
    return true;
}

bool Console::fill() {
    if (!terminal_) {
        return takeFromReader(true);
    }
    if (pos_ >= buffer_.size()) {
        buffer_.clear();
        pos_ = 0;
    }
    char chunk[4096];
    DWORD n = 0;
    if (!::ReadFile(static_cast<HANDLE>(handle_), chunk, sizeof chunk, &n, nullptr) || n == 0) {
        return false;
    }
    buffer_.append(chunk, n);
    return true;
}

int Console::readRawKey(bool echo, bool wait) {
    const HANDLE handle = static_cast<HANDLE>(handle_);
    DWORD saved = 0;
    ::GetConsoleMode(handle, &saved);
    // Keys one by one, without the console's line editing and echo.
    ::SetConsoleMode(handle, saved & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
    const int c = consoleKey(handle, wait);
    ::SetConsoleMode(handle, saved);
    if (c >= 0 && echo) {
        echoKey(c);
    }
    return c;
}

int Console::pollKey() {
    if (buffered()) {
        return static_cast<unsigned char>(buffer_[pos_++]);
    }
    if (terminal_) {
        return readRawKey(false, false);
    }
    if (!takeFromReader(false)) {
        return -1;
    }
    return static_cast<unsigned char>(buffer_[pos_++]);
}

}  // namespace ORVEX::script
