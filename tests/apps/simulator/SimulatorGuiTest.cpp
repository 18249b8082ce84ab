// The real OrvexSimulator under the test's X server, driven as a person would: keys and clicks
// with xdotool, screenshots with xwd, and a controller on port 50010.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Screenshot.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Controller.h"
#include "tests/support/SimulatorRun.h"
#include "tests/support/SlotSequence.h"
#include "tests/support/TempDirectory.h"

namespace ORVEX::simulator::testing {
namespace {

using support::ChildProcess;
using support::Controller;
using support::shell;
using support::SimulatorRun;
using support::TempDirectory;
using support::writeTrackFiles;

constexpr int kStartMs = 20000;  // generous: sanitizer builds start slowly

// Walls above, a floor line below, one start point; robots of type 0 are circles of radius
// 0.125, so their outline is a ring around their position.
const char* kTrack =
    "shape = line, -2, 1.7, -1, 1.7\n"
    "shape = bold_line, 1, -1.5, 2, -1.5\n"
    "create = 0.5, 0.5\n"
    "EOF\n";

struct Pixel {
    int x;
    int y;
};

// Where the window at (0, 0) shows world point (x, y) with the start camera, from the real
// projection: 45 degrees vertical field of view, aspect 640 / 480, the track 5 units away.
Pixel projected(float x, float y) {
    const double halfHeight = 5.0 * std::tan(22.5 * 3.14159265358979 / 180.0);
    const double halfWidth = halfHeight * 640.0 / 480.0;
    const double column = 320.0 + x / halfWidth * 320.0;
    const double rowFromBottom = 240.0 + y / halfHeight * 240.0;
    return {static_cast<int>(std::floor(column)),
            479 - static_cast<int>(std::floor(rowFromBottom))};
}

// The client pixel the simulator's own cursor conversion maps to world point (x, y) with the
// start camera.
Pixel clickPixel(float x, float y) {
    return {static_cast<int>(std::lround(320.0 + x / 2.5 * 320.0)),
            static_cast<int>(std::lround(240.0 - y / 2.0 * 240.0))};
}

std::string xdotool(const std::string& args) {
    return "xdotool " + args;
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

class SimulatorGui : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server (run under xvfb-run)";
        ASSERT_FALSE(dir.path().empty());
        writeTrackFiles(dir, kTrack, {support::kRoundRobot});
    }

    // Starts the simulator and waits until it serves a first request (a robot, whose id is
    // returned), which means the window is up and frames are running.
    int startServing() {
        std::string why;
        if (!simulator.start(why)) {
            ADD_FAILURE() << why;
            return -1;
        }
        if (!controller.connect(kStartMs)) {
            return -1;
        }
        controller.connection.replyWaitMs = kStartMs;
        const int id = controller.createRobot(0);
        if (id < 0) {
            ADD_FAILURE() << "no answer; simulator running: " << simulator.running()
                          << ", standard error: " << simulator.standardError();
        }
        controller.connection.replyWaitMs = 5000;
        return id;
    }

    // Polls the robot's events until at least one arrived or `timeoutMs` passed, then once
    // more a little later so that a second event would show as well.
    std::vector<Controller::Event> awaitEvents(int robotId, int timeoutMs = 5000) {
        std::vector<Controller::Event> events;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (events.empty() && std::chrono::steady_clock::now() < deadline) {
            EXPECT_TRUE(controller.pollEvents(robotId, events));
            sleepMs(50);
        }
        sleepMs(300);
        EXPECT_TRUE(controller.pollEvents(robotId, events));
        return events;
    }

    TempDirectory dir;
    SimulatorRun simulator{dir.path()};
    Controller controller;
};

TEST_F(SimulatorGui, SecondInstanceOnTheBusyPortFailsAtOnceWithoutAWindow) {
    ASSERT_EQ(startServing(), 0);
    TempDirectory other;
    writeTrackFiles(other, kTrack, {});
    ChildProcess second({SimulatorRun::program()}, other.path());
    EXPECT_EQ(second.waitExit(5000), 1);
    EXPECT_EQ(second.standardError(), "Port 50010 is in use\n");
    EXPECT_TRUE(simulator.running());
    EXPECT_EQ(shell(xdotool("search --name '^Orvex$' | wc -l | grep -qx 1")), 0);
}

TEST_F(SimulatorGui, MissingTrackFailsNamingTheFile) {
    TempDirectory empty;
    ChildProcess process({SimulatorRun::program(), "--track", "none.txt"}, empty.path());
    EXPECT_EQ(process.waitExit(kStartMs), 1);
    EXPECT_EQ(process.standardError(), "Cannot read track file 'none.txt'\n");
}

// Without a display the window's first failure is reported, then, when no display is named
// at all, that there is none and what runs instead; a named display that cannot be opened
// gets the first line only. (--port 0: the port in use is not what this is about.)
TEST_F(SimulatorGui, WithoutADisplayReportsTheFirstWindowFailureAndWhatRunsInstead) {
    const std::string record =
        std::string(ORVEX_SOURCE_DIR) + "/tests/apps/simulator/fixtures/square-solution.rec";
    const std::string failed = "ERROR: Failed To Register The Window Class.\n";
    const std::string none = "There is no display (neither DISPLAY nor WAYLAND_DISPLAY is set): ";
    struct Case {
        std::vector<std::string> environment;  // for env
        std::vector<std::string> args;
        std::string errors;
    };
    const Case cases[] = {
        {{"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"},
         {"--port", "0"},
         failed + none +
             "run without a window with OrvexSimulator --headless (a script: ./orvex run "
             "--headless SCRIPT), or on a virtual screen: xvfb-run -a OrvexSimulator\n"},
        {{"-u", "DISPLAY", "WAYLAND_DISPLAY="},
         {"--replay", record},
         failed + none +
             "a record plays only in a window: play it where there is a display, or on a "
             "virtual screen: xvfb-run -a OrvexSimulator --replay " +
             record + "\n"},
        {{"DISPLAY=:987"}, {"--port", "0"}, failed},
        {{"-u", "DISPLAY", "WAYLAND_DISPLAY=wayland-987"}, {"--port", "0"}, failed},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {"env"};
        argv.insert(argv.end(), c.environment.begin(), c.environment.end());
        argv.push_back(SimulatorRun::program());
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ChildProcess process(argv, dir.path());
        EXPECT_EQ(process.waitExit(kStartMs), 1) << c.environment[0];
        EXPECT_EQ(process.standardError(), c.errors) << c.environment.back();
    }
}

// The window run's status channel: its port and controller, and the end by the window.
TEST_F(SimulatorGui, EscapeEndsTheProgram) {
    ASSERT_EQ(startServing(), 0);
    ASSERT_EQ(shell(xdotool("mousemove 320 240 key Escape")), 0);
    EXPECT_EQ(simulator.waitExit(5000), 0);
    const service::StatusLog status = simulator.status();
    EXPECT_EQ(status.port(), support::kSimulatorPort);
    EXPECT_EQ(status.connections(), 1u);
    EXPECT_EQ(status.end().line(), service::StatusEvent::end("closed", 0).line());
}

TEST_F(SimulatorGui, CloseButtonEndsTheProgram) {
    ASSERT_EQ(startServing(), 0);
    ASSERT_TRUE(requestWindowClose("Orvex"));
    EXPECT_EQ(simulator.waitExit(5000), 0);
    EXPECT_EQ(simulator.status().end().line(), service::StatusEvent::end("closed", 0).line());
}

TEST_F(SimulatorGui, ScreenShowsTrackAndRobotWhereTheCameraPutsThem) {
    const int id = startServing();
    ASSERT_EQ(id, 0);
    Controller::Pose pose;
    ASSERT_TRUE(controller.pollPose(id, pose));
    sleepMs(300);  // a few more frames with the robot in them
    Screenshot shot;
    ASSERT_TRUE(shot.take(dir.path()));

    const Screenshot::Rgb white{255, 255, 255};
    const Screenshot::Rgb green{0, 255, 0};
    const Screenshot::Rgb black{0, 0, 0};
    // The wall from (-2, 1.7) to (-1, 1.7) and the floor line from (1, -1.5) to (2, -1.5).
    for (float x : {-1.9f, -1.5f, -1.1f}) {
        const Pixel p = projected(x, 1.7f);
        EXPECT_TRUE(shot.near(p.x, p.y, 1, white)) << "wall at x " << x;
        EXPECT_EQ(shot.pixel(p.x, p.y + 10), black);
        EXPECT_EQ(shot.pixel(p.x, p.y - 10), black);
    }
    for (float x : {1.1f, 1.5f, 1.9f}) {
        const Pixel p = projected(x, -1.5f);
        EXPECT_TRUE(shot.near(p.x, p.y, 1, green)) << "floor line at x " << x;
        EXPECT_EQ(shot.pixel(p.x, p.y - 10), black);
    }
    // Beyond the ends of the wall nothing is drawn.
    const Pixel beyond = projected(-0.8f, 1.7f);
    EXPECT_FALSE(shot.near(beyond.x, beyond.y, 1, white));

    // The outline's corners at angles 0 and 180 degrees, and an empty centre.
    for (float dx : {0.125f, -0.125f}) {
        const Pixel p = projected(pose.x + dx, pose.y);
        EXPECT_TRUE(shot.near(p.x, p.y, 1, white)) << "outline at dx " << dx;
    }
    const Pixel centre = projected(pose.x, pose.y);
    EXPECT_EQ(shot.pixel(centre.x, centre.y), black);
}

TEST_F(SimulatorGui, KeyCAndRightClickQueueEventsForControllers) {
    const int first = startServing();
    ASSERT_EQ(first, 0);
    const int second = controller.createRobot(0);
    ASSERT_EQ(second, 1);

    ASSERT_EQ(shell(xdotool("mousemove 320 240 key c")), 0);
    for (int id : {first, second}) {
        const std::vector<Controller::Event> events = awaitEvents(id);
        ASSERT_EQ(events.size(), 1u) << "robot " << id;
        EXPECT_EQ(events[0].code, 1);
        EXPECT_EQ(events[0].creator, 0);
        EXPECT_FLOAT_EQ(events[0].x, 0);
    }

    Controller::Pose pose;
    ASSERT_TRUE(controller.pollPose(first, pose));
    const Pixel p = clickPixel(pose.x, pose.y);
    ASSERT_EQ(
        shell(xdotool("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 3")),
        0);
    const std::vector<Controller::Event> events = awaitEvents(first);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, 0);
    EXPECT_EQ(events[0].creator, 3);
    EXPECT_NEAR(events[0].x, pose.x, 0.02f);
    EXPECT_NEAR(events[0].y, pose.y, 0.02f);
}

TEST_F(SimulatorGui, ShiftClickAfterADigitMovesTheSelectedRobot) {
    ASSERT_EQ(startServing(), 0);
    ASSERT_EQ(controller.createRobot(0), 1);
    Controller::Pose before;
    ASSERT_TRUE(controller.pollPose(0, before));

    ASSERT_EQ(shell(xdotool("mousemove 320 240 key 1")), 0);
    ASSERT_EQ(shell(xdotool("keydown shift mousemove 400 300 click 1 keyup shift")), 0);
    // Pixel (400, 300) is world (0.625, -0.5).
    Controller::Pose moved;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        ASSERT_TRUE(controller.pollPose(1, moved));
        if (std::abs(moved.x - 0.625f) < 1e-4f) {
            break;
        }
        sleepMs(50);
    } while (std::chrono::steady_clock::now() < deadline);
    EXPECT_NEAR(moved.x, 0.625f, 1e-4f);
    EXPECT_NEAR(moved.y, -0.5f, 1e-4f);
    Controller::Pose after;
    ASSERT_TRUE(controller.pollPose(0, after));
    EXPECT_FLOAT_EQ(after.x, before.x);
    EXPECT_FLOAT_EQ(after.y, before.y);
}

// Minimising needs a window manager; twm takes over the running window.
// The window host treats the slots as the headless one does: after a controller left and its
// slot was taken again while nine others hold half a message, an eleventh is closed at once.
TEST_F(SimulatorGui, TheEleventhControllerIsClosedAtOnceAfterASlotWasTakenAgain) {
    ASSERT_GE(startServing(), 0);
    controller.connection.close();
    const int ms = support::msUntilEleventhIsClosed(support::kSimulatorPort, 3000);
    EXPECT_GE(ms, 0) << simulator.standardError();
    EXPECT_LT(ms, 1000);
}

TEST_F(SimulatorGui, MinimisedWindowServesNothingUntilRestored) {
    ASSERT_EQ(startServing(), 0);
    // Only the X server's built-in font, so no font package is needed.
    dir.write("twmrc",
              "NoGrabServer\nRandomPlacement\nTitleFont \"fixed\"\nResizeFont \"fixed\"\n"
              "MenuFont \"fixed\"\nIconFont \"fixed\"\nIconManagerFont \"fixed\"\n");
    ChildProcess twm({"twm", "-f", dir.path() + "/twmrc"}, dir.path());
    sleepMs(1000);
    ASSERT_TRUE(twm.running()) << twm.standardError();
    ASSERT_EQ(shell(xdotool("search --name '^Orvex$' windowminimize --sync")), 0);
    sleepMs(500);  // the window manager marks the window iconic after unmapping it

    controller.connection.replyWaitMs = 1500;
    Controller::Pose pose;
    const int number = controller.sendPollSensors(0);
    EXPECT_FALSE(controller.awaitPose(number, pose));  // no frames, no answers

    ASSERT_EQ(shell(xdotool("search --name '^Orvex$' windowmap --sync")), 0);
    controller.connection.replyWaitMs = 5000;
    EXPECT_TRUE(controller.awaitPose(number, pose));  // the waiting request is served now
    EXPECT_TRUE(controller.pollPose(0, pose));
}

}  // namespace
}  // namespace ORVEX::simulator::testing
