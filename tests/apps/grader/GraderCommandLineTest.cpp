// The real grader's command line: the answers every program gives alike, its own option
// errors, and its man page's options against its option table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/grader/GraderOptions.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CommandLine.h"
#include "tests/support/TempDirectory.h"

namespace ORVEX::grader {
namespace {

using support::CommandLineCase;

// The tests start this program as a separate process, so it has to be built in the binary
// directory before they run.
const std::string kGrader = std::string(ORVEX_BINARY_DIR) + "/bin/OrvexGrader";

TEST(GraderCommandLine, AnswersEachCommandLineWithItsExitCodeAndOutput) {
    std::vector<CommandLineCase> cases =
        support::commonCommandLineCases("OrvexGrader", graderUsage());
    // Each row holds the arguments, the exit code, the expected output and the expected error
    // text. Usage errors exit with 2 and print no normal output, while -h exits with 0 even after
    // a script name.
    const std::vector<CommandLineCase> own = {
        {{"--version", "s.txt"}, 2, "", "option --version goes alone, not with 's.txt'"},
        {{}, 2, "", "no script to grade (try --help)"},
        {{"s.txt", "--jobs"}, 2, "", "option --jobs needs a value"},
        {{"--jobs", "x", "s.txt"}, 2, "", "option --jobs needs a number from 1 to 1024, not 'x'"},
        {{"--out", "", "s.txt"}, 2, "", "option --out needs a value"},
        // The wall-clock limit under the launcher's name; the error names what was typed.
        {{"--for", "0", "s.txt"}, 2, "", "option --for needs seconds above 0, not '0'"},
        {{"--wall-limit", "-1", "s.txt"},
         2,
         "",
         "option --wall-limit needs seconds above 0, not '-1'"},
        {{"-x", "s.txt"}, 2, "", "unknown option '-x' (try --help)"},
        {{"s.txt", "-h"}, 0, graderUsage(), ""},
    };
    cases.insert(cases.end(), own.begin(), own.end());
    support::TempDirectory work;
    for (const CommandLineCase& c : cases) {
        // An empty string means the run matched its row. EXPECT lets the remaining rows run after
        // a mismatch, and the printed arguments tell which row failed.
        EXPECT_EQ(support::checkCommandLine(kGrader, "OrvexGrader", c, work.path()), "")
            << testing::PrintToString(c.args);
    }
}

TEST(GraderCommandLine, ForIsTheWallLimit) {
    GraderOptions options;
    std::string error;
    const char* args[] = {"g", "--for", "7.5", "s.txt"};
    // The count of 4 includes the program name in args[0]. ASSERT stops here on a failed parse,
    // since wallLimit would then say nothing about --for.
    ASSERT_EQ(parseGraderOptions(4, args, options, error), GraderParse::Run) << error;
    EXPECT_EQ(options.wallLimit, 7.5);
}

TEST(GraderCommandLine, ManPageListsTheOptionsOfTheTable) {
    support::TempDirectory work;
    const support::ProgramRun run =
        support::runProgram({kGrader, "--man-options"}, work.path(), "", 20000, "man");
    EXPECT_EQ(run.exitCode, 0);
    // The page in the source tree must equal what the program prints from its table, so changing
    // an option without regenerating the page fails here.
    EXPECT_EQ(support::manPageOptions(std::string(ORVEX_SOURCE_DIR) + "/docs/man/OrvexGrader.1"),
              run.output)
        << "cmake --build --preset default --target man_pages writes the section";
}

}  // namespace
}  // namespace ORVEX::grader
