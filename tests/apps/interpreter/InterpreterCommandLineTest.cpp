// The real interpreter's command line: the answers every program gives alike, --run and
// --check, the shell without arguments, and its man page's options against its option table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/CommandLine.h"
#include "tests/support/TempDirectory.h"

namespace ORVEX::interpreter {
namespace {

using support::CommandLineCase;

const std::string kInterpreter = std::string(ORVEX_BINARY_DIR) + "/bin/OrvexInterpreter";

TEST(InterpreterCommandLine, AnswersEachCommandLineWithItsExitCodeAndOutput) {
    std::vector<CommandLineCase> cases = support::commonCommandLineCases(
        "OrvexInterpreter", "usage: OrvexInterpreter\n       OrvexInterpreter --run FILE\n...");
    const std::vector<CommandLineCase> own = {
        // Without arguments, the shell: its prompt, then the end of its (empty) input.
        {{}, 0, "ORVEX > ...", ""},
        {{"--run"}, 2, "", "option --run needs a value"},
        {{"--run", ""}, 2, "", "option --run needs a file name"},
        {{"--run", "good.txt", "more.txt"}, 2, "", "unexpected argument 'more.txt' (try --help)"},
        {{"--run", "good.txt", "--check", "good.txt"},
         2,
         "",
         "option --check does not go with --run"},
        {{"--check"}, 2, "", "option --check needs a value"},
        // --check takes every argument after it as a file, even one that looks like an option.
        {{"--check", "good.txt", "--help"}, 0, "", ""},
        // (A word close to no command: the hint of a close one goes to standard error.)
        {{"--check", "good.txt", "bad.txt"}, 1, "bad.txt:1: unknown command 'frobnicate'\n", ""},
    };
    cases.insert(cases.end(), own.begin(), own.end());
    support::TempDirectory work;
    work.write("good.txt", "print 1\n");
    work.write("bad.txt", "frobnicate 1\n");
    work.write("--help", "print 2\n");
    for (const CommandLineCase& c : cases) {
        EXPECT_EQ(support::checkCommandLine(kInterpreter, "OrvexInterpreter", c, work.path()), "")
            << testing::PrintToString(c.args);
    }
}

// --run takes the file name as it is, whatever its characters; the error of a missing one
// and the line of a failing statement name it as given.
TEST(InterpreterCommandLine, RunTakesAnyFileName) {
    support::TempDirectory work;
    const std::string names[] = {"square (1).txt", "say \"hi\".txt", "$(id).txt", "-lead.txt",
                                 "a 'b'.txt",      "ünï.txt",        "x)(y.txt"};
    const std::string said = "Integer (vesk::interpreter)temp = 3\nNULL\n\n";
    for (const std::string& name : names) {
        work.write(name, "print (+ 1 2)\n");
        EXPECT_EQ(support::checkCommandLine(kInterpreter, "OrvexInterpreter",
                                            {{"--run", name}, 0, said, ""}, work.path()),
                  "")
            << name;
    }
    // A UTF-8 byte-order mark before the first statement is no part of it, for --check too.
    work.write("bom.txt", "\xEF\xBB\xBFprint (+ 1 2)\n");
    EXPECT_EQ(support::checkCommandLine(kInterpreter, "OrvexInterpreter",
                                        {{"--run", "bom.txt"}, 0, said, ""}, work.path()),
              "");
    EXPECT_EQ(support::checkCommandLine(kInterpreter, "OrvexInterpreter",
                                        {{"--check", "bom.txt"}, 0, "", ""}, work.path()),
              "");
    EXPECT_EQ(support::checkCommandLine(
                  kInterpreter, "OrvexInterpreter",
                  {{"--run", "no (such).txt"}, 1, "Cannot open file 'no (such).txt'\nNULL\n\n", ""},
                  work.path()),
              "");
}

TEST(InterpreterCommandLine, ManPageListsTheOptionsOfTheTable) {
    support::TempDirectory work;
    const support::ProgramRun run =
        support::runProgram({kInterpreter, "--man-options"}, work.path(), "", 20000, "man");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(
        support::manPageOptions(std::string(ORVEX_SOURCE_DIR) + "/docs/man/OrvexInterpreter.1"),
        run.output)
        << "cmake --build --preset default --target man_pages writes the section";
}

}  // namespace
}  // namespace ORVEX::interpreter
