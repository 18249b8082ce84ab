// The real OrvexSimulator without a window: started with no display at all, on free ports
// side by side, ending by itself, writing its final state, running scripts in lockstep to the
// same end at any speed, and failing at start-up with a clear line and exit code.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/Controller.h"
#include "tests/support/SimulatorRun.h"
#include "tests/support/SlotSequence.h"
#include "tests/support/TempDirectory.h"

namespace ORVEX::simulator {
namespace {

using support::ChildProcess;
using support::Controller;
using support::SimulatorRun;
using support::TempDirectory;

// The longest wait, in milliseconds, for a program to end. It is a limit for hangs, not an
// expected duration.
constexpr int kEndMs = 60000;

const std::string kInterpreter = std::string(ORVEX_BINARY_DIR) + "/bin/OrvexInterpreter";

// Two start points, (-1, 0) and (1, 0), lie inside a closed square of side 4 whose lines each
// begin where the one before ended. The single entity matters too: one test expects the final
// state to list it.
const char* kTrack =
    "create = -1, 0\n"
    "create = 1, 0\n"
    "shape = line, -2, -2, 2, -2\n"
    "shape = line, 2, -2, 2, 2\n"
    "shape = line, 2, 2, -2, 2\n"
    "shape = line, -2, 2, -2, -2\n"
    "entity = cluster, 0.5, 0.5, 0.3, 4, 0, 0, 500, 900, 1, 3\n"
    "EOF\n";

// A request-driven script: two robots drive and turn for a few hundred requests, one signals.
const char* kScript =
    "begin\n"
    "    (orvex::connect 0)\n"
    "    (orvex::add_robot bob 0)\n"
    "    (orvex::add_robot ann 1)\n"
    "    (orvex::add_sensor bob IR front 1.0 0.0)\n"
    "    (orvex::move_command bob 1 0)\n"
    "    (orvex::move_command ann 3 0)\n"
    "    (new integer i)\n"
    "    (while (comp.lt (get i) 150)\n"
    "        (orvex::poll_sensors bob)\n"
    "        (if (orvex::get_sensor bob front) (orvex::move_command bob 4 0) (nop))\n"
    "        (set i (+ (get i) 1)))\n"
    "    (orvex::create_event ann 100.0 5 7 1.0 0.0 0.0)\n"
    "    (orvex::move_command bob 2 0)\n"
    "    (set i 0)\n"
    "    (while (comp.lt (get i) 100)\n"
    "        (orvex::poll_sensors ann)\n"
    "        (set i (+ (get i) 1)))\n"
    "    (orvex::disconnect 0)\n";

// A file that cannot be opened gives an empty string and no error, so callers must check the
// content and not just compare two results.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test gets a fresh fixture, and with it a directory of its own holding the track, two robot
// files and the script. Programs are started in that directory, so relative names such as
// drive.txt resolve there.
class Headless : public ::testing::Test {
  protected:
    void SetUp() override {
        support::writeTrackFiles(directory, kTrack, {support::kRoundRobot, support::kRoundRobot});
        directory.write("drive.txt", kScript);
    }

    // Runs kScript against a fresh seeded lockstep simulator at `speed` and returns the final
    // state it wrote.
    std::string lockstepRun(const std::string& speed, const std::string& stateName) {
        SimulatorRun simulator(directory.path(), "simulator-" + stateName);
        std::string why;
        // Each run needs a state name of its own, or it would overwrite the file of an earlier run
        // in the same directory.
        const std::string state = directory.path() + "/" + stateName;
        // The fixed seed makes runs comparable, and --end-on-disconnect lets the simulator end by
        // itself once the script disconnects, which the wait below depends on. The check is an
        // EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(simulator.startHeadless(why, {"--lockstep", "--speed", speed, "--seed", "9",
                                                  "--end-on-disconnect", "--state", state}))
            << why;
        // The port is known only after the start, so it is handed to the interpreter through its
        // environment. The interpreter runs as a shell here: its input loads the script file and
        // then leaves.
        const support::ProgramRun script = support::runProgram(
            {"env", "ORVEX_PORT=" + std::to_string(simulator.port()), kInterpreter},
            directory.path(), "file drive.txt\nexit\n", kEndMs, "shell-" + stateName);
        EXPECT_EQ(script.exitCode, 0);
        EXPECT_EQ(script.output.find("Error"), std::string::npos) << script.output;
        // The state is read only after the simulator has ended, so that the file is complete.
        EXPECT_EQ(simulator.waitExit(kEndMs), 0) << simulator.standardError();
        return readFile(state);
    }

    TempDirectory directory;
};

TEST_F(Headless, StartsWithoutADisplayAndRunsBesideAnother) {
    // Port 0 lets the system choose a free port, and `env -u` removes DISPLAY from the child's
    // environment. Both programs are started before either is waited for.
    ChildProcess first({"env", "-u", "DISPLAY", SimulatorRun::program(), "--headless", "--port",
                        "0", "--frames", "25", "--speed", "max"},
                       directory.path(), "first");
    ChildProcess second({"env", "-u", "DISPLAY", SimulatorRun::program(), "--headless", "--port",
                         "0", "--frames", "25", "--speed", "max"},
                        directory.path(), "second");
    EXPECT_EQ(first.waitExit(kEndMs), 0) << first.standardError();
    EXPECT_EQ(second.waitExit(kEndMs), 0) << second.standardError();
    // The port line must come first; anything may follow. In this regex syntax a dot does not
    // match a newline, hence the alternative (.|\n).
    const std::regex announce("Listening on port ([0-9]+)\n(.|\n)*");
    std::smatch a, b;
    // The match results point into these strings, so the outputs are kept in named variables that
    // outlive them.
    const std::string outA = first.standardOutput(), outB = second.standardOutput();
    ASSERT_TRUE(std::regex_match(outA, a, announce)) << outA;
    ASSERT_TRUE(std::regex_match(outB, b, announce)) << outB;
    EXPECT_NE(a[1], b[1]);
    EXPECT_EQ(first.standardError(), "");
}

// The local address of each socket the process listens on, as /proc/<pid>/net/tcp writes it
// ("0100007F" is 127.0.0.1, "00000000" every interface).
std::vector<std::string> listeningAddresses(pid_t pid) {
    // The kernel's socket table does not name processes, so this takes two steps: collect the
    // inodes of the sockets the process holds open, then keep the table rows with one of those
    // inodes.
    const std::string proc = "/proc/" + std::to_string(pid);
    std::set<std::string> own;  // the inodes of the process's sockets
    for (const auto& entry : std::filesystem::directory_iterator(proc + "/fd")) {
        // A descriptor can be closed between the listing and this read. The error then yields an
        // empty path, which fails the prefix test below, instead of an exception.
        std::error_code ignored;
        const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
        if (target.rfind("socket:[", 0) == 0) {
            // The link reads like "socket:[12345]": 8 characters are skipped, and 14 - 9 = 5 are
            // kept, which drops the closing bracket.
            own.insert(target.substr(8, target.size() - 9));
        }
    }
    // This table lists the IPv4 sockets of the whole network namespace, not just those of this
    // process; IPv6 sockets have a table of their own.
    std::ifstream table(proc + "/net/tcp");
    std::vector<std::string> addresses;
    std::string line;
    // The first line holds the column titles.
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode;
        // State 0A is a listening socket; connections already accepted have other states.
        if (state == "0A" && own.count(inode) > 0) {
            // The column holds address and port in hexadecimal, as in "0100007F:1F90", and only
            // the part before the colon is kept.
            addresses.push_back(local.substr(0, local.find(':')));
        }
    }
    return addresses;
}

TEST_F(Headless, ListensOnEveryInterfaceUnlessBoundToOneAddress) {
    struct Case {
        std::vector<std::string> options;
        std::string address;
    };
    const Case cases[] = {{{}, "00000000"}, {{"--bind", "127.0.0.1"}, "0100007F"}};
    for (const Case& c : cases) {
        SimulatorRun simulator(directory.path());
        std::string why;
        ASSERT_TRUE(simulator.startHeadless(why, c.options)) << why;
        // Comparing whole lists also requires that there is exactly one listening IPv4 socket.
        EXPECT_EQ(listeningAddresses(simulator.pid()), std::vector<std::string>{c.address});
        Controller controller;
        EXPECT_TRUE(controller.connect(2000, simulator.port())) << c.address;
    }
}

TEST_F(Headless, EndsAfterItsFramesAndWritesTheFinalState) {
    const std::string state = directory.path() + "/state.json";
    ChildProcess run({SimulatorRun::program(), "--headless", "--port", "0", "--frames", "30",
                      "--speed", "max", "--rate", "60", "--state", state},
                     directory.path());
    ASSERT_EQ(run.waitExit(kEndMs), 0) << run.standardError();
    const std::string json = readFile(state);
    EXPECT_NE(json.find("\"frames\": 30,"), std::string::npos) << json;
    // Simulated time follows the frame count and the rate, not the clock: 30 frames / 60 per
    // second = 0.5, even at full speed.
    EXPECT_NE(json.find("\"simulated_seconds\": 0.5,"), std::string::npos) << json;
    // No controller ever connects, so the robot list is empty and the coordinates searched for
    // next must belong to an entity.
    EXPECT_NE(json.find("\"robots\": []"), std::string::npos) << json;
    EXPECT_NE(json.find("{\"x\": "), std::string::npos) << "the entities are listed: " << json;
}

// With requests in lockstep, a run's result depends only on the script and the seed: not on
// the machine's speed, its load, or the pacing.
TEST_F(Headless, SeededLockstepRunsEndInTheSameStateAtAnySpeed) {
    const std::string first = lockstepRun("max", "a.json");
    const std::string second = lockstepRun("max", "b.json");
    const std::string paced = lockstepRun("4", "c.json");
    // Two missing state files would compare equal as empty strings, so this first makes sure that
    // the run wrote a state with robots in it.
    ASSERT_NE(first.find("\"robots\": [\n"), std::string::npos) << first;
    // The 7 is the event code that ann sends in kScript.
    EXPECT_NE(first.find("\"code\": 7"), std::string::npos) << "bob heard ann: " << first;
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, paced);
}

TEST_F(Headless, NoLockstepFrameBeforeTheFirstControllerConnects) {
    SimulatorRun simulator(directory.path());
    std::string why;
    const std::string state = directory.path() + "/state.json";
    ASSERT_TRUE(simulator.startHeadless(
        why, {"--lockstep", "--speed", "max", "--end-on-disconnect", "--state", state}))
        << why;
    // At full speed, a simulator that did not wait for a controller would run frames during this
    // pause and overshoot the upper bound at the end.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Controller controller;
    ASSERT_TRUE(controller.connect(5000, simulator.port()));
    const int robot = controller.createRobot(0);
    ASSERT_GE(robot, 0);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(controller.pollPose(robot));
    }
    // Closing the connection is what makes the simulator end and write its state.
    controller.connection.close();
    ASSERT_EQ(simulator.waitExit(kEndMs), 0);
    // One frame per request, and the one in which the controller was found gone.
    const std::regex frames("\\{\n  \"frames\": ([0-9]+),(.|\n)*");
    std::smatch match;
    const std::string json = readFile(state);
    ASSERT_TRUE(std::regex_match(json, match, frames)) << json;
    // One request creates the robot and 20 poll it, which makes 21 frames. The frame that notices
    // the closed connection can add one more, giving 22.
    EXPECT_GE(std::stoi(match[1]), 21);
    EXPECT_LE(std::stoi(match[1]), 22);
}

// A controller that closed its end is dropped in the same poll, so a run of scripts one after
// another never finds the slots full.
TEST_F(Headless, AClosedControllerFreesItsSlotAtOnce) {
    SimulatorRun simulator(directory.path());
    std::string why;
    ASSERT_TRUE(simulator.startHeadless(why, {"--speed", "max"})) << why;
    // Fifteen rounds are more than the ten controllers accepted at a time, so the later ones
    // succeed only if earlier slots were freed. Each controller goes out of scope at the end of
    // its round, which closes its connection.
    for (int round = 0; round < 15; ++round) {
        Controller controller;
        ASSERT_TRUE(controller.connect(5000, simulator.port())) << "round " << round;
        controller.connection.replyWaitMs = 2000;  // under the keep-alive interval
        EXPECT_GE(controller.createRobot(0), 0) << "round " << round;
    }
    // Well inside the first keep-alive interval (2 s), every slot is free again.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(simulator.status().disconnections(), 15u) << simulator.statusText();
}

// Whatever happened to the slots before, an eleventh controller is accepted and closed at once.
TEST_F(Headless, TheEleventhControllerIsClosedAtOnceAfterASlotWasTakenAgain) {
    SimulatorRun simulator(directory.path());
    std::string why;
    ASSERT_TRUE(simulator.startHeadless(why)) << why;
    const int ms = support::msUntilEleventhIsClosed(simulator.port(), 3000);
    // The lower bound is needed as well: a negative result would also pass the check for less than
    // a second.
    EXPECT_GE(ms, 0) << simulator.statusText();
    EXPECT_LT(ms, 1000);
}

TEST_F(Headless, StartFailuresSayWhatFailedWithExitCodeOne) {
    // This simulator stays alive until the test ends, which keeps its port taken for the first
    // case.
    SimulatorRun busy(directory.path());
    std::string why;
    ASSERT_TRUE(busy.startHeadless(why)) << why;
    const std::string port = std::to_string(busy.port());
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // The track case asks for port 0, so a port in use cannot be the failure it reports.
    const Case cases[] = {
        {{"--headless", "--port", port}, "Port " + port + " is in use\n"},
        {{"--headless", "--port", "0", "--track", "no/such.txt"},
         "Cannot read track file 'no/such.txt'\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{SimulatorRun::program()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ChildProcess run(argv, directory.path(), "failing");
        EXPECT_EQ(run.waitExit(kEndMs), 1) << c.error;
        // The whole error output is compared, so an additional line would fail the test too.
        EXPECT_EQ(run.standardError(), c.error);
    }
}

TEST_F(Headless, BadOptionsGetOneLineAndExitCodeTwoHelpExitsZero) {
    // A bad command line ends with 2, unlike a failed start, which ends with 1. The empty standard
    // output shows that the program stopped before announcing a port.
    ChildProcess bad({SimulatorRun::program(), "--headless", "--rate", "fast"}, directory.path(),
                     "bad");
    EXPECT_EQ(bad.waitExit(kEndMs), 2);
    EXPECT_EQ(bad.standardError(),
              "OrvexSimulator: option --rate needs frames per second above 0 (at most 100000), "
              "not 'fast'\n");
    EXPECT_EQ(bad.standardOutput(), "");
    ChildProcess help({SimulatorRun::program(), "--help"}, directory.path(), "help");
    EXPECT_EQ(help.waitExit(kEndMs), 0);
    EXPECT_NE(help.standardOutput().find("--headless"), std::string::npos);
}

TEST_F(Headless, TrackAndRobotFilesFromOptions) {
    // The working directory still holds the usual track and robot files. If an option were
    // ignored, the run would start near (-1, 0) and list that track's entity.
    TempDirectory elsewhere;
    elsewhere.write("my-track.txt", "create = 1.5, 1.5\nEOF\n");
    const std::string track = elsewhere.path() + "/my-track.txt";
    elsewhere.write("bots/Robot0.txt", "shape = circle, 0, 0, 0.125\n");
    const std::string state = directory.path() + "/state.json";
    SimulatorRun simulator(directory.path());
    std::string why;
    ASSERT_TRUE(
        simulator.startHeadless(why, {"--track", track, "--robots", elsewhere.path() + "/bots",
                                      "--lockstep", "--end-on-disconnect", "--state", state}))
        << why;
    Controller controller;
    ASSERT_TRUE(controller.connect(5000, simulator.port()));
    Controller::Pose pose;
    ASSERT_TRUE(controller.pollPose(controller.createRobot(0), pose));
    controller.connection.close();
    ASSERT_EQ(simulator.waitExit(kEndMs), 0);
    // Placed within a unit of the file's start point, not the test track's (-1, 0).
    EXPECT_GE(pose.x, 0.5f);
    // The bound is 1.5 - 1 = 0.5 on both axes, but x is the one that tells the tracks apart:
    // within a unit of (-1, 0), x is at most 0 while y can reach 1.
    EXPECT_GE(pose.y, 0.5f);
    EXPECT_NE(readFile(state).find("\"entities\": []"), std::string::npos);
}

}  // namespace
}  // namespace ORVEX::simulator
