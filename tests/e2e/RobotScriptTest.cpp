// Scripts driving the real simulator: OrvexSimulator without a window on a free port, in a
// temporary working directory with a small track, and a shell fed a script on standard input
// with ORVEX_PORT naming that port.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "robotlib/EventType.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Controller.h"
#include "tests/support/SimulatorRun.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/Transcript.h"

namespace ORVEX::e2e {
namespace {

using support::Controller;
using support::ProgramRun;
using support::SimulatorRun;
using support::splitAtPrompts;
using support::TempDirectory;
using support::writeTrackFiles;

const std::string kInterpreter = std::string(ORVEX_BINARY_DIR) + "/bin/OrvexInterpreter";
// A shell without built-in libraries: robot commands reach only a loaded module.
const std::string kModuleShell = std::string(ORVEX_BINARY_DIR) + "/bin/orvex_module_shell";
constexpr int kScriptTimeoutMs = 90000;

const std::string kNull = "NULL\n\n";

// Four walls around (-2, -2) .. (2, 2) with start points for robot types 0 and 1.
const char* kTrack =
    "comment: a walled square with one start point per robot type\n"
    "create = -1, -0.5\n"
    "create = 1, 0.5\n"
    "shape = line, -2, -2, 2, -2\n"
    "shape = line, 2, -2, 2, 2\n"
    "shape = line, 2, 2, -2, 2\n"
    "shape = line, -2, 2, -2, -2\n"
    "EOF\n";
// The outline of both robot types.
const char* kOutline =
    "shape = circle, 0, 0, 0.125\n"
    "shape = tri, 0, 0, 0.15, 0.2\n";

std::string shown(const std::string& label, const std::string& value) {
    return label + " (vesk::interpreter)temp = " + value + "\n\n";
}

const std::string kOne = shown("Integer", "1");
const std::string kZero = shown("Integer", "0");

// One script line and what the shell prints for it, exactly or as a regular expression.
struct Line {
    std::string statement;
    std::string expected;
    bool pattern = false;
};

std::string scriptOf(const std::vector<Line>& lines) {
    std::string script;
    for (const Line& line : lines) {
        script += line.statement + "\n";
    }
    return script;
}

// Checks the transcript line by line against `lines`.
void expectTranscript(const std::string& output, const std::vector<Line>& lines) {
    const std::vector<std::string> printed = splitAtPrompts(output);
    ASSERT_GE(printed.size(), lines.size()) << output;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].pattern) {
            EXPECT_TRUE(std::regex_match(printed[i], std::regex(lines[i].expected)))
                << lines[i].statement << " printed:\n"
                << printed[i];
        } else {
            EXPECT_EQ(printed[i], lines[i].expected) << lines[i].statement;
        }
    }
}

class RobotScripts : public ::testing::Test {
  protected:
    void SetUp() override { writeTrackFiles(directory, kTrack, {kOutline, kOutline}); }

    ::testing::AssertionResult startSimulator() {
        std::string why;
        if (simulator.startHeadless(why)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << why;
    }

    // Runs the shell with `script` on standard input; with a simulator started, its
    // orvex::connect 0 reaches that one.
    ProgramRun run(const std::string& program, const std::string& script) {
        std::vector<std::string> argv{program};
        if (simulator.running()) {
            argv = {"env", "ORVEX_PORT=" + std::to_string(simulator.port()), program};
        }
        return support::runProgram(argv, directory.path(), script, kScriptTimeoutMs, "shell");
    }

    TempDirectory directory;
    SimulatorRun simulator{directory.path()};
};

// The typical robot script: connect, a robot with an IR sensor, a loop of polls, readings
// and moves, then an event (a signal from a second robot) read field by field.
std::vector<Line> typicalScript() {
    const std::string reading = R"(Integer \(vesk::interpreter\)temp = -?[0-9]+\n)";
    return {
        {"orvex::connect 0", kOne},
        {"orvex::add_robot bob 0", kOne},
        {"orvex::add_sensor bob IR front 2.0 0.0", kOne},
        {"orvex::add_robot alice 1", kOne},
        {"global (new integer i)", kNull},
        {"while (comp.lt (get i) 3) (orvex::poll_sensors bob) (print (orvex::get_sensor bob "
         "front)) (orvex::move_command bob 1) (set i (+ (get i) 1))",
         "(" + reading + "){3}NULL\n\n", true},
        {"orvex::move_command bob 0", kOne},
        {"orvex::poll_sensors bob", kOne},
        {"orvex::get_sensor bob front", R"(Integer \(vesk::interpreter\)temp = -?[0-9]+\n\n)",
         true},
        {"orvex::create_event alice -1.0 5 7 1.0 0.0 0.0", kOne},
        {"orvex::create_event alice -1.0 5 8 1.0 0.0 0.0", kOne},
        {"orvex::create_event alice -1.0 5 9 1.0 0.0 0.0", kOne},
        {"orvex::poll_events bob", kOne},
        {"orvex::events_exist bob", kOne},
        // The events of one report come out newest first. Each field is read from an event
        // of its own: "new" would make event variables only through a built-in library.
        {"orvex::event::get (orvex::get_next_event bob) type", shown("Integer", "9")},
        {"orvex::event::get (orvex::get_next_event bob) creator", shown("Integer", "5")},
        {"orvex::event::get (orvex::get_next_event bob) direction_str",
         R"(String \(vesk::interpreter\)temp = (Forward|Left|Back|Right)\n\n)", true},
        {"orvex::events_exist bob", kZero},
        {"orvex::add_sensor bob IR front 2 0.0",
         "Error: getDouble error - type is NULL or not double\n" + kNull},
        {"orvex::disconnect 0", "closing socket.\n" + kNull},
    };
}

TEST_F(RobotScripts, TypicalScriptThroughTheBuiltInLibrary) {
    ASSERT_TRUE(startSimulator());
    const std::vector<Line> lines = typicalScript();
    const ProgramRun result = run(kInterpreter, scriptOf(lines));
    EXPECT_EQ(result.exitCode, 0);
    expectTranscript(result.output, lines);
}

TEST_F(RobotScripts, TypicalScriptThroughTheLoadedModule) {
    ASSERT_TRUE(startSimulator());
    std::vector<Line> lines = typicalScript();
    // Without the module no library knows the commands.
    lines.insert(lines.begin(), {"orvex::connect 0", "Syntax error 'orvex::connect 0'\n" + kNull});
    lines.insert(lines.begin() + 1, {"load_module OrvexModule", kNull});
    const ProgramRun result = run(kModuleShell, scriptOf(lines));
    EXPECT_EQ(result.exitCode, 0);
    expectTranscript(result.output, lines);
}

TEST_F(RobotScripts, SignalReachesAnotherRobotWithItsBearing) {
    ASSERT_TRUE(startSimulator());
    const std::string number = R"(-?[0-9.e+-]+)";
    const std::vector<Line> lines = {
        {"orvex::connect 0", kOne},
        {"orvex::add_robot sender 0", kOne},
        {"orvex::add_robot receiver 1", kOne},
        {"orvex::create_event sender -1.0 200 77 0.0 1.0 0.0", kOne},
        {"orvex::poll_events sender", kOne},
        {"orvex::events_exist sender", kZero},  // a signal never reaches its sender
        {"orvex::poll_events receiver", kOne},
        {"global (new orvex::Event e)", kNull},
        {"set e (orvex::get_next_event receiver)", kNull},
        {"orvex::event::get (get e) type", shown("Integer", "77")},
        {"orvex::event::get (get e) creator", shown("Integer", "-56")},
        {"orvex::event::get (get e) direction", R"(Integer \(vesk::interpreter\)temp = [0-9]+\n\n)",
         true},
        {"orvex::event::get (get e) direction_str",
         R"(String \(vesk::interpreter\)temp = [A-Za-z]+\n\n)", true},
        {"orvex::event::get (get e) x", R"(Double \(vesk::interpreter\)temp = )" + number + "\n\n",
         true},
        {"orvex::event::get (get e) y", R"(Double \(vesk::interpreter\)temp = )" + number + "\n\n",
         true},
    };
    const ProgramRun result = run(kInterpreter, scriptOf(lines));
    ASSERT_EQ(result.exitCode, 0);
    expectTranscript(result.output, lines);
    const std::vector<std::string> printed = splitAtPrompts(result.output);
    ASSERT_GE(printed.size(), lines.size());
    auto valueOf = [](const std::string& shownLine) {
        return shownLine.substr(shownLine.find(" = ") + 3,
                                shownLine.size() - shownLine.find(" = ") - 5);
    };
    const int direction = std::stoi(valueOf(printed[11]));
    const std::string word = valueOf(printed[12]);
    const double eventX = std::stod(valueOf(printed[13]));
    const double eventY = std::stod(valueOf(printed[14]));

    // Robots 0 (sender) and 1 (receiver) stand where they were placed; ask for their poses.
    Controller controller;
    ASSERT_TRUE(controller.connect(0, simulator.port()));
    Controller::Pose sender;
    Controller::Pose receiver;
    ASSERT_TRUE(controller.pollPose(0, sender));
    ASSERT_TRUE(controller.pollPose(1, receiver));

    // The event happened at the sender's position ...
    EXPECT_NEAR(eventX, sender.x, 1e-4);
    EXPECT_NEAR(eventY, sender.y, 1e-4);
    // ... and its direction is the bearing of the sender seen from the receiver, counter-
    // clockwise from the receiver's heading, in whole degrees (180 / 3.14 degrees a radian).
    float bearing =
        static_cast<float>(std::atan2(sender.y - receiver.y, sender.x - receiver.x)) * 57.32484f;
    bearing -= receiver.heading;
    int expected = static_cast<int>(bearing) % 360;
    if (expected < 0) {
        expected += 360;
    }
    const int difference = std::abs(direction - expected) % 360;
    EXPECT_LE(std::min(difference, 360 - difference), 1)
        << "direction " << direction << ", expected " << expected;
    EXPECT_EQ(word, robotlib::directionWord(direction));
}

// Needs port 50010 to itself, so it runs with the window tests.
TEST_F(RobotScripts, DefaultPortConnectWithoutSimulatorFails) {
    ASSERT_TRUE(SimulatorRun::waitForFreePort(60000)) << "port 50010 stays in use";
    const std::vector<Line> lines = {
        {"orvex::connect 0", "closing socket.\n" + kZero},
        {"orvex::connect 127.0.0.1 50010", "closing socket.\n" + kZero},
        {"orvex::add_robot bob 0", kZero},
    };
    const ProgramRun result = run(kInterpreter, scriptOf(lines));
    EXPECT_EQ(result.exitCode, 0);
    expectTranscript(result.output, lines);
}

TEST_F(RobotScripts, AfterDisconnectOldRobotsGiveZeroAtOnce) {
    ASSERT_TRUE(startSimulator());
    const std::vector<Line> lines = {
        {"orvex::connect 0", kOne},
        {"orvex::add_robot bob 0", kOne},
        {"orvex::add_sensor bob IR front 2.0 0.0", kOne},
        {"orvex::poll_sensors bob", kOne},
        {"orvex::disconnect 0", "closing socket.\n" + kNull},
        {"orvex::add_sensor bob IR front 2.0 0.0", kZero},
        {"orvex::poll_sensors bob", kZero},
        {"orvex::poll_events bob", kZero},
        {"orvex::create_event bob 1.0 0 0 1.0 1.0 1.0", kZero},
        {"orvex::move_command bob 1", kZero},
        {"orvex::get_sensor bob front", kZero},
        {"orvex::events_exist bob", kZero},
        {"orvex::event::get (orvex::get_next_event bob) type", kZero},
    };
    const ProgramRun result = run(kInterpreter, scriptOf(lines));
    EXPECT_EQ(result.exitCode, 0);
    expectTranscript(result.output, lines);
    // A command that waited for an answer would take ten seconds on its own.
    EXPECT_LT(result.elapsedMs, 9000);
}

}  // namespace
}  // namespace ORVEX::e2e
