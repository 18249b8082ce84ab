// Shell lines in, exact text out: the shell's own commands and the built-in commands.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ShellHarness.h"

namespace ORVEX::script::testing {
namespace {

// A macro rather than a constant, because the compiler joins neighbouring string literals:
// "Integer " TMP " = 3" becomes one literal. The marker stands where a variable's name would be
// printed.
#define TMP "(vesk::interpreter)temp"

// Lines of one row share a shell, while the next row starts afresh, so variables and paths never
// carry over. A statement prints its value or NULL and then an empty line; the commands beginning
// with "!" print no NULL.
TEST(Shell, ShellCommandsAndValues) {
    // An empty expected text means the first line quit, so "+ 1 2" never ran. "!exit now" quits
    // too, whereas "exit now" is a syntax error and the shell goes on. "!path extra" lists the two
    // paths in the order they were added and does not add "extra".
    expectOutputs({
        {{"+ 1 2"}, "Integer " TMP " = 3\n\n"},
        {{""}, "String " TMP " = \n\n"},
        {{"   "}, "String " TMP " = \n\n"},
        {{"get 5"}, "Error: getString error - type is NULL or not string\nNULL\n\n"},
        {{"exit now"}, "Syntax error 'exit now'\nNULL\n\n"},
        {{"exit", "+ 1 2"}, ""},
        {{"!exit", "+ 1 2"}, ""},
        {{"!exit now", "+ 1 2"}, ""},
        {{"!store"}, "State List:\n\n\n"},
        {{"!nonsense", "!"}, "\n\n\n\n"},
        {{"global (new integer x)", "!store"}, "NULL\n\nState List:\n<1, x>\n\n\n"},
        {{"global (new integer x)", "!clear", "!store"}, "NULL\n\n\n\nState List:\n\n\n"},
        {{"path scripts", "path other", "!path extra"}, "NULL\n\nNULL\n\nscripts\nother\n\n\n"},
        // A value read from a variable shows the variable's name.
        {{"global (new integer x)", "set x 5", "get x"}, "NULL\n\nNULL\n\nInteger x = 5\n\n"},
        // Declarations at the shell end with their line unless made inside "global".
        {{"new integer x", "get x"}, "NULL\n\nNULL\n\n"},
    });
}

// "print" writes its argument with a line break and then yields NULL itself, hence two lines;
// "print_one_line" leaves out the label and the break, hence "abcNULL".
TEST(Shell, OutputAndConversions) {
    // A lone word is a literal, so "print_new_line" prints its own name. It runs as a command once
    // something follows it, be it an argument or just the blank before ")". "integer (+ 1 2)"
    // gives 0 and not 3, because the text in parentheses is converted, not evaluated.
    expectOutputs({
        {{"print (+ 1 2)"}, "Integer " TMP " = 3\nNULL\n\n"},
        {{"print (get nosuch)"}, "NULL\nNULL\n\n"},
        {{"print_one_line (string abc)"}, "abcNULL\n\n"},
        {{"print_one_line (get nosuch)"}, "NULLNULL\n\n"},
        {{"print 2.5"}, "Double " TMP " = 2.5\nNULL\n\n"},
        {{"print (/ 1.0 3)"}, "Double " TMP " = 0.333333\nNULL\n\n"},
        {{"print_new_line"}, "String " TMP " = print_new_line\n\n"},
        {{"begin (print_new_line )"}, "\nNULL\n\n"},
        {{"print_new_line x"}, "\nNULL\n\n"},
        {{"integer 12abc"}, "Integer " TMP " = 12\n\n"},
        {{"integer (+ 1 2)"}, "Integer " TMP " = 0\n\n"},
        {{"double 1.5e3"}, "Double " TMP " = 1500\n\n"},
        {{"string (a b)"}, "String " TMP " = a b\n\n"},
        {{"string \"a, b\""}, "String " TMP " = a, b\n\n"},
        {{"(print 1)"}, "String " TMP " = print 1\n\n"},
    });
}

// One Double operand makes the result Double. Integer results wrap at 32 bits: 65536 * 65536 is
// 2^32, which leaves 0. Division drops the fraction towards zero, so -7 / 2 is -3. "and" and "or"
// work on bits: 3 is 011 and 6 is 110, which share only 010, so the result is 2. Strings can be
// equal but have no order, so "comp.lt abc abd" is 0.
TEST(Shell, ArithmeticComparisonAndLogic) {
    expectOutputs({
        {{"+ (string a) 1"}, "NULL\n\n"},
        {{"/ 7 2"}, "Integer " TMP " = 3\n\n"},
        {{"/ -7 2"}, "Integer " TMP " = -3\n\n"},
        {{"/ 7.0 2"}, "Double " TMP " = 3.5\n\n"},
        {{"* 65536 65536"}, "Integer " TMP " = 0\n\n"},
        {{"+ 2147483647 1"}, "Integer " TMP " = -2147483648\n\n"},
        {{"- 1.5 1"}, "Double " TMP " = 0.5\n\n"},
        {{"comp.eq 2 2.0"}, "Integer " TMP " = 1\n\n"},
        {{"== abc abc"}, "Integer " TMP " = 1\n\n"},
        {{"comp.lt abc abd"}, "Integer " TMP " = 0\n\n"},
        {{"< 1 2"}, "Integer " TMP " = 1\n\n"},
        {{"comp.gt 2.5 2"}, "Integer " TMP " = 1\n\n"},
        {{"> 1.5 2.5"}, "Integer " TMP " = 0\n\n"},
        {{"comp.lt 1.5 2.5"}, "Integer " TMP " = 1\n\n"},
        {{"and 1 1 0"}, "Integer " TMP " = 0\n\n"},
        {{"and 3 6"}, "Integer " TMP " = 2\n\n"},
        {{"or 0 4"}, "Integer " TMP " = 4\n\n"},
        {{"or 1 2"}, "Integer " TMP " = 3\n\n"},
        {{"and 5"}, "Integer " TMP " = 5\n\n"},
        {{"begin (and 1 1 )"}, "Integer " TMP " = 1\n\n"},
        {{"and 1 abc 1"}, "Syntax error 'and 1 abc 1'; 'and' argument not integer.\nNULL\n\n"},
        {{"or 1 2.0"}, "Syntax error 'or 1 2.0'; 'and' argument not integer.\nNULL\n\n"},
        {{"not 0"}, "Integer " TMP " = 1\n\n"},
        {{"not 7"}, "Integer " TMP " = 0\n\n"},
        {{"not 1.0"}, "Syntax error 'not 1.0'; 'and' argument not integer.\nNULL\n\n"},
    });
}

// Integer division faults end the statement with a message instead of the process.
TEST(Shell, IntegerDivisionFaultsAreErrors) {
    // -2147483648 / -1 would be 2147483648, one more than a 32-bit integer holds. A Double
    // division by zero is no fault and gives inf. In the last row the fault leaves "begin" after x
    // became 3, so "set x 4" is skipped, yet the next line still runs.
    expectOutputs({
        {{"/ 1 0"}, "Error: Division by zero.\nNULL\n\n"},
        {{"/ -2147483648 -1"}, "Error: Integer overflow in division.\nNULL\n\n"},
        {{"/ 1.0 0"}, "Double " TMP " = inf\n\n"},
        {{"global (new integer x)", "begin (set x 3) (/ 1 0) (set x 4)", "get x"},
         "NULL\n\nError: Division by zero.\nNULL\n\nInteger x = 3\n\n"},
    });
}

// The literal 5 is an Integer, so commands that need a string end with the accessor's message. A
// file that cannot be opened is reported by name, without the quotes that held its blank together.
TEST(Shell, InputKindsAndFiles) {
    expectOutputs({
        {{"user.input bogus"}, "NULL\n\n"},
        {{"user.input 5"}, "Error: getString error - type is NULL or not string\nNULL\n\n"},
        {{"path 5"}, "Error: getString error - type is NULL or not string\nNULL\n\n"},
        {{"load_module 5"}, "Error: getString error - type is NULL or not string\nNULL\n\n"},
        {{"file missing.txt"}, "Cannot open file 'missing.txt'\nNULL\n\n"},
        {{"file \"no such.txt\""}, "Cannot open file 'no such.txt'\nNULL\n\n"},
    });
}

// The loop reads lines itself: the prompt before each, and the end of input quits.
TEST(Shell, LoopReadsLinesUntilExitOrEndOfInput) {
    // The input is text for the pipe, not a list of lines, so a case can choose its own line ends
    // or leave out the last one.
    struct LoopCase {
        std::string input;
        std::string output;
    };
    // The closing prompt in each output is the one answered by an exit line or by the end of
    // input. A last line without a line break is still run, and the "\r" of a "\r\n" ending is not
    // part of the line, so "exit" still quits there.
    const LoopCase cases[] = {
        {"print 1\nexit\nprint 2\n", "ORVEX > Integer " TMP " = 1\nNULL\n\nORVEX > "},
        {"!exit now\nprint 2\n", "ORVEX > "},
        {"+ 1 2", "ORVEX > Integer " TMP " = 3\n\nORVEX > "},
        {"", "ORVEX > "},
        {"+ 1 2\r\nexit\r\nprint 2\n", "ORVEX > Integer " TMP " = 3\n\nORVEX > "},
        {"exit now\n", "ORVEX > Syntax error 'exit now'\nNULL\n\nORVEX > "},
    };
    for (const LoopCase& c : cases) {
        // The loop uses up the pipe, so each case needs a harness built on its own input.
        ShellHarness shell(c.input);
        EXPECT_EQ(shell.runLoop(), c.output) << c.input;
    }
}

// A line longer than any buffer is one statement, never split into further lines.
TEST(Shell, LongLinesAreReadWhole) {
    // The harness fills the pipe before anything reads from it, so the word must stay below the
    // pipe's capacity; a much longer one would block the test in pipeHolding.
    const std::string word(5000, 'w');
    ShellHarness shell("string " + word + "\nexit\n");
    EXPECT_EQ(shell.runLoop(), "ORVEX > String " TMP " = " + word + "\n\nORVEX > ");
}

// Whether a line ended in an error (what `OrvexInterpreter --run` turns into its exit code):
// an error leaving the line, or a failure of the line's own statement or, through "file",
// of a script file's one statement; not a failing statement inside that lets the rest go on.
TEST(Shell, LastLineFailedOnlyWhenTheLineItselfFailed) {
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / "orvex-shell-line-failed";
    // Succeeds as well when the directory is left over from an aborted run; the files in it are
    // then overwritten.
    std::filesystem::create_directories(directory);
    // Each file is one statement spread over lines. The pairs differ in where the failure sits:
    // "bgin" spoils the whole statement, while "prnt" inside "begin" is passed over and the rest
    // goes on. A division fault is an error that leaves "begin", so "print 2" is not reached.
    const std::pair<const char*, const char*> files[] = {
        {"fine.txt", "begin\n  (print 1)\n"},
        {"divides.txt", "begin\n  (print 1)\n  (/ 1 0)\n  (print 2)\n"},
        {"typo_inside.txt", "begin\n  (prnt 1)\n  (print 2)\n"},
        {"typo_whole.txt", "bgin\n  (print 1)\n"},
        {"opens_missing.txt", "file nosuch.txt\n"},
        {"opens_missing_inside.txt", "begin\n  (file nosuch.txt)\n  (print 2)\n"},
        {"runs_divides.txt", "begin\n  (file divides.txt)\n"},
        {"empty.txt", ""},
    };
    for (const auto& [name, text] : files) {
        // The unnamed stream closes at the end of this statement, so the text is on disk before a
        // shell opens the file.
        std::ofstream(directory / name) << text;
    }
    struct Case {
        std::vector<std::string> lines;  // the last one is judged
        bool failed;
    };
    // The flag belongs to the last line alone: "+ 1 2" after a failed "get 5" counts as success.
    // The division fault in runs_divides.txt passes through two files and two "begin" blocks, but
    // a missing file inside "begin" does not.
    const Case cases[] = {
        {{"+ 1 2"}, false},
        {{""}, false},
        {{"get 5"}, true},
        {{"prnt 1"}, true},
        {{"begin (prnt 1) (print 2)"}, false},
        {{"while (string x) nop"}, true},
        {{"!store"}, false},
        {{"!nonsense"}, false},
        {{"exit"}, false},
        {{"get 5", "+ 1 2"}, false},
        {{"file nosuch.txt"}, true},
        {{"file fine.txt"}, false},
        {{"file empty.txt"}, false},
        {{"file divides.txt"}, true},
        {{"file typo_inside.txt"}, false},
        {{"file typo_whole.txt"}, true},
        {{"file opens_missing.txt"}, true},
        {{"file opens_missing_inside.txt"}, false},
        {{"file runs_divides.txt"}, true},
        {{"begin (file nosuch.txt)"}, false},
    };
    for (const Case& c : cases) {
        ShellHarness shell;
        std::ostringstream errors;
        shell.interpreter().setErrorOutput(errors);
        // Lets the lines name the files without their directory; nosuch.txt is not among the files
        // written there.
        shell.interpreter().searchPaths.push_back(directory.string());
        shell.run(c.lines);
        EXPECT_EQ(shell.shell().lastLineFailed(), c.failed) << c.lines.back();
    }
    // Reached even after a mismatch, because EXPECT_EQ does not leave the test as an ASSERT would.
    std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace ORVEX::script::testing
