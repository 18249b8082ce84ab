// The real OrvexSimulator's status channel (--status) without a window: the lines of a run
// with a controller, the end of every kind of run with its reason and exit code, start
// failures, and standard output that stays byte for byte what it is without the channel.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "service/StatusEvent.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Controller.h"
#include "tests/support/SimulatorRun.h"
#include "tests/support/TempDirectory.h"

namespace ORVEX::simulator {
namespace {

using service::StatusEvent;
using support::ChildProcess;
using support::Controller;
using support::SimulatorRun;
using support::TempDirectory;

constexpr int kEndMs = 60000;
const std::string kStatus = std::to_string(SimulatorRun::kStatusDescriptor);

const char* kTrack =
    "create = 0, 0\n"
    "shape = line, -2, -2, 2, -2\n"
    "EOF\n";

class StatusLines : public ::testing::Test {
  protected:
    void SetUp() override { support::writeTrackFiles(directory, kTrack, {support::kRoundRobot}); }

    // A controller connects to `port`, makes a robot, polls it and goes.
    static void oneSession(int port) {
        Controller controller;
        ASSERT_TRUE(controller.connect(5000, port));
        const int robot = controller.createRobot(0);
        ASSERT_GE(robot, 0);
        ASSERT_TRUE(controller.pollPose(robot));
        controller.connection.close();
    }

    TempDirectory directory;
};

TEST_F(StatusLines, AHeadlessRunSaysItsPortItsControllerAndItsEnd) {
    SimulatorRun simulator(directory.path());
    std::string why;
    ASSERT_TRUE(simulator.startHeadless(
        why, {"--lockstep", "--speed", "max", "--seed", "1", "--end-on-disconnect"}))
        << why;
    // The port of the listening event is the one controllers reach.
    oneSession(simulator.port());
    ASSERT_EQ(simulator.waitExit(kEndMs), 0) << simulator.standardError();
    EXPECT_EQ(simulator.statusText(), StatusEvent::listening(simulator.port()).line() +
                                          StatusEvent::ready("Data/Track/track1.txt").line() +
                                          StatusEvent::connected(0).line() +
                                          StatusEvent::disconnected(0).line() +
                                          StatusEvent::end("disconnect", 0).line());
}

TEST_F(StatusLines, EveryEndingGivesItsReasonAndTheExitCode) {
    const std::string unwritable = directory.path() + "/no/such/folder/state.json";
    struct Case {
        std::vector<std::string> options;
        bool stopped;  // ended by SIGTERM once ready
        StatusEvent end;
    };
    const Case cases[] = {
        {{"--frames", "5"}, false, StatusEvent::end("frames", 0)},
        {{"--seconds", "0.2"}, false, StatusEvent::end("time limit", 0)},
        {{}, true, StatusEvent::end("signal", 0)},
        {{"--frames", "5", "--state", unwritable},
         false,
         StatusEvent::end("error", 1, "Cannot write state file '" + unwritable + "'")},
    };
    for (const Case& c : cases) {
        SimulatorRun simulator(directory.path());
        std::vector<std::string> options{"--speed", "max"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        std::string why;
        ASSERT_TRUE(simulator.startHeadless(why, options)) << why;
        if (c.stopped) {
            for (int i = 0; i < 3000 && !simulator.status().ready(); ++i) {
                ASSERT_EQ(simulator.waitExit(10), -1);
            }
            ::kill(simulator.pid(), SIGTERM);
        }
        EXPECT_EQ(simulator.waitExit(kEndMs), c.end.code) << c.end.reason;
        const std::vector<StatusEvent> events = simulator.status().events();
        ASSERT_EQ(events.size(), 3u) << simulator.statusText();
        EXPECT_EQ(events[1].event, "ready");
        EXPECT_EQ(events[2].line(), c.end.line());
    }
}

// A run that cannot start still ends its channel: code 1, the message it wrote on standard
// error, and no ready event; without the port, no listening event either.
TEST_F(StatusLines, AStartThatFailsEndsTheChannelWithCodeOne) {
    SimulatorRun busy(directory.path(), "busy");
    std::string why;
    ASSERT_TRUE(busy.startHeadless(why)) << why;
    const std::string port = std::to_string(busy.port());
    struct Case {
        std::vector<std::string> options;
        std::string lines;
    };
    const Case cases[] = {
        {{"--port", port}, StatusEvent::end("error", 1, "Port " + port + " is in use").line()},
        {{"--port", "0", "--track", "no/such.txt"},
         "LISTENING" + StatusEvent::end("error", 1, "Cannot read track file 'no/such.txt'").line()},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{SimulatorRun::program(), "--headless", "--status", kStatus};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        ChildProcess run(argv, directory.path(), "failing", "", SimulatorRun::kStatusDescriptor);
        EXPECT_EQ(run.waitExit(kEndMs), 1);
        const std::string listening = "^\\{\"event\":\"listening\",\"port\":[0-9]+\\}\n";
        EXPECT_EQ(std::regex_replace(run.statusOutput(), std::regex(listening), "LISTENING"),
                  c.lines);
    }
}

TEST_F(StatusLines, ADescriptorThatIsNotOpenIsABadOption) {
    ChildProcess run({SimulatorRun::program(), "--headless", "--port", "0", "--status", "9"},
                     directory.path());
    EXPECT_EQ(run.waitExit(kEndMs), 2);
    EXPECT_EQ(run.standardError(),
              "OrvexSimulator: option --status needs a descriptor open for writing, not '9'\n");
    EXPECT_EQ(run.standardOutput(), "");
}

// The same session with and without the channel prints the same lines, byte for byte but the
// port.
TEST_F(StatusLines, StandardOutputIsTheSameWithAndWithoutTheChannel) {
    std::vector<std::string> outputs;
    for (const bool withStatus : {false, true}) {
        std::vector<std::string> argv{
            SimulatorRun::program(), "--headless", "--port", "0", "--lockstep", "--speed", "max",
            "--end-on-disconnect"};
        if (withStatus) {
            argv.insert(argv.end(), {"--status", kStatus});
        }
        const std::string name = withStatus ? "with" : "without";
        ChildProcess run(argv, directory.path(), name, "",
                         withStatus ? SimulatorRun::kStatusDescriptor : -1);
        // Without the channel the port is read where a person reads it.
        const std::regex announce("Listening on port ([0-9]+)\n(.|\n)*");
        std::smatch match;
        std::string out;
        for (int i = 0; i < 3000 && !std::regex_match(out, match, announce); ++i) {
            ASSERT_EQ(run.waitExit(10), -1) << run.standardError();
            out = run.standardOutput();
        }
        ASSERT_TRUE(std::regex_match(out, match, announce)) << out;
        const std::string port = match[1];
        oneSession(std::atoi(port.c_str()));
        ASSERT_EQ(run.waitExit(kEndMs), 0) << run.standardError();
        out = run.standardOutput();
        outputs.push_back(out.replace(out.find(port), port.size(), "N"));
    }
    EXPECT_EQ(outputs[0],
              "Listening on port N\n"
              "Loaded track Data/Track/track1.txt\n"
              "Client connected, ID = 0\n"
              "Client disconnected, ID = 0\n"
              "closing socket.\n"
              "closing socket.\n");
    EXPECT_EQ(outputs[1], outputs[0]);
}

}  // namespace
}  // namespace ORVEX::simulator
