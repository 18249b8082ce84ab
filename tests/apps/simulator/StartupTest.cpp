// The simulator's start-up from the command line: --version, --labels, and where it finds its
// track when the working directory has none. Headless on a free port, so no display or fixed
// port is needed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/SimulatorOptions.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SimulatorRun.h"
#include "tests/support/TempDirectory.h"
#include "util/Version.h"

namespace ORVEX::simulator {
namespace {

using support::ProgramRun;
using support::runProgram;
using support::SimulatorRun;
using support::TempDirectory;

service::ParseOutcome parse(std::vector<const char*> args, service::SimulatorOptions& options) {
    args.insert(args.begin(), "OrvexSimulator");
    std::string error;
    return service::parseSimulatorOptions(static_cast<int>(args.size()), args.data(), options,
                                          error);
}

TEST(SimulatorOptions, VersionLabelsAndAGivenTrack) {
    service::SimulatorOptions plain;
    EXPECT_EQ(parse({}, plain), service::ParseOutcome::Run);
    EXPECT_FALSE(plain.labels);
    EXPECT_FALSE(plain.trackGiven);

    service::SimulatorOptions version;
    EXPECT_EQ(parse({"--version"}, version), service::ParseOutcome::Version);
    EXPECT_EQ(parse({"--labels", "--version"}, version), service::ParseOutcome::Error);

    service::SimulatorOptions given;
    EXPECT_EQ(parse({"--labels", "--track", "Data/Track/track1.txt"}, given),
              service::ParseOutcome::Run);
    EXPECT_TRUE(given.labels);
    EXPECT_TRUE(given.trackGiven);  // even when it names the default file
}

TEST(SimulatorStartup, VersionIsTheProjectVersion) {
    TempDirectory work;
    const ProgramRun run =
        runProgram({SimulatorRun::program(), "--version"}, work.path(), "", 10000, "version");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, std::string("OrvexSimulator ") + kVersion + "\n");
}

TEST(SimulatorStartup, TrackOfTheWorkingDirectoryComesFirstAndIsNamed) {
    TempDirectory work;
    work.write("Data/Track/track1.txt", "EOF\n");
    const ProgramRun run =
        runProgram({SimulatorRun::program(), "--headless", "--port", "0", "--frames", "1"},
                   work.path(), "", 20000, "local");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("\nLoaded track Data/Track/track1.txt\n"), std::string::npos)
        << run.output;
}

TEST(SimulatorStartup, WithoutATrackInTheWorkingDirectoryTheShippedOneIsUsedAndNamed) {
    // The build tree has the installed layout: build/bin beside build/share/orvex.
    TempDirectory work;
    const ProgramRun run = runProgram(
        {SimulatorRun::program(), "--headless", "--port", "0", "--frames", "1", "--labels"},
        work.path(), "", 20000, "shipped");
    EXPECT_EQ(run.exitCode, 0);
    const std::string shipped =
        std::string(ORVEX_BINARY_DIR) + "/share/orvex/Data/Track/track1.txt";
    EXPECT_NE(run.output.find("\nLoaded track " + shipped + "\n"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace ORVEX::simulator
