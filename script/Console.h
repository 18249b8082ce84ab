#pragma once

#include <csignal>
#include <memory>
#include <string>

namespace ORVEX::script {

// Input from the user: whole lines for the shell and "user.input", single keys for
// "user.input char" and "kbhit". Reads the file descriptor itself, with one buffer shared
// by lines and keys, so the two kinds of reading never lose each other's bytes.
//
// On a terminal, keys are read without waiting for Enter by switching the terminal out of
// line mode for the one read (and back); otherwise a key is simply the next byte.
// On Windows a console's keys come from its input events (ReadConsoleInput); from a pipe or
// a file a reader thread does the blocking reads, so that "kbhit" can look without waiting.
class Console {
  public:
    // Reads descriptor `fd`; the descriptor stays open when the Console is destroyed.
    explicit Console(int fd);
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // The console of the process: standard input.
    static Console& standardInput();

    int fd() const { return fd_; }
    // While `flag` is non-zero, a read that a signal interrupts gives up (as at the end of
    // input) instead of reading on. Not owned; null (the default): reads always go on.
    void setInterruptFlag(const volatile std::sig_atomic_t* flag) { interruptFlag_ = flag; }
    bool isTerminal() const { return terminal_; }

    // Reads one line into `line`, without its line end ("\n", and a "\r" before it). Only
    // the first `maxChars` characters are kept; the rest of a longer line is read and
    // discarded. Returns false at end of input or on a read error when no character of a
    // new line was read.
    bool readLine(std::string& line, size_t maxChars = std::string::npos);

    // Waits for one key (one byte) and returns its code 0 .. 255, echoed on a terminal;
    // -1 at end of input.
    int readKey();

    // Returns the code 0 .. 255 of a key that is waiting (consumed, not echoed), or -1 when
    // none is.
    int pollKey();

  private:
    // Reads more bytes into the buffer, waiting for them; false at end of input or error.
    bool fill();
    // One byte read directly with the terminal out of line mode; -1 when none arrives.
    int readRawKey(bool echo, bool wait);
    bool buffered() const { return pos_ < buffer_.size(); }
    bool interrupted() const { return interruptFlag_ != nullptr && *interruptFlag_ != 0; }

    int fd_;
    bool terminal_;
    std::string buffer_;
    size_t pos_ = 0;
    const volatile std::sig_atomic_t* interruptFlag_ = nullptr;
#ifdef _WIN32
    struct PipeReader;  // shared with the reader thread, which may outlive the Console
    // Starts the reader thread on the first read from a pipe or a file.
    PipeReader& reader();
    // Moves what the reader thread has read into the buffer; waits for something (or the end
    // of input) when `wait`. False when nothing was moved.
    bool takeFromReader(bool wait);
    void* handle_ = nullptr;
    std::shared_ptr<PipeReader> reader_;
#endif
};

}  // namespace ORVEX::script
