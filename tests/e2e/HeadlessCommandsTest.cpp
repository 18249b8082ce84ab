// The steering, pose, sensor, scanner and clock commands against the real simulator: a
// headless, seeded lockstep run on a free port, reached through ORVEX_PORT by the built-in
// library and by OrvexModule.so.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/SimulatorRun.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/Transcript.h"

namespace ORVEX::e2e {
namespace {

using support::ProgramRun;
using support::SimulatorRun;
using support::splitAtPrompts;
using support::TempDirectory;

const std::string kInterpreter = std::string(ORVEX_BINARY_DIR) + "/bin/OrvexInterpreter";
const std::string kModuleShell = std::string(ORVEX_BINARY_DIR) + "/bin/orvex_module_shell";

// A walled square lit all over, its floor striped with lines 0.1 apart (so a line sensor
// anywhere inside touches one), and one start point near the middle.
std::string stripedTrack() {
    std::string track = "create = 0, 0\nLight = 0, 0, 5\n";
    track += "shape = line, -2, -2, 2, -2\nshape = line, 2, -2, 2, 2\n";
    track += "shape = line, 2, 2, -2, 2\nshape = line, -2, 2, -2, -2\n";
    for (int i = -18; i <= 18; ++i) {
        const std::string y = std::to_string(i / 10.0);
        track += "shape = bold_line, -1.9, " + y + ", 1.9, " + y + "\n";
    }
    return track + "EOF\n";
}

const char* kOutline = "shape = circle, 0, 0, 0.125\n";

const std::string kOne = R"(Integer \(vesk::interpreter\)temp = 1\n\n)";
const std::string kZero = R"(Integer \(vesk::interpreter\)temp = 0\n\n)";
const std::string kDouble = R"(Double \(vesk::interpreter\)temp = (-?[0-9.e+-]+)\n\n)";

// One line of the script and what the shell must show for it (a regular expression).
struct Line {
    std::string statement;
    std::string shown;
};

std::vector<Line> commandScript() {
    return {
        {"orvex::connect 0", kOne},
        {"orvex::add_robot bob 0", kOne},
        {"orvex::add_sensor bob LINE floor 0.1 0.0", kOne},
        {"orvex::add_sensor bob LIGHT lamp 0.1 0.0", kOne},
        {"orvex::add_sensor bob IR360 turret 1.0 0.0 0", kOne},
        {"orvex::poll_sensors bob", kOne},
        {"orvex::get_sensor bob floor", kOne},
        {"orvex::get_sensor bob lamp", kOne},
        {"orvex::get_pose bob x", kDouble},        // 8
        {"orvex::get_pose bob y", kDouble},        // 9
        {"orvex::get_pose bob heading", kDouble},  // 10
        {"orvex::time 0", kDouble},                // 11
        {"orvex::set_drive bob 0.3 0.0", kOne},
        {"orvex::wait 1.0", kOne},
        {"orvex::set_drive bob 0.0 0.0", kOne},
        {"orvex::time 0", kDouble},  // 15
        {"orvex::poll_sensors bob", kOne},
        {"orvex::get_pose bob x", kDouble},  // 17
        {"orvex::get_pose bob y", kDouble},  // 18
        {"orvex::say bob hello", kOne},
        {"orvex::set_target bob turret 90.0 0.0", kOne},
        // A NotFound for any of the requests before would make this poll fail.
        {"orvex::poll_sensors bob", kOne},
        {"orvex::scan_enable bob", kOne},
        {"orvex::scan_start bob", kOne},
        {"orvex::wait 0.1", kOne},
        {"orvex::scan_status bob", R"(Integer \(vesk::interpreter\)temp = [123]\n\n)"},
        {"orvex::wait 10.0", kOne},
        {"orvex::scan_status bob", R"(Integer \(vesk::interpreter\)temp = [13]\n\n)"},
        {"orvex::scan_cell bob 4", R"(Integer \(vesk::interpreter\)temp = [012]\n\n)"},
        {"orvex::scan_choose bob 4", kOne},
        {"orvex::scan_status bob", R"(Integer \(vesk::interpreter\)temp = [123]\n\n)"},
        {"orvex::poll_sensors bob", kOne},
    };
}

double valueOf(const std::string& shown) {
    std::smatch match;
    std::regex_match(shown, match, std::regex(kDouble));
    return match.size() > 1 ? std::stod(match[1]) : NAN;
}

class HeadlessCommands : public ::testing::Test {
  protected:
    // One run of `lines` (after `prefix`) by `program` against a fresh lockstep simulator in
    // a directory of its own; the transcript of `lines`, checked line by line.
    std::vector<std::string> run(const std::string& program, const std::vector<Line>& prefix,
                                 const std::vector<Line>& lines) {
        TempDirectory directory;
        support::writeTrackFiles(directory, stripedTrack(), {kOutline});
        SimulatorRun simulator(directory.path());
        std::string why;
        EXPECT_TRUE(simulator.startHeadless(
            why, {"--lockstep", "--speed", "max", "--rate", "50", "--seed", "7"}))
            << why;
        ::setenv("ORVEX_PORT", std::to_string(simulator.port()).c_str(), 1);
        std::string script;
        for (const Line& line : prefix) {
            script += line.statement + "\n";
        }
        for (const Line& line : lines) {
            script += line.statement + "\n";
        }
        const ProgramRun result =
            support::runProgram({program}, directory.path(), script, 120000, "shell");
        ::unsetenv("ORVEX_PORT");
        EXPECT_EQ(result.exitCode, 0);
        std::vector<std::string> printed = splitAtPrompts(result.output);
        EXPECT_GE(printed.size(), prefix.size() + lines.size()) << result.output;
        printed.erase(printed.begin(),
                      printed.begin() + static_cast<long>(std::min(prefix.size(), printed.size())));
        for (size_t i = 0; i < lines.size() && i < printed.size(); ++i) {
            EXPECT_TRUE(std::regex_match(printed[i], std::regex(lines[i].shown)))
                << lines[i].statement << " printed:\n"
                << printed[i];
        }
        printed.resize(std::min(printed.size(), lines.size()));
        return printed;
    }
};

// Every new command works on the real simulator; driving 0.3 units/s for one simulated second
// moves the robot 0.3 units, and the clock moved on by at least that second.
TEST_F(HeadlessCommands, EveryCommandThroughTheBuiltInLibrary) {
    const std::vector<std::string> printed = run(kInterpreter, {}, commandScript());
    ASSERT_EQ(printed.size(), commandScript().size());
    const double t0 = valueOf(printed[11]);
    const double t1 = valueOf(printed[15]);
    EXPECT_GE(t1 - t0, 1.0);
    EXPECT_LT(t1 - t0, 1.2);
    const double moved = std::hypot(valueOf(printed[17]) - valueOf(printed[8]),
                                    valueOf(printed[18]) - valueOf(printed[9]));
    EXPECT_NEAR(moved, 0.3, 0.02);
}

TEST_F(HeadlessCommands, EveryCommandThroughTheLoadedModule) {
    const std::vector<Line> prefix = {{"load_module OrvexModule", "NULL\n\n"}};
    const std::vector<std::string> printed = run(kModuleShell, prefix, commandScript());
    EXPECT_EQ(printed.size(), commandScript().size());
}

// In lockstep, waiting on the simulated clock ends on the same frame every time: two seeded
// runs of the same script show the same poses and times.
TEST_F(HeadlessCommands, WaitingIsDeterministicInLockstep) {
    const std::vector<Line> lines = {
        {"orvex::connect 0", kOne},
        {"orvex::add_robot bob 0", kOne},
        {"orvex::set_drive bob 0.2 30.0", kOne},
        {"orvex::wait 0.5", kOne},
        {"orvex::time 0", kDouble},
        {"orvex::poll_sensors bob", kOne},
        {"orvex::get_pose bob x", kDouble},
        {"orvex::get_pose bob heading", kDouble},
    };
    const std::vector<std::string> first = run(kInterpreter, {}, lines);
    const std::vector<std::string> second = run(kInterpreter, {}, lines);
    EXPECT_EQ(first, second);
}

// A robot that nobody polls keeps its newest 1000 events; the script can ask how many its
// queue dropped. In lockstep every signal is carried out before the question is answered.
TEST_F(HeadlessCommands, DroppedEventsOfAFullQueueAreCounted) {
    const std::vector<Line> lines = {
        {"orvex::connect 0", kOne},
        {"orvex::add_robot bob 0", kOne},
        {"orvex::add_robot ann 0", kOne},
        {"orvex::events_dropped bob", kZero},
        {"global (new integer i)", "NULL\n\n"},
        {"while (comp.lt (get i) 1100) (orvex::create_event ann -1.0 5 7 0.0 0.0 0.0) "
         "(set i (+ (get i) 1))",
         "(.|\n)*"},
        {"orvex::events_dropped bob", R"(Integer \(vesk::interpreter\)temp = 100\n\n)"},
        {"orvex::events_dropped ann", kZero},
        {"orvex::events_dropped nobody", kZero},
        {"orvex::poll_events bob", kOne},
        {"orvex::events_dropped bob", R"(Integer \(vesk::interpreter\)temp = 100\n\n)"},
    };
    run(kInterpreter, {}, lines);
}

}  // namespace
}  // namespace ORVEX::e2e
