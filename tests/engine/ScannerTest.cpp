#include <gtest/gtest.h>

#include <cmath>

#include "engine/Scanner.h"
#include "engine/Simulation.h"
#include "engine/shapes/Line.h"
#include "tests/engine/WorldTestSupport.h"

namespace ORVEX::engine {
namespace {

using testing::placeRobot;

class ScannerTest : public ::testing::Test {
  protected:
    ScannerTest() : robot(placeRobot(world, 0, 0, 0)) { enableScanner(robot); }

    // Steps the world until the scanner is idle; returns the frames taken, or -1.
    int runUntilIdle(int maxFrames = 2000) {
        for (int frame = 1; frame <= maxFrames; ++frame) {
            advanceAllRobots(world, fixedStep);
            if (robot.scanner.state == Scanner::kIdle) {
                return frame;
            }
        }
        return -1;
    }

    std::vector<int> cells() const {
        std::vector<int> out;
        EXPECT_TRUE(scanCells(robot, out));
        return out;
    }

    World world;
    Robot& robot;
    const FrameTime fixedStep = FrameTime::fixed(50);
};

TEST_F(ScannerTest, CellsBeforeTheFirstSweepAreBlocked) {
    EXPECT_EQ(cells(), std::vector<int>(9, kCellBlocked));
    const ScanStatus status = scanStatus(robot);
    EXPECT_FALSE(status.blocked);
    EXPECT_TRUE(status.idle);
}

TEST_F(ScannerTest, OpenSweepGivesNineFreeCells) {
    startScan(robot);
    EXPECT_EQ(robot.scanner.state, Scanner::kStart);
    std::vector<int> ignored;
    EXPECT_FALSE(scanCells(robot, ignored));
    EXPECT_FALSE(scanStatus(robot).idle);
    ASSERT_GT(runUntilIdle(), 0);
    EXPECT_EQ(cells(), std::vector<int>(9, kCellFree));
    ASSERT_EQ(robot.scanPoints.size(), 9u);
    for (size_t k = 0; k < 9; ++k) {
        const ScanPoint& p = robot.scanPoints[k];
        EXPECT_EQ(p.red, 0);
        EXPECT_EQ(p.green, 1);
        EXPECT_EQ(p.blue, 0);
        EXPECT_NEAR(std::hypot(p.x, p.y), 0.5f, 1e-5f);
        const float expected = static_cast<float>(-150 + 37.5 * k);
        EXPECT_NEAR(std::atan2(p.y, p.x) * 180 / M_PI, expected, 0.01) << k;
    }
    EXPECT_TRUE(robot.scanLines.empty());
    EXPECT_EQ(robot.scanSensor.targetAngle, 0);  // turned back to straight ahead
    EXPECT_EQ(robot.scanner.index, 9);
}

TEST_F(ScannerTest, SingleBlockedDirectionWidens) {
    // A short wall straight ahead, seen only in direction 4.
    world.shapes.push_back(std::make_unique<engine::Line>(0.5f, -0.1f, 0.5f, 0.1f));
    startScan(robot);
    ASSERT_GT(runUntilIdle(), 0);
    EXPECT_EQ(cells(), (std::vector<int>{2, 2, 1, 1, 0, 1, 1, 2, 2}));
    ASSERT_EQ(robot.scanPoints.size(), 9u);
    const float colours[9][3] = {{0, 1, 0}, {0, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 0, 0},
                                 {1, 1, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    for (size_t k = 0; k < 9; ++k) {
        EXPECT_EQ(robot.scanPoints[k].red, colours[k][0]) << k;
        EXPECT_EQ(robot.scanPoints[k].green, colours[k][1]) << k;
        EXPECT_EQ(robot.scanPoints[k].blue, colours[k][2]) << k;
    }
    // One run of hits, closed by a zero-length line at the first free direction after it.
    ASSERT_EQ(robot.scanLines.size(), 1u);
    const ScanLine& l = robot.scanLines[0];
    EXPECT_EQ(l.x1, l.x2);
    EXPECT_EQ(l.y1, l.y2);
    EXPECT_NEAR(l.x1, 0.4875f, 0.04f);  // hit fraction x range, near the wall
}

TEST_F(ScannerTest, AdjacentHitsAreJoinedByLines) {
    world.shapes.push_back(std::make_unique<engine::Line>(0.4f, -2, 0.4f, 2));
    startScan(robot);
    ASSERT_GT(runUntilIdle(), 0);
    EXPECT_EQ(cells(), (std::vector<int>{2, 1, 1, 0, 0, 0, 1, 1, 2}));
    // Hits at directions 3 .. 5: two joining lines and the closing zero-length one.
    ASSERT_EQ(robot.scanLines.size(), 3u);
    EXPECT_EQ(robot.scanLines[0].x2, robot.scanLines[1].x1);
}

TEST_F(ScannerTest, ChooseDirectionRefusesOutOfRangeAndBusy) {
    for (int k : {-1, 9}) {
        EXPECT_FALSE(chooseDirection(robot, k)) << k;
        EXPECT_EQ(robot.scanner.state, Scanner::kIdle);
        EXPECT_EQ(robot.scanner.chosenIndex, -1);
    }
    startScan(robot);
    for (int frame = 0; frame < 100; ++frame) {
        advanceAllRobots(world, fixedStep);
    }
    ASSERT_EQ(robot.scanner.state, Scanner::kSweeping);
    const size_t points = robot.scanPoints.size();
    EXPECT_FALSE(chooseDirection(robot, 4));
    EXPECT_EQ(robot.scanner.state, Scanner::kSweeping);
    EXPECT_EQ(robot.scanner.chosenIndex, -1);
    EXPECT_EQ(robot.scanPoints.size(), points);
    const float baseHeading = robot.scanner.baseHeading;
    robot.heading = 40;
    startScan(robot);  // ignored while busy
    EXPECT_EQ(robot.scanner.baseHeading, baseHeading);
}

TEST_F(ScannerTest, DriveStopsAfterHalfAUnit) {
    startScan(robot);
    ASSERT_GT(runUntilIdle(), 0);
    ASSERT_TRUE(chooseDirection(robot, 6));  // 75 degrees to the left
    EXPECT_EQ(robot.scanner.state, Scanner::kTurningRobot);
    ASSERT_EQ(robot.scanPoints.size(), 1u);  // the chosen direction only
    EXPECT_NEAR(std::atan2(robot.scanPoints[0].y, robot.scanPoints[0].x) * 180 / M_PI, 75, 0.01);
    ASSERT_GT(runUntilIdle(), 0);
    EXPECT_EQ(robot.heading, 75);
    const float moved = std::hypot(robot.x, robot.y);
    EXPECT_GT(moved, 0.5f);
    EXPECT_LE(moved, 0.5f + 0.0031f);
    EXPECT_EQ(robot.forward, 0);
    EXPECT_EQ(robot.turn, 0);
    EXPECT_EQ(robot.lastMove, kMoveStop);
    EXPECT_FALSE(scanStatus(robot).blocked);
    EXPECT_TRUE(scanStatus(robot).idle);
}

TEST_F(ScannerTest, DriveIntoAWallStopsThereBlocked) {
    world.shapes.push_back(std::make_unique<engine::Line>(0.3f, -2, 0.3f, 2));
    startScan(robot);
    ASSERT_GT(runUntilIdle(), 0);
    ASSERT_TRUE(chooseDirection(robot, 4));
    EXPECT_EQ(robot.scanPoints[0].red, 1);  // a blocked direction is drawn red
    ASSERT_GT(runUntilIdle(), 0);
    EXPECT_LT(robot.x, 0.3f - 0.1f);
    EXPECT_TRUE(robot.trackCollision);
    EXPECT_EQ(robot.forward, 0);
    const ScanStatus status = scanStatus(robot);
    EXPECT_TRUE(status.blocked);
    EXPECT_TRUE(status.idle);
    // A new scan clears the flag.
    startScan(robot);
    EXPECT_FALSE(scanStatus(robot).blocked);
}

// A robot standing in the way blocks the drive as a wall does; the scanner is free again
// for the next scan and choice.
TEST_F(ScannerTest, DriveBlockedByAnotherRobotEndsBlocked) {
    placeRobot(world, 0.4f, 0, 0);
    ASSERT_TRUE(chooseDirection(robot, 4));
    ASSERT_GT(runUntilIdle(), 0);
    EXPECT_LT(robot.x, 0.4f - 0.25f + 0.0031f);
    EXPECT_FALSE(robot.trackCollision);
    EXPECT_EQ(robot.forward, 0);
    EXPECT_TRUE(scanStatus(robot).blocked);
    EXPECT_TRUE(scanStatus(robot).idle);
    startScan(robot);
    EXPECT_EQ(robot.scanner.state, Scanner::kStart);
}

TEST_F(ScannerTest, OldWallContactEndsANewDriveAtOnce) {
    robot.trackCollision = true;  // not yet cleared by a sensor report
    ASSERT_TRUE(chooseDirection(robot, 4));
    ASSERT_EQ(robot.scanPoints.size(), 1u);  // cells not yet scanned are blocked: red
    EXPECT_EQ(robot.scanPoints[0].red, 1);
    EXPECT_EQ(robot.scanPoints[0].green, 0);
    EXPECT_EQ(runUntilIdle(), 2);  // frame 1 aligns, frame 2 moves once and stops
    EXPECT_TRUE(scanStatus(robot).blocked);
    EXPECT_FLOAT_EQ(robot.x, 0.003f);
}

TEST_F(ScannerTest, ScanWaitsUntilEnabled) {
    robot.scannerEnabled = false;
    startScan(robot);
    for (int frame = 0; frame < 5; ++frame) {
        advanceAllRobots(world, fixedStep);
    }
    EXPECT_EQ(robot.scanner.state, Scanner::kStart);
    enableScanner(robot);
    ASSERT_GT(runUntilIdle(), 0);
}

}  // namespace
}  // namespace ORVEX::engine
