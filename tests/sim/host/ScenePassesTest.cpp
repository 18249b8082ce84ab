/*
 * Runs the drawing passes against a RecordingCanvas, which keeps the calls it receives, and reads
 * the result back as vertices, colours and texts. The tests go from single lights and pulses
 * through the world and message passes up to drawScene, which steps the world and then draws it.
 * The passes also change what they draw from: an expired pulse or message is removed after it has
 * been drawn once more. Several tests therefore run a pass repeatedly, clearing the canvas in
 * between, and check both the recording and the lists left behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "sim/graphics/Line.h"
#include "sim/graphics/RecordingCanvas.h"
#include "sim/host/ScenePasses.h"
#include "sim/world/World.h"

namespace ORVEX::host {
namespace {

using graphics::Primitive;
using graphics::RecordingCanvas;
using Op = RecordingCanvas::Op;

// Radii of the circles drawn, taken from the first vertex of each circle (angle 1 step) and
// the centre (cx, cy): a Circle draws n separate segments starting at vertex 1.
std::vector<float> ringRadii(const RecordingCanvas& canvas, float cx, float cy) {
    // This works only while the canvas holds nothing but circles of radius below 1. Any other
    // vertex in front would shift the groups of 40 floats. The distance is taken from the centre
    // the caller names, so a circle drawn in the wrong place shows up as a wrong radius.
    std::vector<float> radii;
    const std::vector<float> v = canvas.vertices();
    // Every circle of radius below 1 has 10 segments of two vertices: 40 floats. The second
    // vertex of the first segment lies at angle 0.
    for (size_t i = 0; i + 3 < v.size(); i += 40) {
        const float x = v[i + 2] - cx;
        const float y = v[i + 3] - cy;
        radii.push_back(std::sqrt(x * x + y * y));
    }
    return radii;
}

// Keeps the colours in the order they were set, so the index of a colour is the index of the ring
// drawn with it, and a final reset to white is the last entry.
std::vector<RecordingCanvas::Color> colours(const RecordingCanvas& canvas) {
    std::vector<RecordingCanvas::Color> out;
    for (const auto& call : canvas.calls()) {
        if (call.op == Op::Color) {
            out.push_back({call.v[0], call.v[1], call.v[2], call.v[3]});
        }
    }
    return out;
}

TEST(DrawLight, SixteenRingsFromGreyHalfDownToAlmostBlack) {
    RecordingCanvas canvas;
    // The arguments 0.5 and 0 shift the light, so its rings lie around (1.5, 2) and not (1, 2).
    // The radii run from 0.01 to the light's own 0.76 in 15 equal steps: 0.75 / 15 is 0.05, which
    // puts the second ring at 0.06.
    drawLight(canvas, world::Light{1, 2, 0.76f}, 0.5f, 0);
    const std::vector<float> radii = ringRadii(canvas, 1.5f, 2);
    ASSERT_EQ(radii.size(), 16u);
    EXPECT_NEAR(radii[0], 0.01f, 1e-5f);
    EXPECT_NEAR(radii[1], 0.06f, 1e-5f);
    EXPECT_NEAR(radii[15], 0.76f, 1e-5f);
    const auto c = colours(canvas);
    // Sixteen ring colours and then white, so that whatever is drawn next is not tinted by the
    // light.
    ASSERT_EQ(c.size(), 17u);
    EXPECT_FLOAT_EQ(c[0].r, 0.5f);
    EXPECT_NEAR(c[15].g, 0.001f, 1e-6f);
    EXPECT_EQ(c[16], (RecordingCanvas::Color{1, 1, 1, 1}));
}

// A radius of 0.01 is also where the rings start, so the step between them is 0. The rings then
// coincide, but their number stays at sixteen.
TEST(DrawLight, SmallestLightDrawsSixteenEqualRings) {
    RecordingCanvas canvas;
    drawLight(canvas, world::Light{0, 0, 0.01f}, 0, 0);
    const std::vector<float> radii = ringRadii(canvas, 0, 0);
    ASSERT_EQ(radii.size(), 16u);
    for (float r : radii) {
        EXPECT_NEAR(r, 0.01f, 1e-6f);
    }
}

TEST(DrawPulse, GrowsOverItsTimerAndReportsExpiry) {
    world::Pulse pulse;
    pulse.radius = 0.5f;
    pulse.red = 1;
    pulse.green = 0;
    pulse.blue = 0.5f;
    pulse.timer.start();  // just started: radius 0.01
    RecordingCanvas canvas;
    EXPECT_FALSE(drawPulse(canvas, pulse));
    ASSERT_EQ(ringRadii(canvas, 0, 0).size(), 1u);
    // The timer runs on real time, so the pulse may have grown a little between the start and the
    // drawing. That is why the tolerance is wider here than for the expired pulse below, whose
    // radius no longer changes.
    EXPECT_NEAR(ringRadii(canvas, 0, 0)[0], 0.01f, 0.005f);
    EXPECT_EQ(colours(canvas)[0], (RecordingCanvas::Color{1, 0, 0.5f, 1}));
    EXPECT_EQ(canvas.currentColor(), (RecordingCanvas::Color{1, 1, 1, 1}));

    pulse.timer.deadline = 0;  // long past: full radius
    canvas.clear();
    // The return value tells the caller that the pulse is over. It is still drawn, at full size,
    // in the call that reports this.
    EXPECT_TRUE(drawPulse(canvas, pulse));
    EXPECT_NEAR(ringRadii(canvas, 0, 0)[0], 0.5f, 1e-5f);
}

TEST(WorldPass, RetiresOnePulsePerFrame) {
    Random random;
    world::World world(random);
    for (float x : {1.0f, 2.0f, 3.0f}) {
        world::Pulse pulse;
        pulse.x = x;
        pulse.radius = 0.25f;
        world.pulses.push_back(pulse);
    }
    // The other two timers were never started and count as expired.
    world.pulses[2].timer.start();  // still running
    // Both others expired in the same frame: the first goes, the second is not drawn.
    RecordingCanvas canvas;
    worldPass(world, canvas);
    // A circle of this size has 10 segments, each a block of its own, so 10 blocks mean that
    // exactly one pulse was drawn.
    EXPECT_EQ(canvas.blockCount(Primitive::Lines), 10);
    ASSERT_EQ(world.pulses.size(), 2u);
    EXPECT_FLOAT_EQ(world.pulses[0].x, 2);
    // Next frame: the second is drawn once more and removed; the third is not reached.
    canvas.clear();
    worldPass(world, canvas);
    EXPECT_EQ(canvas.blockCount(Primitive::Lines), 10);
    ASSERT_EQ(world.pulses.size(), 1u);
    EXPECT_FLOAT_EQ(world.pulses[0].x, 3);
    canvas.clear();
    worldPass(world, canvas);
    EXPECT_EQ(canvas.blockCount(Primitive::Lines), 10);
    EXPECT_EQ(world.pulses.size(), 1u);
}

// A message added at second 1000 is still kept at 1004 and goes at 1005, after one last showing.
// Removing a message ends the pass, so those behind it are missing from that frame, even "later",
// which has not expired.
TEST(MessagePass, ShowsMessagesUntilTheirExpirySecondRetiringOnePerFrame) {
    world::InfoDisplay display;
    display.addMessage("first", 1, 2, 1000);
    display.addMessage("second", 3, 4, 1000);
    display.addMessage("later", 5, 6, 1002);
    RecordingCanvas canvas;
    messagePass(display, canvas, 1004);
    ASSERT_EQ(canvas.calls().size(), 3u);
    EXPECT_EQ(canvas.calls()[0].text, "first");
    EXPECT_FLOAT_EQ(canvas.calls()[0].v[0], 1);
    EXPECT_FLOAT_EQ(canvas.calls()[0].v[1], 2);
    EXPECT_EQ(display.messages.size(), 3u);

    canvas.clear();
    messagePass(display, canvas, 1005);  // "first" drawn, then removed; nothing behind it
    ASSERT_EQ(canvas.calls().size(), 1u);
    EXPECT_EQ(canvas.calls()[0].text, "first");
    ASSERT_EQ(display.messages.size(), 2u);

    canvas.clear();
    // The second has not changed, but "second" is retired now: removal goes by calls and does not
    // wait for the clock.
    messagePass(display, canvas, 1005);
    ASSERT_EQ(canvas.calls().size(), 1u);
    EXPECT_EQ(canvas.calls()[0].text, "second");
    ASSERT_EQ(display.messages.size(), 1u);
    EXPECT_EQ(display.messages[0].text, "later");
}

// A scene with one of everything the frame draws, each recognisable in the recording.
class DrawSceneTest : public ::testing::Test {
  protected:
    // The colours and coordinates differ so that a test can find each item by one call: green for
    // the entity, grey for the light's first ring, red for the pulse, and separate end points for
    // the track line and the robot's outline.
    DrawSceneTest() {
        world::Entity entity;
        entity.x = 1;
        entity.y = 1;
        entity.value = 1;  // green square
        world.entities.push_back(entity);
        world.lights.push_back({-1, -1, 0.3f});
        world.shapes.push_back(std::make_unique<graphics::Line>(-2, 1.5f, 2, 1.5f));
        world::Pulse pulse;
        pulse.red = 1;
        pulse.green = 0;
        pulse.blue = 0;
        pulse.timer.start();
        world.pulses.push_back(pulse);
        auto robot = std::make_unique<world::Robot>();
        robot->bodyShapes.push_back(std::make_unique<graphics::Line>(0, 0, 0.1f, 0));
        robot->forward = 1;
        world.robots.push_back(std::move(robot));
        // A rate of 1 frame a second gives the robot a step large enough to see. The message
        // starts one second before the display's next full second, so it is still fresh in the
        // frames drawn here.
        display.framesPerSecond = 1;
        display.addMessage("hello", 0, 0.2f, display.nextSecond - 1);
    }

    // Index of the first call matching `pred`, or -1.
    template <typename Pred>
    int firstCall(Pred pred) const {
        const auto& calls = canvas.calls();
        for (size_t i = 0; i < calls.size(); ++i) {
            if (pred(calls[i])) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // Exact comparison works because the colours looked for are 0, 0.5 and 1, which a float holds
    // exactly. Positions are computed, so the vertex search below allows a small error.
    int firstColour(float r, float g, float b) const {
        return firstCall([&](const RecordingCanvas::Call& c) {
            return c.op == Op::Color && c.v[0] == r && c.v[1] == g && c.v[2] == b;
        });
    }
    int firstVertexAt(float x, float y) const {
        return firstCall([&](const RecordingCanvas::Call& c) {
            return c.op == Op::Vertex && std::abs(c.v[0] - x) < 1e-5f &&
                   std::abs(c.v[1] - y) < 1e-5f;
        });
    }
    int firstText() const {
        return firstCall([](const RecordingCanvas::Call& c) { return c.op == Op::Text; });
    }

    // The world is built from random, so random has to be declared first.
    Random random;
    world::World world{random};
    world::InfoDisplay display;
    RecordingCanvas canvas;
};

TEST_F(DrawSceneTest, DrawsInFrameOrderAndEndsWhite) {
    drawScene(world, display, canvas, false, display.nextSecond);
    const int entity = firstColour(0, 1, 0);
    const int light = firstColour(0.5f, 0.5f, 0.5f);
    const int track = firstVertexAt(2, 1.5f);
    const int pulse = firstColour(1, 0, 0);
    const int robot = firstVertexAt(0.25f, 0);  // the outline, drawn after the 0.15 move
    const int message = firstText();
    // A missing item has the index -1, which is smaller than any real one. With the entity known
    // to be present, each comparison below also proves that the next item was drawn.
    ASSERT_NE(entity, -1);
    EXPECT_LT(entity, light);
    EXPECT_LT(light, track);
    EXPECT_LT(track, pulse);
    EXPECT_LT(pulse, robot);
    EXPECT_LT(robot, message);
    EXPECT_EQ(canvas.calls()[message].text, "hello");
    EXPECT_EQ(canvas.currentColor(), (RecordingCanvas::Color{1, 1, 1, 1}));
}

TEST_F(DrawSceneTest, StepUsesTheRateOfTheLastCompletedSecond) {
    // This frame completes a second, but the step comes first and still sees 1 frame/s:
    // forward 1 at 1 frame/s moves 0.15 units.
    drawScene(world, display, canvas, false, display.nextSecond);
    EXPECT_NEAR(world.robots[0]->x, 0.15f, 1e-6f);
    // The display starts its count at 1 and this frame makes it 2. Because the frame completes the
    // second, 2 becomes the new rate and the count starts again from 0.
    EXPECT_EQ(display.framesPerSecond, 2);
    EXPECT_EQ(display.framesThisSecond, 0);
}

TEST_F(DrawSceneTest, PausedSkipsTheStepAndShowsTheHint) {
    // The second passed in is not yet complete, so the frame is only added to the count and the
    // rate stays as it is.
    drawScene(world, display, canvas, true, display.nextSecond - 1);
    EXPECT_FLOAT_EQ(world.robots[0]->x, 0);
    // A robot that had not moved would have its outline end at (0.1, 0), so this shows that the
    // robot is not drawn while paused, and not merely that it stood still.
    EXPECT_EQ(firstVertexAt(0.1f, 0), -1);  // no outline
    const int hint = firstText();
    ASSERT_NE(hint, -1);
    EXPECT_EQ(canvas.calls()[hint].text, kPausedText);
    EXPECT_FLOAT_EQ(canvas.calls()[hint].v[0], 0);
    EXPECT_FLOAT_EQ(canvas.calls()[hint].v[1], 0);
    EXPECT_LT(firstColour(1, 0, 0), hint);   // after the world pass
    EXPECT_EQ(display.framesThisSecond, 2);  // frames are still counted
    EXPECT_EQ(canvas.calls().back().text, "hello");
}

TEST_F(DrawSceneTest, LabelsWriteEachRobotsIdBesideItOnlyWhenAsked) {
    auto second = std::make_unique<world::Robot>();
    second->id = 7;
    second->x = -1;
    second->y = 0.5f;
    world.robots.push_back(std::move(second));
    // The last argument is left out here, so this also checks that labels are off by default.
    drawScene(world, display, canvas, false, display.nextSecond - 1);
    std::vector<std::string> texts;
    for (const auto& call : canvas.calls()) {
        if (call.op == Op::Text) {
            texts.push_back(call.text);
        }
    }
    EXPECT_EQ(texts, std::vector<std::string>{"hello"});

    // A canvas of its own keeps the first frame's calls out of the search for labels.
    RecordingCanvas labelled;
    drawScene(world, display, labelled, false, display.nextSecond - 1, true);
    std::vector<RecordingCanvas::Call> labels;
    for (const auto& call : labelled.calls()) {
        if (call.op == Op::Text && call.text != "hello") {
            labels.push_back(call);
        }
    }
    ASSERT_EQ(labels.size(), 2u);
    for (size_t i = 0; i < labels.size(); ++i) {
        // The step comes before the drawing, so the position the robot has now is the one its
        // label was placed by. This holds for the first robot too, which moves in each of the two
        // frames.
        const world::Robot& robot = *world.robots[i];
        EXPECT_EQ(labels[i].text, std::to_string(robot.id));
        // Right of the rim, about level with the centre.
        EXPECT_GT(labels[i].v[0], robot.x + robot.radius);
        EXPECT_LT(labels[i].v[0], robot.x + robot.radius + 0.1f);
        EXPECT_NEAR(labels[i].v[1], robot.y, 0.1f);
    }
    EXPECT_EQ(labelled.currentColor(), (RecordingCanvas::Color{1, 1, 1, 1}));
}

TEST(DrawScene, EmptyWorldDrawsNothingButCountsTheFrame) {
    Random random;
    world::World world(random);
    world::InfoDisplay display;
    RecordingCanvas canvas;
    drawScene(world, display, canvas, false, 0);
    // Not even a colour is set: the return to white belongs to the items drawn and is absent when
    // there are none.
    EXPECT_TRUE(canvas.calls().empty());
    EXPECT_EQ(display.framesThisSecond, 2);
}

}  // namespace
}  // namespace ORVEX::host
