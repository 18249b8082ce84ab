/*
 * Reads lines in a loop and sorts each one: the line "exit" ends the session, a line starting with
 * '!' is handled by the shell itself, and the rest run as statements in the interpreter's global
 * scope. Both line handlers return false only to end the loop, so a ScriptError is printed and the
 * session goes on.
 */
#include "interp/Shell.h"

#include <ostream>

#include "interp/Interpreter.h"
#include "interp/LineReader.h"
#include "interp/ScriptError.h"
#include "interp/Syntax.h"

namespace vesk::interp {

Shell::Shell(Interpreter& interpreter, const LibraryList& libraries, std::ostream& out)
    : interpreter_(interpreter), libraries_(libraries), out_(out) {}

void Shell::run(LineReader& reader) {
    std::string line;
    // The end of input (or a read error) ends the shell as "exit" does.
    while (reader.readLine(kPrompt, line) && runLine(line)) {
    }
    out_ << std::flush;
}

bool Shell::runLine(const std::string& line) {
    // Compared before the line is normalized, so "exit " with a trailing blank is run as a
    // statement instead.
    if (line == "exit") {
        return false;
    }
    if (!line.empty() && line[0] == '!') {
        return runShellCommand(line);
    }
    std::string statement = line;
    if (!statement.empty()) {
        normalizeStatement(statement);
    }
    try {
        interpreter_.execute(statement, interpreter_.globals, result_, libraries_, false, true);
    } catch (const ScriptError& error) {
        out_ << "Error: " << error.what() << "\n";
    }
    // Reached after a caught ScriptError too, so an error line is also followed by a result and an
    // empty line.
    if (result_.isNull()) {
        out_ << "NULL";
    } else {
        result_.print(out_, true);
    }
    out_ << "\n\n";
    return true;
}

// Only token 0 counts; further tokens are ignored and unknown commands do nothing.
bool Shell::runShellCommand(const std::string& line) {
    commandTokens_.setText(line);
    const std::string command = commandTokens_.token(0);
    if (command == "!exit") {
        return false;
    }
    try {
        if (command == "!store") {
            interpreter_.globals.printStateList(out_);
        } else if (command == "!clear") {
            interpreter_.globals.clear();
        } else if (command == "!path") {
            for (const std::string& path : interpreter_.searchPaths) {
                out_ << path << "\n";
            }
        }
    } catch (const ScriptError& error) {
        out_ << "Error: " << error.what() << "\n";
    }
    out_ << "\n\n";
    return true;
}

}  // namespace vesk::interp
