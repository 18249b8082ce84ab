// OrvexInterpreter: the interactive shell of the command language.

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "script/api/CommandLibrary.h"
#include "script/Console.h"
#if ORVEX_LINE_EDITING
#include "apps/interpreter/EditLineReader.h"
#endif
#include "script/InterruptSignal.h"
#include "script/LineReader.h"
#include "script/ScriptCheck.h"
#include "script/ScriptInterpreter.h"
#include "script/Shell.h"
#include "robotlib/OrvexModule.h"
#include "util/Version.h"

using vesk::interp::CommandLibrary;

namespace {

// OrvexInterpreter --check FILE...: the checker's findings, one "FILE:LINE: message" line
// each; exit code 1 when there was any.
int checkFiles(int count, char** paths) {
    const vesk::interp::ScriptChecker checker(ORVEX::robotlib::OrvexModule::commandInfo());
    std::vector<vesk::interp::CheckFinding> findings;
    for (int i = 0; i < count; ++i) {
        checker.checkFile(paths[i], findings);
    }
    for (const vesk::interp::CheckFinding& finding : findings) {
        std::cout << vesk::interp::ScriptChecker::format(finding) << "\n";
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

}  // namespace

int main(int argc, char** argv) {
    const std::string option = argc >= 2 ? argv[1] : "";
    if (argc == 2 && option == "--version") {
        std::cout << "OrvexInterpreter " << ORVEX::kVersion << "\n";
        return 0;
    }
    if (option == "--check") {
        if (argc == 2) {
            std::cerr << "usage: OrvexInterpreter --check FILE...\n";
            return 2;
        }
        return checkFiles(argc - 2, argv + 2);
    }
    const char* runFile = nullptr;
    if (option == "--run") {
        if (argc != 3) {
            std::cerr << "usage: OrvexInterpreter --run FILE\n";
            return 2;
        }
        runFile = argv[2];
    }
    // The built-in command libraries. The entry point owns them; they are made before the
    // Interpreter and destroyed after it.
    std::vector<std::unique_ptr<CommandLibrary>> builtIns;
    builtIns.push_back(std::make_unique<ORVEX::robotlib::OrvexModule>());

    bool failed = false;
    {
        vesk::interp::ScriptInterpreter interpreter;
        vesk::interp::LibraryList libraries;
        for (const auto& library : builtIns) {
            libraries.push_back(library.get());
        }
        vesk::interp::Console& console = vesk::interp::Console::standardInput();
        vesk::interp::Shell shell(interpreter, libraries, std::cout);
        shell.setLibraryCommands(&ORVEX::robotlib::OrvexModule::commandInfo());
        // On a terminal Ctrl-C stops the running statement instead of the program.
        if (console.isTerminal()) {
            interpreter.interruptFlag = vesk::interp::InterruptSignal::install();
            console.setInterruptFlag(interpreter.interruptFlag);
        }
        if (runFile != nullptr) {
            // --run FILE: the shell line "file FILE", without prompts, then the end; exit
            // code 1 when that line ended in an error (the file could not be opened, or an
            // error stopped the script).
            shell.runLine(std::string("file \"") + runFile + "\"");
            failed = shell.lastLineFailed();
        } else {
            std::unique_ptr<vesk::interp::LineReader> reader;
#if ORVEX_LINE_EDITING
            if (console.isTerminal() && ::isatty(STDOUT_FILENO) == 1) {
                reader = std::make_unique<vesk::interp::EditLineReader>(
                    "OrvexInterpreter", historyFile(), interpreter.interruptFlag);
            }
#endif
            // The Windows console edits the lines it gives itself.
            if (reader == nullptr) {
                reader = std::make_unique<vesk::interp::ConsoleLineReader>(console, std::cout);
            }
            shell.run(*reader);
        }
    }
    std::cout << std::flush;
    return failed ? 1 : 0;
}
