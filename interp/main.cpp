// OrvexInterpreter: the interactive shell of the command language.

#include <unistd.h>

#include <iostream>
#include <memory>
#include <vector>

#include "interp/CommandLibrary.h"
#include "interp/Console.h"
#if ORVEX_LINE_EDITING
#include "interp/EditLineReader.h"
#endif
#include "interp/LineReader.h"
#include "interp/ScriptInterpreter.h"
#include "interp/Shell.h"
#include "robotlib/OrvexModule.h"

using vesk::interp::CommandLibrary;

int main() {
    // The built-in command libraries. The entry point owns them; they are made before the
    // Interpreter and destroyed after it.
    std::vector<std::unique_ptr<CommandLibrary>> builtIns;
    builtIns.push_back(std::make_unique<ORVEX::robotlib::OrvexModule>());

    {
        vesk::interp::ScriptInterpreter interpreter;
        vesk::interp::LibraryList libraries;
        for (const auto& library : builtIns) {
            // The list only borrows these pointers; `builtIns` stays the owner and must not drop
            // an entry while the shell runs.
            libraries.push_back(library.get());
        }
        vesk::interp::Console& console = vesk::interp::Console::standardInput();
        std::unique_ptr<vesk::interp::LineReader> reader;
#if ORVEX_LINE_EDITING
        // Line editing needs a terminal at both ends. With piped input or redirected output
        // `reader` stays null and the plain console reader is used.
        if (console.isTerminal() && ::isatty(STDOUT_FILENO) == 1) {
            reader = std::make_unique<vesk::interp::EditLineReader>("OrvexInterpreter");
        }
#endif
        if (reader == nullptr) {
            reader = std::make_unique<vesk::interp::ConsoleLineReader>(console, std::cout);
        }
        // Declared last, so it is destroyed before the reader, the list and the interpreter it
        // works with.
        vesk::interp::Shell shell(interpreter, libraries, std::cout);
        shell.run(*reader);
    }
    // Comes after the interpreter's destructor, so text written to std::cout during its teardown
    // is flushed as well.
    std::cout << std::flush;
    return 0;
}
