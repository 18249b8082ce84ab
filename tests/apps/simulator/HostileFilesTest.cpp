// The real OrvexSimulator against the files a user may hand it: outputs that name an input or
// each other are refused before anything is written, an interrupted run leaves an old output
// whole, and a track, exercise or robot file that is a device, a FIFO or a folder is refused
// at once (or, for a robot file, leaves robots without an outline) instead of hanging.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/Controller.h"
#include "tests/support/SimulatorRun.h"
#include "tests/support/TempDirectory.h"

namespace ORVEX::simulator {
namespace {

using support::ChildProcess;
using support::SimulatorRun;
using support::TempDirectory;

constexpr int kEndMs = 30000;
constexpr int kPromptMs = 10000;  // what "at once" may take in a sanitizer build

const char* kTrack = "create = 0, 0\nshape = line, -2, -2, 2, -2\nEOF\n";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names in `folder` that start with ".": temporary files left behind.
std::vector<std::string> hiddenFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name[0] == '.') {
            names.push_back(name);
        }
    }
    return names;
}

class HostileFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        support::writeTrackFiles(directory, kTrack, {support::kRoundRobot});
        directory.write("ex/exercise.txt", "time = 5\nrobots = 1\n");
        directory.write("ex/track.txt", kTrack);
    }

    // Runs the simulator headless with `args` in the test's folder until it ends.
    std::pair<int, std::string> run(const std::vector<std::string>& args, const char* name) {
        std::vector<std::string> argv{SimulatorRun::program(),
                                      "--headless",
                                      "--port",
                                      "0",
                                      "--frames",
                                      "5",
                                      "--speed",
                                      "max"};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess process(argv, directory.path(), name);
        const int code = process.waitExit(kEndMs);
        return {code, process.standardError()};
    }

    TempDirectory directory;
};

TEST_F(HostileFiles, OutputsNamingAnInputOrEachOtherAreRefusedAndNothingIsWritten) {
    const std::string d = directory.path();
    ASSERT_EQ(::symlink("track1.txt", (d + "/Data/Track/alias.txt").c_str()), 0);
    struct Case {
        std::vector<std::string> args;
        std::string error;  // the one line after "OrvexSimulator: "
    };
    const Case cases[] = {
        {{"--state", "Data/Track/track1.txt"},
         "option --state 'Data/Track/track1.txt' is the track file 'Data/Track/track1.txt': it "
         "would be written over"},
        // The same file by another name: compared by identity.
        {{"--track", "Data/Track/track1.txt", "--record", "Data/Track/alias.txt"},
         "option --record 'Data/Track/alias.txt' is the track file 'Data/Track/track1.txt': it "
         "would be written over"},
        {{"--exercise", "ex", "--record", "./ex/exercise.txt"},
         "option --record './ex/exercise.txt' is the exercise file 'ex/exercise.txt': it would "
         "be written over"},
        {{"--exercise", "ex", "--state", d + "/ex/track.txt"},
         "option --state '" + d +
             "/ex/track.txt' is the track file 'ex/track.txt': it would be "
             "written over"},
        {{"--record", "data/Robot/Robot0.txt"},
         "option --record 'data/Robot/Robot0.txt' is a robot file of 'data/Robot': it would be "
         "written over"},
        // A robot file the folder does not hold yet would still be read by a later robot type.
        {{"--state", "data/Robot/Robot7.txt"},
         "option --state 'data/Robot/Robot7.txt' is a robot file of 'data/Robot': it would be "
         "written over"},
        // Neither exists: compared by their normalised paths.
        {{"--state", "out/run.x", "--record", "out/../out/run.x"},
         "options --state 'out/run.x' and --record 'out/../out/run.x' name the same file"},
    };
    for (const Case& c : cases) {
        const auto [code, error] = run(c.args, "clash");
        EXPECT_EQ(code, 2) << c.error;
        EXPECT_EQ(error, "OrvexSimulator: " + c.error + "\n");
    }
    EXPECT_EQ(readFile(d + "/Data/Track/track1.txt"), kTrack);
    EXPECT_EQ(readFile(d + "/ex/exercise.txt"), "time = 5\nrobots = 1\n");
    EXPECT_EQ(readFile(d + "/data/Robot/Robot0.txt"), support::kRoundRobot);
    EXPECT_FALSE(std::filesystem::exists(d + "/data/Robot/Robot7.txt"));
}

TEST_F(HostileFiles, OutputsReplaceTheOldFileWholeAndAKilledRunLeavesItAsItWas) {
    const std::string d = directory.path();
    directory.write("state.json", "old state");
    directory.write("run.rec", "old record");
    const auto [code, error] = run({"--state", "state.json", "--record", "run.rec"}, "whole");
    ASSERT_EQ(code, 0) << error;
    EXPECT_EQ(readFile(d + "/state.json").rfind("{\n  \"frames\": 5,", 0), 0u);
    EXPECT_EQ(readFile(d + "/run.rec").rfind("ORVEXREC", 0), 0u);
    EXPECT_TRUE(hiddenFiles(d).empty());

    directory.write("run.rec", "old record");
    SimulatorRun killed(d, "killed");
    std::string why;
    ASSERT_TRUE(killed.startHeadless(why, {"--record", "run.rec", "--state", "state.json"})) << why;
    ::kill(killed.pid(), SIGKILL);
    killed.waitExit(kEndMs);
    EXPECT_EQ(readFile(d + "/run.rec"), "old record");
}

TEST_F(HostileFiles, SpecialTrackAndExerciseFilesAreRefusedAtOnce) {
    const std::string d = directory.path();
    ASSERT_EQ(::mkfifo((d + "/fifo.txt").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((d + "/ex-zero").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("/dev/zero", (d + "/ex-zero/exercise.txt").c_str()), 0);
    directory.write("ex-fifo/exercise.txt", "time = 5\ntrack = ../fifo.txt\nrobots = 1\n");
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string error;
    };
    const Case cases[] = {
        {{"--track", "/dev/zero"}, 1, "Cannot read track file '/dev/zero': not a regular file\n"},
        {{"--track", "/dev/urandom"},
         1,
         "Cannot read track file '/dev/urandom': not a regular file\n"},
        {{"--track", "fifo.txt"}, 1, "Cannot read track file 'fifo.txt': not a regular file\n"},
        {{"--track", "Data"}, 1, "Cannot read track file 'Data': not a regular file\n"},
        {{"--exercise", "ex-zero"},
         2,
         "ex-zero/exercise.txt:0: cannot read the exercise file: not a regular file\n"},
        {{"--exercise", "ex-fifo"},
         2,
         "ex-fifo/exercise.txt:2: cannot read track file 'ex-fifo/../fifo.txt': not a regular "
         "file\n"},
    };
    for (const Case& c : cases) {
        const auto began = std::chrono::steady_clock::now();
        const auto [code, error] = run(c.args, "special");
        EXPECT_EQ(code, c.code) << c.error;
        EXPECT_EQ(error, c.error);
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(kPromptMs));
    }
}

// A stop signal while a large track loads (some seconds) ends the simulator at once.
TEST_F(HostileFiles, AStopSignalEndsTheSimulatorWhileItLoadsATrack) {
    std::string big = "create = 0, 0\n";
    for (int i = 0; i < 800000; ++i) {
        big +=
            "shape=line," + std::to_string(i % 100) + ",0," + std::to_string(i % 100 + 1) + ",1\n";
    }
    directory.write("big.txt", big);
    SimulatorRun simulator(directory.path(), "loading");
    std::string why;
    ASSERT_TRUE(simulator.startHeadless(why, {"--track", "big.txt"})) << why;  // listening
    ::kill(simulator.pid(), SIGTERM);
    const auto sent = std::chrono::steady_clock::now();
    while (simulator.running() &&
           std::chrono::steady_clock::now() - sent < std::chrono::milliseconds(kEndMs)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(simulator.running());
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(500));
    EXPECT_EQ(simulator.standardOutput().find("Loaded track"), std::string::npos);
}

// A robot file that is a device gives robots of its type no outline; the controller is
// answered at once.
TEST_F(HostileFiles, ARobotFileThatIsADeviceLeavesTheRobotWithoutAnOutline) {
    const std::string d = directory.path();
    std::filesystem::remove(d + "/data/Robot/Robot0.txt");
    ASSERT_EQ(::symlink("/dev/zero", (d + "/data/Robot/Robot0.txt").c_str()), 0);
    SimulatorRun simulator(d);
    std::string why;
    ASSERT_TRUE(simulator.startHeadless(why, {"--speed", "max"})) << why;
    support::Controller controller;
    ASSERT_TRUE(controller.connect(5000, simulator.port()));
    controller.connection.replyWaitMs = 5000;
    EXPECT_GE(controller.createRobot(0), 0);
    EXPECT_NE(simulator.standardError().find("Cannot read robot file"), std::string::npos)
        << simulator.standardError();
}

}  // namespace
}  // namespace ORVEX::simulator
