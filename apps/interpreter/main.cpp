// OrvexInterpreter: the interactive shell of the command language.

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "script/Console.h"
#include "script/api/CommandLibrary.h"
#if ORVEX_LINE_EDITING
#include "apps/interpreter/EditLineReader.h"
#endif
#include "robotlib/OrvexModule.h"
#include "script/InterruptSignal.h"
#include "script/LineReader.h"
#include "script/ScriptCheck.h"
#include "script/ScriptInterpreter.h"
#include "script/Shell.h"
#include "util/OptionTable.h"

using ORVEX::script::CommandLibrary;

namespace {

// What the command line asks for: with neither, the interactive shell.
struct InterpreterOptions {
    std::string runFile;                       // --run FILE
    std::vector<std::string> checkFiles;       // --check FILE...
    std::vector<std::string> readableFolders;  // --read-only-in DIR, each
    std::string onlyModule;                    // --only-module FILE
};

// The interpreter's options, setting `options`, which must outlive the table.
ORVEX::OptionTable interpreterOptionTable(InterpreterOptions& options) {
    ORVEX::OptionTable table("OrvexInterpreter");
    table.synopsis = {"", "--run FILE", "--check FILE..."};
    table.about =
        "The shell of the Orvex command language, with the robot commands built in. Without\n"
        "options it reads statements from standard input, with line editing on a terminal.\n";
    table.footer =
        "Exit codes: 0 when the shell ends; with --check 1 when it found anything; 2 for a\n"
        "bad option.\n";
    table.value("--run", "FILE", "",
                "run the script FILE as the shell line 'file FILE' does, without prompts, then "
                "end",
                [&options](const std::string& file) -> std::string {
                    if (file.empty()) {
                        return "a file name";
                    }
                    options.runFile = file;
                    return "";
                });
    table.value("--read-only-in", "DIR", "",
                "let 'file' read only files in DIR (given again: in any of them), refusing "
                "others with a line of their own; the grader's confined runs use it",
                [&options](const std::string& folder) -> std::string {
                    if (folder.empty()) {
                        return "a folder";
                    }
                    options.readableFolders.push_back(folder);
                    return "";
                });
    table.value("--only-module", "FILE", "",
                "let 'load_module' load only the module FILE, refusing every other one with a "
                "line of its own",
                [&options](const std::string& file) -> std::string {
                    if (file.empty()) {
                        return "a file name";
                    }
                    options.onlyModule = file;
                    return "";
                });
    table.rest("--check", "FILE...",
               "check the script files without running them: one line 'FILE:LINE: message' for "
               "each finding; exit code 1 when there is any; all the arguments after it are files",
               [&options](const std::string& file) -> std::string {
                   if (file.empty()) {
                       return "file names";
                   }
                   options.checkFiles.push_back(file);
                   return "";
               });
    return table;
}

// OrvexInterpreter --check FILE...: the checker's findings, one "FILE:LINE: message" line
// each; the hint of a finding ("did you mean ...") follows it on standard error, so that the
// findings stay what standard output holds. Exit code 1 when there was any finding.
int checkFiles(const std::vector<std::string>& paths) {
    const ORVEX::script::ScriptChecker checker(ORVEX::robotlib::OrvexModule::commandInfo());
    std::vector<ORVEX::script::CheckFinding> findings;
    for (const std::string& path : paths) {
        checker.checkFile(path, findings);
    }
    for (const ORVEX::script::CheckFinding& finding : findings) {
        std::cout << ORVEX::script::ScriptChecker::format(finding) << "\n";
        if (!finding.hint.empty()) {
            std::cout << std::flush;
            std::cerr << ORVEX::script::ScriptChecker::formatHint(finding) << "\n" << std::flush;
        }
    }
    std::cout << std::flush;
    return findings.empty() ? 0 : 1;
}

#if ORVEX_LINE_EDITING
// ~/.orvex_history, or nothing without a home directory.
std::string historyFile() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        return "";
    }
    return std::string(home) + "/.orvex_history";
}
#endif

// The shell line that runs `file`: "file "NAME"" for a name the line carries as it is (the
// line has always been this), else "file <run-file>" with the name set aside in the
// interpreter, so that no character of it (a '"', a parenthesis, a '$') is parsed.
std::string runLineFor(const std::string& file, ORVEX::script::ScriptInterpreter& interpreter) {
    const bool plain = file.find_first_not_of(
                           "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                           "./_-+,:@=~") == std::string::npos;
    if (plain) {
        return "file \"" + file + "\"";
    }
    interpreter.fileAlias = file;
    return std::string("file ") + ORVEX::script::ScriptInterpreter::kFileAliasWord;
}
}  // namespace

int main(int argc, char** argv) {
    InterpreterOptions options;
    const ORVEX::OptionTable table = interpreterOptionTable(options);
    ORVEX::OptionParse parsed = table.parse(argc, argv);
    if (parsed.outcome == ORVEX::OptionParse::Outcome::Run && !options.runFile.empty() &&
        !options.checkFiles.empty()) {
        parsed = {ORVEX::OptionParse::Outcome::Error, "option --check does not go with --run"};
    }
    if (parsed.outcome != ORVEX::OptionParse::Outcome::Run) {
        return table.exitFor(parsed).emit();
    }
    if (!options.checkFiles.empty()) {
        return checkFiles(options.checkFiles);
    }
    const std::string& runFile = options.runFile;
    // The built-in command libraries. The entry point owns them; they are made before the
    // Interpreter and destroyed after it.
    std::vector<std::unique_ptr<CommandLibrary>> builtIns;
    builtIns.push_back(std::make_unique<ORVEX::robotlib::OrvexModule>());

    bool failed = false;
    {
        ORVEX::script::ScriptInterpreter interpreter;
        interpreter.setLibraryCommands(&ORVEX::robotlib::OrvexModule::commandInfo());
        interpreter.readableFolders = options.readableFolders;
        interpreter.onlyModule = options.onlyModule;
        ORVEX::script::LibraryList libraries;
        for (const auto& library : builtIns) {
            libraries.push_back(library.get());
        }
        ORVEX::script::Console& console = ORVEX::script::Console::standardInput();
        ORVEX::script::Shell shell(interpreter, libraries, std::cout);
        shell.setLibraryCommands(&ORVEX::robotlib::OrvexModule::commandInfo());
        // On a terminal Ctrl-C stops the running statement instead of the program.
        if (console.isTerminal()) {
            interpreter.interruptFlag = ORVEX::script::InterruptSignal::install();
            console.setInterruptFlag(interpreter.interruptFlag);
        }
        if (!runFile.empty()) {
            // --run FILE: the shell line "file FILE", without prompts, then the end; exit
            // code 1 when that line ended in an error (the file could not be opened, or an
            // error stopped the script).
            shell.runLine(runLineFor(runFile, interpreter));
            failed = shell.lastLineFailed();
        } else {
            std::unique_ptr<ORVEX::script::LineReader> reader;
#if ORVEX_LINE_EDITING
            if (console.isTerminal() && ::isatty(STDOUT_FILENO) == 1) {
                reader = std::make_unique<ORVEX::interpreter::EditLineReader>(
                    "OrvexInterpreter", historyFile(), interpreter.interruptFlag);
            }
#endif
            // The Windows console edits the lines it gives itself.
            if (reader == nullptr) {
                reader = std::make_unique<ORVEX::script::ConsoleLineReader>(console, std::cout);
            }
            shell.run(*reader);
        }
    }
    std::cout << std::flush;
    return failed ? 1 : 0;
}
