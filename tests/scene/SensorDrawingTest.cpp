#include <gtest/gtest.h>

#include "engine/FrameTime.h"
#include "engine/World.h"
#include "engine/sensors/IR.h"
#include "engine/sensors/IR360.h"
#include "scene/RecordingCanvas.h"
#include "scene/SensorDrawing.h"
#include "tests/engine/WorldTestSupport.h"

namespace ORVEX::scene {
namespace {

using engine::FrameTime;
using engine::IR;
using engine::IR360;
using engine::World;
using engine::testing::indexContacts;
using engine::testing::placeRobot;

// The draw shows the sample points the measurement probes, so their count and spacing show
// how the ray is sampled.
TEST(IR, SampleCountsAndHits) {
    World world;
    indexContacts(world);
    const FrameTime frame = FrameTime::fixed(50);
    RecordingCanvas canvas;
    IR shortRay(0, 1);
    shortRay.advance(world, 0, 0, 0, -1, frame);
    drawSensor(canvas, shortRay, 0, 0, 0);
    std::vector<float> v = canvas.vertices();
    ASSERT_EQ(v.size(), 40u);
    EXPECT_FLOAT_EQ(v[2], 0.05f);
    EXPECT_FLOAT_EQ(v[38], 0.95f);
    EXPECT_EQ(canvas.blockCount(Primitive::Points), 20);

    canvas.clear();
    IR longRay(0, 1.01f);
    longRay.advance(world, 0, 0, 0, -1, frame);
    drawSensor(canvas, longRay, 0, 0, 0);
    EXPECT_EQ(canvas.vertices().size(), 80u);

    // A robot whose rim is just beyond the short ray's last probe (0.95 + 0.05).
    placeRobot(world, 1.13f, 0);
    indexContacts(world);
    EXPECT_EQ(shortRay.update(world, 0, 0, 0, -1), 0);
    EXPECT_EQ(longRay.update(world, 0, 0, 0, -1), 1);
    IR sideways(90, 1.01f);
    EXPECT_EQ(sideways.update(world, 0, 0, 0, -1), 0);
    EXPECT_EQ(sideways.update(world, 0, 0, -90, -1), 1);

    canvas.clear();
    drawSensor(canvas, longRay, 0, 0, 0);
    EXPECT_EQ(canvas.vertices().size(), 80u);  // drawing shows the latest advance, not update
    canvas.clear();
    longRay.advance(world, 0, 0, 0, -1, frame);
    drawSensor(canvas, longRay, 0, 0, 0);
    EXPECT_LT(canvas.vertices().size(), 80u);  // stops at the first probe that hits
}

// An aimed sensor shows its probes in yellow, a sweeping one in the colour it finds; both
// leave the colour white.
TEST(IR360, DrawsTheProbesOfTheLatestAdvanceAtTheAngleItMeasuredAt) {
    for (const bool sweeping : {false, true}) {
        World world;
        indexContacts(world);
        RecordingCanvas canvas;
        IR360 sensor(0, 0.75f, sweeping);
        sensor.setTarget(-10, 0);
        sensor.advance(world, 0, 0, 0, -1, FrameTime::fixed(50));
        EXPECT_FLOAT_EQ(sensor.angle, -2.05f);
        drawSensor(canvas, sensor, 0, 0, 0);
        EXPECT_EQ(canvas.vertices().size(), 60u);  // 30 points
        EXPECT_EQ(canvas.vertices()[2], 0.025f);   // along the angle it measured at, before turning
        EXPECT_EQ(canvas.vertices()[3], 0.0f);
        if (sweeping) {
            EXPECT_EQ(canvas.calls().front().op, RecordingCanvas::Op::Begin);
        } else {
            EXPECT_EQ(canvas.calls().front().op, RecordingCanvas::Op::Color);
            EXPECT_EQ(canvas.calls().front().v[1], 1);  // yellow
        }
        EXPECT_EQ(canvas.currentColor(), (RecordingCanvas::Color{1, 1, 1, 1}));
    }
}

}  // namespace
}  // namespace ORVEX::scene
