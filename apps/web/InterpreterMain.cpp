// OrvexInterpreter in a web page: the shell with the robot commands built in, run in a Web
// Worker (web/worker.js) and built with ASYNCIFY, so that its waits for the simulator sleep
// and let the worker take the page's messages (the simulator's bytes, Stop). With --run FILE
// it runs FILE as the shell line 'file FILE' does, as the native program does; without, it
// reads statements from standard input. With --check FILE it checks FILE without running it
// and writes the findings as the native --check does: one "FILE:LINE: message" line each on
// standard output, the hint of a finding after it on standard error; exit code 1 when there was
// any finding. The page shows them at their lines.
//
// Stop works as Ctrl-C does at a terminal: the page raises the interrupt flag
// (script/InterruptSignalWeb.cpp), the running statement ends and the shell prints
// "Interrupted.". So that the flag can be raised while a script computes without ever waiting,
// the interpreter sleeps for a moment every kYieldEveryMs of statements. When the program ends
// the page hears of it through Module.onRunEnded(exitCode).

#include <emscripten/emscripten.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "robotlib/OrvexModule.h"
#include "script/Console.h"
#include "script/InterruptSignal.h"
#include "script/LineReader.h"
#include "script/ScriptCheck.h"
#include "script/ScriptInterpreter.h"
#include "script/Shell.h"
#include "script/api/CommandLibrary.h"

namespace {

// clang-format off
EM_JS(void, orvex_page_run_ended, (int code), {
    if (Module['onRunEnded']) {
        Module['onRunEnded'](code);
    }
});
// clang-format on

// How long statements may run before the worker gets a turn at its messages.
constexpr int kYieldEveryMs = 20;
// How many statements pass between two looks at the clock.
constexpr unsigned kStatementsPerLook = 256;

// Called before every statement: now and then, a sleep of no time that lets the worker's
// messages in.
class Yielder {
  public:
    void operator()() {
        if (++count_ % kStatementsPerLook != 0) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ >= std::chrono::milliseconds(kYieldEveryMs)) {
            emscripten_sleep(0);
            last_ = std::chrono::steady_clock::now();
        }
    }

  private:
    unsigned count_ = 0;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

int usage() {
    std::fprintf(stderr, "usage: OrvexInterpreter [--run FILE | --check FILE]\n");
    return 2;
}

int checkFile(const std::string& path) {
    const ORVEX::script::ScriptChecker checker(ORVEX::robotlib::OrvexModule::commandInfo());
    std::vector<ORVEX::script::CheckFinding> findings;
    checker.checkFile(path, findings);
    for (const ORVEX::script::CheckFinding& finding : findings) {
        std::cout << ORVEX::script::ScriptChecker::format(finding) << "\n" << std::flush;
        if (!finding.hint.empty()) {
            std::cerr << ORVEX::script::ScriptChecker::formatHint(finding) << "\n" << std::flush;
        }
    }
    return findings.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string runFile;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--check" && !args[1].empty()) {
        const int code = checkFile(args[1]);
        orvex_page_run_ended(code);
        return code;
    }
    if (args.size() == 2 && args[0] == "--run" && !args[1].empty()) {
        runFile = args[1];
    } else if (!args.empty()) {
        const int code = usage();
        orvex_page_run_ended(code);
        return code;
    }
    std::vector<std::unique_ptr<ORVEX::script::CommandLibrary>> builtIns;
    builtIns.push_back(std::make_unique<ORVEX::robotlib::OrvexModule>());
    {
        ORVEX::script::ScriptInterpreter interpreter;
        ORVEX::script::LibraryList libraries;
        for (const auto& library : builtIns) {
            libraries.push_back(library.get());
        }
        ORVEX::script::Console& console = ORVEX::script::Console::standardInput();
        ORVEX::script::Shell shell(interpreter, libraries, std::cout);
        shell.setLibraryCommands(&ORVEX::robotlib::OrvexModule::commandInfo());
        interpreter.interruptFlag = ORVEX::script::InterruptSignal::install();
        console.setInterruptFlag(interpreter.interruptFlag);
        interpreter.beforeInterruptCheck = Yielder();
        if (!runFile.empty()) {
            shell.runLine("file \"" + runFile + "\"");
        } else {
            ORVEX::script::ConsoleLineReader reader(console, std::cout);
            shell.run(reader);
        }
    }
    builtIns.clear();  // the robot library closes its connection here
    std::cout << std::flush;
    std::cerr << std::flush;
    orvex_page_run_ended(0);
    return 0;
}
