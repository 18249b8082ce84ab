/*
 * Runs each line it reads as an exit word, a shell command or a statement, until runLine returns
 * false or the input ends. Statements run in the interpreter's globals, the same ones that
 * "!store" lists and "!clear" empties, so variables last from line to line. A ScriptError thrown
 * by a statement or a shell command is caught within its line and written out, which keeps the
 * loop going.
 */
#include "script/Shell.h"

#include <iomanip>
#include <ostream>

#include "script/BuiltinCommands.h"
#include "script/LineReader.h"
#include "script/ScriptInterpreter.h"
#include "script/Syntax.h"
#include "script/api/Interpreter.h"
#include "script/api/ScriptError.h"

namespace ORVEX::script {

Shell::Shell(ScriptInterpreter& interpreter, const LibraryList& libraries, std::ostream& out)
    : interpreter_(interpreter), libraries_(libraries), out_(out) {}

void Shell::run(LineReader& reader) {
    std::string line;
    // The end of input (or a read error) ends the shell as "exit" does.
    while (reader.readLine(kPrompt, line) && runLine(line)) {
    }
    // Ordinary results are written without a flush, so the last of them is pushed out here.
    out_ << std::flush;
}

bool Shell::runLine(const std::string& line) {
    lastLineFailed_ = false;
    // This exact comparison comes before blanks are normalised, so "exit " with a trailing blank
    // goes on to the interpreter as a statement.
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
        // Ctrl-C that came while the last command waited (for input, say) stops it too.
        interpreter_.checkInterrupt();
        lastLineFailed_ = interpreter_.lastStatementFailed();
    } catch (const ScriptError& error) {
        lastLineFailed_ = true;
        // The flag, not the error itself, tells an interrupt from an ordinary error. It is cleared
        // so that one Ctrl-C is not also taken for the cause of a later line's error.
        if (interpreter_.interruptFlag != nullptr && *interpreter_.interruptFlag != 0) {
            *interpreter_.interruptFlag = 0;
            out_ << "Interrupted.\n\n" << std::flush;
            return true;
        }
        // There is no return here: the result and the blank line below still follow the error
        // message, whereas the interrupt branch ends its own output and leaves.
        out_ << "Error: " << error.what() << "\n";
    }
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
        } else if (command == "!help") {
            writeHelp();
        }
    } catch (const ScriptError& error) {
        lastLineFailed_ = true;
        out_ << "Error: " << error.what() << "\n";
    }
    out_ << "\n\n";
    return true;
}

namespace {

// The shell's own commands, for "!help".
const CommandInfo kShellCommands[] = {
    {"!help", "!help", "this list", 0, 0},
    {"!store", "!store", "list the global variables", 0, 0},
    {"!clear", "!clear", "remove every global variable", 0, 0},
    {"!path", "!path", "list the search paths added with path", 0, 0},
    {"!exit", "!exit", "leave the shell (also exit, or Ctrl-D)", 0, 0},
};

void writeInfo(std::ostream& out, const CommandInfo& info) {
    // setw pads only the next item and never cuts it, so a usage longer than 44 characters pushes
    // its summary to the right.
    out << "  " << std::left << std::setw(44) << info.usage << " " << info.summary << "\n";
}

}  // namespace

void Shell::writeHelp() {
    out_ << "Commands of the language:\n";
    for (const CommandInfo& info : BuiltinCommands::info()) {
        writeInfo(out_, info);
    }
    // The heading is left out together with the list when no library commands were set or the list
    // is empty.
    if (libraryCommands_ != nullptr && !libraryCommands_->empty()) {
        out_ << "Robot commands:\n";
        for (const CommandInfo& info : *libraryCommands_) {
            writeInfo(out_, info);
        }
    }
    out_ << "Shell commands:\n";
    for (const CommandInfo& info : kShellCommands) {
        writeInfo(out_, info);
    }
    out_ << "Ctrl-C stops the running statement; the variables stay.\n";
}

}  // namespace ORVEX::script
