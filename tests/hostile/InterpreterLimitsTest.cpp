// The OrvexInterpreter program at its limits, fed through a pipe as a user's terminal would
// never be: a script file that runs itself, 100 000 nested parentheses, statements of a
// megabyte, the end of input while "user.input" waits, and divisions by zero. Each must
// give its message (or its value) and leave the shell running: the line after it is still
// carried out, and the program ends normally at the end of its input.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDirectory.h"

namespace {

using ORVEX::support::ProgramRun;
using ORVEX::support::TempDirectory;

constexpr int kRunLimitMs = 120000;  // a hung interpreter fails the test instead of the suite
const std::string kTemp = "(vesk::interpreter)temp";
// The line every case ends with, to show the shell went on.
const std::string kCanary = "print 4711\n";
const std::string kCanaryValue = "Integer " + kTemp + " = 4711";

// Runs the interpreter in `folder` with `input` as its standard input.
ProgramRun runInterpreter(const TempDirectory& folder, const std::string& input) {
    const std::string program = std::string(ORVEX_BINARY_DIR) + "/bin/OrvexInterpreter";
    ProgramRun run =
        ORVEX::support::runProgram({program}, folder.path(), input, kRunLimitMs, "interpreter");
    if (run.hung) {
        ADD_FAILURE() << "the interpreter hung";
    }
    return run;
}

std::string repeated(const std::string& part, size_t times) {
    std::string text;
    text.reserve(part.size() * times);
    for (size_t i = 0; i < times; ++i) {
        text += part;
    }
    return text;
}

class InterpreterLimits : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(folder.path().empty()); }

    // Runs `input` and the canary line; expects a normal end, each of `expected` in order in
    // the output, and then the canary's value.
    void expectOutput(const std::string& input, const std::vector<std::string>& expected) {
        const ProgramRun run = runInterpreter(folder, input + kCanary);
        EXPECT_EQ(run.exitCode, 0) << "the interpreter did not end normally";
        size_t at = 0;
        for (const std::string& part : expected) {
            const size_t found = run.output.find(part, at);
            ASSERT_NE(found, std::string::npos)
                << "missing: " << part.substr(0, 200) << "\nin: " << run.output.substr(0, 2000);
            at = found + part.size();
        }
        EXPECT_NE(run.output.find(kCanaryValue, at), std::string::npos)
            << "the line after it did not run";
    }

    TempDirectory folder;
};

TEST_F(InterpreterLimits, ScriptFilesThatRunThemselves) {
    folder.write("self.txt", "file self.txt\n");
    folder.write("ping.txt", "begin (print 1)\n(file pong.txt)\n");
    folder.write("pong.txt", "file ping.txt");
    expectOutput("file self.txt\nfile ping.txt\n",
                 {"Error: Statements nested too deeply.", "Integer " + kTemp + " = 1",
                  "Error: Statements nested too deeply."});
}

TEST_F(InterpreterLimits, HundredThousandNestedParentheses) {
    constexpr size_t kDepth = 100000;
    const std::string parentheses = std::string(kDepth, '(') + "1" + std::string(kDepth, ')');
    const std::string nestedCalls = repeated("(print ", kDepth) + "1" + std::string(kDepth, ')');
    const std::string unclosed = std::string(kDepth, '(') + "1";
    // The shell puts a blank between neighbouring "(", so the argument of the first line
    // begins with a blank: an empty command word, which no library takes.
    expectOutput(
        "print " + parentheses + "\nprint " + nestedCalls + "\nprint " + unclosed + "\n",
        {"Syntax error ' ( ( (", "Error: Statements nested too deeply.", "Syntax error ' ( ( ("});
}

TEST_F(InterpreterLimits, MegabyteStatements) {
    const std::string text(1 << 20, 'x');
    const std::string blocks = repeated("(nop x) ", 120000) + "(+ 1 2)";
    expectOutput("print_one_line (string " + text + ")\nbegin " + blocks + "\n",
                 {text, "Integer " + kTemp + " = 3"});
}

// An array as large as an Integer can say is refused before anything is made: the program
// neither runs out of memory nor loses the variables declared before it.
TEST_F(InterpreterLimits, HugeArraysAreRefused) {
    expectOutput(
        "global (new integer kept)\nset kept 5\nnew array a integer 2147483647\n"
        "global (new array b orvex::Event 1000001)\nget kept\n",
        {"Error: Array size 2147483647 is above the limit of 1000000 elements.",
         "Error: Array size 1000001 is above the limit of 1000000 elements.", "Integer kept = 5"});
}

TEST_F(InterpreterLimits, EndOfInputWhileUserInputWaits) {
    struct Case {
        const char* input;
        const char* prompt;
        const char* value;
    };
    const Case cases[] = {
        {"user.input string", "Please enter a string: ", "String (vesk::interpreter)temp = \n"},
        {"user.input string\nhalf a line",
         "Please enter a string: ", "String (vesk::interpreter)temp = half a line\n"},
        {"user.input integer",
         "Please enter an integer: ", "Integer (vesk::interpreter)temp = 0\n"},
        {"user.input char", "Please press a key: ", "Integer (vesk::interpreter)temp = 0\n"},
        {"user.input kbhit", "", "Integer (vesk::interpreter)temp = 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const ProgramRun run = runInterpreter(folder, c.input);
        EXPECT_EQ(run.exitCode, 0);
        const size_t prompt = run.output.find(c.prompt);
        ASSERT_NE(prompt, std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.value, prompt), std::string::npos) << run.output;
    }
}

TEST_F(InterpreterLimits, DivisionByZero) {
    expectOutput("/ 1 0\n/ -2147483648 -1\n/ 7 0.0\nprint (/ (+ 1 1) (- 2 2))\n",
                 {"Error: Division by zero.", "Error: Integer overflow in division.",
                  "Double " + kTemp + " = inf", "Error: Division by zero."});
}

}  // namespace
