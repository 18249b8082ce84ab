// The real OrvexSimulator's lockstep gate and network clocks against controllers that
// misbehave: one that sends a request byte by byte, one that connects and closes over and
// over, one that reads nothing at full speed, one that reports its work and then stops; and a
// script that computes between its requests, whose record must not depend on the machine.

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/Controller.h"
#include "tests/support/SimulatorRun.h"
#include "tests/support/TempDirectory.h"
#include "wire/Messages.h"

namespace ORVEX::simulator {
namespace {

using support::Controller;
using support::SimulatorRun;
using support::TempDirectory;
using Clock = std::chrono::steady_clock;

constexpr int kEndMs = 60000;
const std::string kInterpreter = std::string(ORVEX_BINARY_DIR) + "/bin/OrvexInterpreter";

const char* kTrack = "create = 0, 0\nshape = line, -2, -2, 2, -2\nEOF\n";

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A well-behaved controller polling its robot as fast as it is answered until `stop`; the
// number of answers and the longest wait for one.
struct Poller {
    int answers = 0;
    double longestWait = 0;

    void run(int port, const std::atomic<bool>& stop) {
        Controller controller;
        ASSERT_TRUE(controller.connect(5000, port));
        const int robot = controller.createRobot(0);
        ASSERT_GE(robot, 0);
        while (!stop) {
            const Clock::time_point asked = Clock::now();
            ASSERT_TRUE(controller.pollPose(robot));
            longestWait = std::max(longestWait, secondsSince(asked));
            ++answers;
        }
    }
};

class Lockstep : public ::testing::Test {
  protected:
    void SetUp() override { support::writeTrackFiles(directory, kTrack, {support::kRoundRobot}); }

    // Runs `misbehave` for about `seconds` beside a Poller on a lockstep simulator with
    // `grace`; returns the poller.
    template <typename Misbehave>
    Poller besidePoller(int grace, double seconds, Misbehave misbehave) {
        SimulatorRun simulator(directory.path());
        std::string why;
        EXPECT_TRUE(simulator.startHeadless(
            why, {"--lockstep", "--speed", "max", "--grace", std::to_string(grace)}))
            << why;
        std::atomic<bool> stop{false};
        Poller poller;
        std::thread polling([&] { poller.run(simulator.port(), stop); });
        sleepMs(200);  // the poller's first request has started the run
        const Clock::time_point until =
            Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        misbehave(simulator.port(), until);
        stop = true;
        polling.join();
        return poller;
    }

    TempDirectory directory;
};

// A Say of 140 bytes sent one byte every 50 ms would take 7 s; its quiet time counts from
// its connection, not from its last byte, so it holds the poller for one grace time at most.
TEST_F(Lockstep, ARequestSentByteByByteHoldsNoFrameLongerThanTheGrace) {
    const Poller poller = besidePoller(300, 3.0, [](int port, Clock::time_point until) {
        Controller dripper;
        ASSERT_TRUE(dripper.connect(5000, port));
        wire::NetMessage say;
        wire::encode(wire::SayRequest{0, std::string(127, 'a')}, say);
        say.data[1] = 0;  // the length, as send would write it
        say.data[2] = 0;
        say.data[3] = 0;
        say.data[4] = static_cast<uint8_t>(say.length);
        for (int i = 0; i < say.length && Clock::now() < until; ++i) {
            ASSERT_EQ(::send(dripper.connection.socket, say.data + i, 1, MSG_NOSIGNAL), 1);
            sleepMs(50);
        }
    });
    EXPECT_LT(poller.longestWait, 1.5);
    EXPECT_GT(poller.answers, 100);
}

// Each new connection of a run under way holds nothing before its first request, so a
// controller that connects, stays 1.2 s (under the grace) and closes again does not stall the
// others.
TEST_F(Lockstep, AControllerThatConnectsAndClosesOverAndOverHoldsNothing) {
    const Poller poller = besidePoller(2000, 3.0, [](int port, Clock::time_point until) {
        while (Clock::now() < until) {
            Controller churner;
            ASSERT_TRUE(churner.connect(5000, port));
            sleepMs(1200);
            churner.connection.close();
        }
    });
    EXPECT_LT(poller.longestWait, 0.8);
    EXPECT_GT(poller.answers, 100);
}

// At full speed without lockstep the simulated clock runs far ahead of the wall clock; the
// keep-alives must not: a controller that reads nothing for three seconds finds one or two,
// and is still served.
TEST_F(Lockstep, KeepAlivesFollowTheWallClockAtFullSpeed) {
    SimulatorRun simulator(directory.path());
    std::string why;
    ASSERT_TRUE(simulator.startHeadless(why, {"--speed", "max"})) << why;
    Controller idle;
    ASSERT_TRUE(idle.connect(5000, simulator.port()));
    sleepMs(3000);
    uint8_t bytes[65536];
    const ssize_t got = ::recv(idle.connection.socket, bytes, sizeof bytes, MSG_DONTWAIT);
    EXPECT_GE(got, 6);
    EXPECT_LE(got, 12) << "keep-alives of three seconds, six bytes each";
    EXPECT_GE(idle.createRobot(0), 0) << "still connected";
}

// A controller that has sent Work is waited for up to twenty grace times, not one; past that
// the frame goes ahead and the status channel says which controller was quiet, once.
TEST_F(Lockstep, WorkRaisesTheQuietLimitAndPassingItIsReported) {
    SimulatorRun simulator(directory.path());
    std::string why;
    ASSERT_TRUE(simulator.startHeadless(why, {"--lockstep", "--speed", "max", "--grace", "25"}))
        << why;
    Controller worker;
    ASSERT_TRUE(worker.connect(5000, simulator.port()));
    Controller poller;
    ASSERT_TRUE(poller.connect(5000, simulator.port()));
    const int robot = poller.createRobot(0);
    ASSERT_GE(robot, 0);
    wire::NetMessage work;
    wire::encode(wire::WorkRequest{10000}, work);
    ASSERT_TRUE(worker.connection.send(work));
    const Clock::time_point asked = Clock::now();
    ASSERT_TRUE(poller.pollPose(robot));  // may share the Work's frame
    ASSERT_TRUE(poller.pollPose(robot));  // waits for the quiet worker
    const double waited = secondsSince(asked);
    EXPECT_GE(waited, 0.45) << "twenty grace times of 25 ms";
    EXPECT_LT(waited, 5.0);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(poller.pollPose(robot));
    }
    sleepMs(100);
    // The worker was quiet past the plain grace once before its Work; only the quiet time
    // after it counts against the longer limit.
    int quiet = 0;
    const service::StatusLog status = simulator.status();
    for (const service::StatusEvent& event : status.events()) {
        quiet += event.event == "quiet" && event.slot == 0 && event.limitMs == 500 ? 1 : 0;
    }
    EXPECT_EQ(quiet, 1) << simulator.statusText();
}

// Three pauses of computing between requests, each far past the grace time: the robot
// library reports the work, so the run's record is the same on one core as on all of them.
TEST_F(Lockstep, AScriptThatComputesBetweenRequestsGivesTheSameRecordOnOneCoreAndOnAll) {
    directory.write("think.txt",
                    "begin\n"
                    "    (orvex::connect 0)\n"
                    "    (orvex::add_robot bob 0)\n"
                    "    (orvex::move_command bob 1 0)\n"
                    "    (new integer k)\n"
                    "    (while (comp.lt (get k) 3)\n"
                    "        (new integer i)\n"
                    "        (while (comp.lt (get i) 300000) (set i (+ (get i) 1)))\n"
                    "        (orvex::poll_sensors bob)\n"
                    "        (set k (+ (get k) 1)))\n"
                    "    (orvex::disconnect 0)\n");
    const auto run = [&](const std::vector<std::string>& prefix, const std::string& name) {
        SimulatorRun simulator(directory.path(), "simulator-" + name);
        std::string why;
        const std::string record = directory.path() + "/" + name + ".rec";
        EXPECT_TRUE(
            simulator.startHeadless(why, {"--lockstep", "--speed", "max", "--seed", "3", "--grace",
                                          "20", "--end-on-disconnect", "--record", record}))
            << why;
        std::vector<std::string> argv = prefix;
        argv.insert(argv.end(), {"env", "ORVEX_PORT=" + std::to_string(simulator.port()),
                                 kInterpreter, "--run", "think.txt"});
        support::ChildProcess script(argv, directory.path(), "script-" + name);
        EXPECT_EQ(script.waitExit(kEndMs), 0) << script.standardError();
        EXPECT_EQ(simulator.waitExit(kEndMs), 0) << simulator.standardError();
        EXPECT_EQ(simulator.status().quietPeriods(), 0u) << simulator.statusText();
        return readFile(record);
    };
    const std::string allCores = run({}, "all");
    const std::string oneCore = run({"taskset", "-c", "0"}, "one");
    ASSERT_FALSE(allCores.empty());
    EXPECT_EQ(allCores, oneCore);
    EXPECT_EQ(allCores, run({}, "again"));
}

}  // namespace
}  // namespace ORVEX::simulator
