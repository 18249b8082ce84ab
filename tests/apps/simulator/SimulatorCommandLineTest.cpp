// The real simulator's command line: the answers every program gives alike, its own option
// errors, and its man page's options against its option table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/SimulatorOptions.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CommandLine.h"
#include "tests/support/SimulatorRun.h"
#include "tests/support/TempDirectory.h"

namespace ORVEX::simulator {
namespace {

using support::CommandLineCase;

TEST(SimulatorCommandLine, AnswersEachCommandLineWithItsExitCodeAndOutput) {
    // The shared cases and the simulator's own go into one list, so both get the same check.
    std::vector<CommandLineCase> cases =
        support::commonCommandLineCases("OrvexSimulator", service::simulatorUsage());
    // A case holds the arguments, the exit code, the expected output and the expected error text.
    // Bad command lines end with 2 and print nothing on standard output; 2e9, for instance, is
    // refused because it exceeds the limit of 1000000000.
    const std::vector<CommandLineCase> own = {
        {{"--labels", "--version"}, 2, "", "option --version goes alone, not with '--labels'"},
        {{"--headless", "--port"}, 2, "", "option --port needs a value"},
        {{"--port", "x"}, 2, "", "option --port needs a port number from 0 to 65535, not 'x'"},
        {{"--track", ""}, 2, "", "option --track needs a file name"},
        {{"--seconds", "2e9"},
         2,
         "",
         "option --seconds needs simulated seconds above 0 (at most 1000000000), not '2e9'"},
        {{"--headless", "track.txt"}, 2, "", "unexpected argument 'track.txt' (try --help)"},
        {{"--headless", "--replay", "run.rec"},
         2,
         "",
         "option --replay plays a record in the window; it does not go with --headless"},
        // --help ends the parse before a later fault.
        {{"--port", "1", "--help", "--bogus"}, 0, service::simulatorUsage(), ""},
        {{"--headless", "--port", "0", "--frames", "1"}, 0, "Listening on port ...", ""},
    };
    cases.insert(cases.end(), own.begin(), own.end());
    support::TempDirectory work;
    // The case with --frames 1 really starts a run, which needs a track to load; one holding just
    // the end marker is enough.
    work.write("Data/Track/track1.txt", "EOF\n");
    for (const CommandLineCase& c : cases) {
        // The helper returns its complaint as text, empty on a match, so a failure shows what
        // differed. EXPECT_EQ lets the remaining cases run after one fails.
        EXPECT_EQ(support::checkCommandLine(support::SimulatorRun::program(), "OrvexSimulator", c,
                                            work.path()),
                  "")
            << testing::PrintToString(c.args);
    }
}

TEST(SimulatorCommandLine, ManPageListsTheOptionsOfTheTable) {
    support::TempDirectory work;
    // The option section comes from the built program itself, so the page is compared with the
    // table that was compiled in.
    const support::ProgramRun run = support::runProgram(
        {support::SimulatorRun::program(), "--man-options"}, work.path(), "", 20000, "man");
    EXPECT_EQ(run.exitCode, 0);
    // The texts must be equal as a whole, so an option that is added, removed or reworded fails
    // here until the page is written again.
    EXPECT_EQ(support::manPageOptions(std::string(ORVEX_SOURCE_DIR) + "/docs/man/OrvexSimulator.1"),
              run.output)
        << "cmake --build --preset default --target man_pages writes the section";
}

}  // namespace
}  // namespace ORVEX::simulator
