#pragma once

// Runs shell lines through the real Shell and Interpreter, with standard input replaced by
// a pipe holding `input` and the output collected in a string.

#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "script/Console.h"
#include "script/LineReader.h"
#include "script/ScriptInterpreter.h"
#include "script/Shell.h"
#include "script/api/CommandLibrary.h"

namespace ORVEX::script::testing {

// A read descriptor whose pipe holds `input` and is closed for writing (input must fit
// into the pipe buffer).
inline int pipeHolding(const std::string& input) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return -1;
    }
    size_t written = 0;
    while (written < input.size()) {
        const ssize_t n = ::write(fds[1], input.data() + written, input.size() - written);
        if (n <= 0) {
            break;
        }
        written += static_cast<size_t>(n);
    }
    ::close(fds[1]);
    return fds[0];
}

class ShellHarness {
  public:
    explicit ShellHarness(const std::string& input = "", LibraryList libraries = {})
        : fd_(pipeHolding(input)),
          console_(fd_),
          interpreter_(out_, console_),
          libraries_(std::move(libraries)),
          shell_(interpreter_, libraries_, out_) {}
    ~ShellHarness() { ::close(fd_); }

    // Runs the lines in order (as typed at the prompt, without the prompt itself) and
    // returns what they wrote. Stops after a line that quits.
    std::string run(const std::vector<std::string>& lines) {
        out_.str("");
        for (const std::string& line : lines) {
            if (!shell_.runLine(line)) {
                break;
            }
        }
        return out_.str();
    }
    std::string runLine(const std::string& line) { return run(std::vector<std::string>{line}); }

    // Runs the whole shell loop on the piped input, prompts included.
    std::string runLoop() {
        out_.str("");
        ConsoleLineReader reader(console_, out_);
        shell_.run(reader);
        return out_.str();
    }

    ScriptInterpreter& interpreter() { return interpreter_; }
    Shell& shell() { return shell_; }

  private:
    int fd_;
    Console console_;
    std::ostringstream out_;
    ScriptInterpreter interpreter_;
    LibraryList libraries_;
    Shell shell_;
};

// One table row for expectOutputs: shell lines in, the exact text they print.
struct OutputCase {
    std::vector<std::string> lines;
    std::string output;
};

// Runs each case in a fresh shell and compares what its lines print.
inline void expectOutputs(const std::vector<OutputCase>& cases) {
    for (const OutputCase& c : cases) {
        ShellHarness shell;
        EXPECT_EQ(shell.run(c.lines), c.output) << "first line: " << c.lines.front();
    }
}

// The printed form of a temporary value, as the shell shows it: label, marker, value.
inline std::string temp(const std::string& label, const std::string& value) {
    return label + " (vesk::interpreter)temp = " + value;
}

}  // namespace ORVEX::script::testing
