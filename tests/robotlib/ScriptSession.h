#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <sstream>
#include <string>

#include "script/Console.h"
#include "script/ScriptInterpreter.h"
#include "script/Shell.h"
#include "script/api/CommandLibrary.h"

namespace ORVEX::robotlib::testing {

// An interpreter with one command library, driven line by line through the real shell code;
// `run` returns exactly what the line printed, standard output included (libraries write
// their messages there), and `errors` what went to the error output since it was last
// asked. The library must outlive the session.
class ScriptSession {
  public:
    explicit ScriptSession(ORVEX::script::CommandLibrary& library)
        : inputFd_(::open("/dev/null", O_RDONLY)),
          console_(inputFd_),
          interpreter_(out_, console_),
          libraries_{&library},
          shell_(interpreter_, libraries_, out_) {
        interpreter_.setErrorOutput(errors_);
    }
    ~ScriptSession() { ::close(inputFd_); }
    ScriptSession(const ScriptSession&) = delete;
    ScriptSession& operator=(const ScriptSession&) = delete;

    std::string run(const std::string& line) {
        out_.str("");
        std::streambuf* standardOutput = std::cout.rdbuf(out_.rdbuf());
        shell_.runLine(line);
        std::cout.rdbuf(standardOutput);
        return out_.str();
    }

    std::string errors() {
        const std::string text = errors_.str();
        errors_.str("");
        return text;
    }

    ORVEX::script::ScriptInterpreter& interpreter() { return interpreter_; }

  private:
    std::ostringstream out_;
    std::ostringstream errors_;
    int inputFd_;
    ORVEX::script::Console console_;
    ORVEX::script::ScriptInterpreter interpreter_;
    ORVEX::script::LibraryList libraries_;
    ORVEX::script::Shell shell_;
};

// What the shell shows for a temporary value.
inline std::string shown(const std::string& label, const std::string& value) {
    return label + " (vesk::interpreter)temp = " + value + "\n\n";
}

}  // namespace ORVEX::robotlib::testing
