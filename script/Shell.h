#pragma once

#include <iosfwd>
#include <string>

#include "script/api/CommandInfo.h"
#include "script/api/CommandLibrary.h"
#include "script/api/Object.h"
#include "util/Tokenizer.h"

namespace ORVEX::script {

class LineReader;
class ScriptInterpreter;

// The interactive read-run-print loop. Each line is "exit", a shell command starting with
// "!" ("!exit", "!store", "!clear", "!path", "!help"), or a statement run in the global
// scope, after which its value (or "NULL") is written. Errors thrown by a statement are
// written as "Error: " and the message; the loop then goes on. A statement stopped by the
// interpreter's interrupt flag shows "Interrupted." instead, and the flag is cleared.
class Shell {
  public:
    // `interpreter` and `libraries` (the built-in command libraries) must outlive the shell.
    Shell(ScriptInterpreter& interpreter, const LibraryList& libraries, std::ostream& out);

    // Runs lines from `reader` until "exit", "!exit" or the end of input.
    void run(LineReader& reader);

    // Runs one line; returns false when the line quits the shell.
    bool runLine(const std::string& line);

    // Whether the last line run ended in an error: "Error: ..." or "Interrupted." was shown,
    // or its statement failed as a whole with a message of its own (such as "Cannot open
    // file", see ScriptInterpreter::lastStatementFailed). Nothing is written for it.
    bool lastLineFailed() const { return lastLineFailed_; }

    // The commands of the built-in libraries, for "!help"; not owned, may be null.
    void setLibraryCommands(const CommandInfoList* commands) { libraryCommands_ = commands; }

    static constexpr const char* kPrompt = "ORVEX > ";

  private:
    bool runShellCommand(const std::string& line);
    void writeHelp();

    ScriptInterpreter& interpreter_;
    const LibraryList& libraries_;
    std::ostream& out_;
    ORVEX::Tokenizer commandTokens_ = ORVEX::Tokenizer::forShellCommand();
    Object result_;
    const CommandInfoList* libraryCommands_ = nullptr;
    bool lastLineFailed_ = false;
};

}  // namespace ORVEX::script
