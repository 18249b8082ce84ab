// A shell of the command language without any built-in command library: every robot
// command a script runs here goes through a module it loads with "load_module". Reads plain
// lines from standard input and writes the shell's text to standard output.

#include <iostream>

#include "script/Console.h"
#include "script/LineReader.h"
#include "script/ScriptInterpreter.h"
#include "script/Shell.h"

int main() {
    {
        ORVEX::script::ScriptInterpreter interpreter;
        const ORVEX::script::LibraryList noLibraries;
        ORVEX::script::ConsoleLineReader reader(ORVEX::script::Console::standardInput(), std::cout);
        ORVEX::script::Shell shell(interpreter, noLibraries, std::cout);
        shell.run(reader);
    }
    std::cout << std::flush;
    return 0;
}
