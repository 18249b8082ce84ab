/*
 * Draws robots and scan maps onto a recording canvas and checks the vertices, block counts and the
 * colour left behind. The first test runs a whole step before drawing, while the second sets the
 * stored headings by hand and calls drawRobot alone, so no advance can overwrite them. The scan
 * map test passes its points and lines directly and needs no world.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/FrameTime.h"
#include "engine/World.h"
#include "engine/sensors/LineSensor.h"
#include "engine/shapes/Triangle.h"
#include "scene/RecordingCanvas.h"
#include "scene/RobotDrawing.h"
#include "scene/ScanMapDrawing.h"
#include "tests/engine/WorldTestSupport.h"
#include "tests/scene/StepAndDraw.h"

namespace ORVEX::scene {
namespace {

using engine::FrameTime;
using engine::Robot;
using engine::World;
using engine::testing::placeRobot;

TEST(Simulation, DrawsOutlineAndSensorsAtThePose) {
    World world;
    Robot& robot = placeRobot(world, 1, 2, 90);
    // Base 0.2 and height 0.3: at heading 90 one base end lies half the base to the left, at x = 1
    // - 0.1 = 0.9, with y still 2.
    robot.bodyShapes.push_back(std::make_unique<engine::Triangle>(0, 0, 0.2f, 0.3f));
    robot.addSensor(std::make_unique<engine::LineSensor>(0.1f, 0));
    RecordingCanvas canvas;
    testing::stepAllRobots(world, canvas, FrameTime::fixed(50));
    const std::vector<float> v = canvas.vertices();
    ASSERT_GE(v.size(), 6u);
    EXPECT_NEAR(v[0], 0.9f, 1e-6f);  // base end to the left of heading 90
    EXPECT_NEAR(v[1], 2, 1e-6f);
    EXPECT_EQ(canvas.blockCount(Primitive::Lines), 1 + 10);  // triangle, circle
    EXPECT_EQ(canvas.currentColor(), (RecordingCanvas::Color{1, 1, 1, 1}));
}

// The outline shows the heading the sensors measured at while the robot has not turned since
// the advance ended (the scanner turns it after they measured), and the heading it has once
// something else turned it (the mouse, a paused frame).
TEST(Simulation, DrawsTheMeasuredHeadingUntilTheRobotTurnsAgain) {
    struct Case {
        const char* what;
        float heading, measured, advanced;
        float shown;
    };
    // In the first case heading equals advanced (30), so the measured 90 is shown. In the second,
    // 0 differs from 30, so the current heading wins.
    const Case cases[] = {
        {"turned by the scanner after measuring", 30, 90, 30, 90},
        {"turned since the advance", 0, 90, 30, 0},
    };
    for (const Case& c : cases) {
        World world;
        Robot& robot = placeRobot(world, 0, 0, c.heading);
        robot.measuredHeading = c.measured;
        robot.advancedHeading = c.advanced;
        robot.bodyShapes.push_back(std::make_unique<engine::Triangle>(0, 0, 0.2f, 0.3f));
        RecordingCanvas canvas;
        drawRobot(canvas, robot);
        const std::vector<float> v = canvas.vertices();
        // Three edges of two vertices with two floats each. Stopping here on a mismatch keeps the
        // reads of v[6] and v[7] in bounds.
        ASSERT_EQ(v.size(), 12u) << c.what;
        // Converts degrees to radians. For 90 the apex is (0, 0.3); drawing at 30 instead would
        // put it near (0.26, 0.15), far outside the tolerance.
        const float a = c.shown * 0.017453292f;
        EXPECT_NEAR(v[6], 0.3f * std::cos(a), 1e-6f) << c.what;  // the apex
        EXPECT_NEAR(v[7], 0.3f * std::sin(a), 1e-6f) << c.what;
    }
}

TEST(ScanMap, DrawsPointsThenLines) {
    RecordingCanvas canvas;
    // Empty lists must add no vertices and still leave the colour white.
    drawScanMap(canvas, {}, {});
    EXPECT_TRUE(canvas.vertices().empty());
    EXPECT_EQ(canvas.currentColor(), (RecordingCanvas::Color{1, 1, 1, 1}));

    canvas.clear();
    // The point becomes a 0.1 square with its corner at (1, 2). Its four vertices must precede the
    // line's two, which fixes the drawing order.
    drawScanMap(canvas, {{1, 2, 1, 1, 0}}, {{0, 0, 1, 1}});
    EXPECT_EQ(canvas.blockCount(Primitive::Quads), 1);
    EXPECT_EQ(canvas.blockCount(Primitive::Lines), 1);
    EXPECT_EQ(canvas.vertices(),
              (std::vector<float>{1, 2, 1.1f, 2, 1.1f, 2.1f, 1, 2.1f, 0, 0, 1, 1}));
    EXPECT_EQ(canvas.currentColor(), (RecordingCanvas::Color{1, 1, 1, 1}));
    EXPECT_EQ(canvas.currentLineWidth(), 1);
    // The final width of 1 cannot show that the lines were drawn wide, so the recorded calls are
    // searched for a width of 4.
    bool wide = false;
    for (const auto& call : canvas.calls()) {
        wide = wide || (call.op == RecordingCanvas::Op::LineWidth && call.v[0] == 4);
    }
    EXPECT_TRUE(wide);
}

}  // namespace
}  // namespace ORVEX::scene
