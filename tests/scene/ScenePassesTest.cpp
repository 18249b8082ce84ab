#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/Simulation.h"
#include "engine/World.h"
#include "engine/shapes/Line.h"
#include "scene/RecordingCanvas.h"
#include "scene/ScenePasses.h"
#include "util/DeadlineTimer.h"

namespace ORVEX::scene {
namespace {

using scene::Primitive;
using scene::RecordingCanvas;
using Op = RecordingCanvas::Op;

// Radii of the circles drawn, taken from the first vertex of each circle (angle 1 step) and
// the centre (cx, cy): a Circle draws n separate segments starting at vertex 1.
std::vector<float> ringRadii(const RecordingCanvas& canvas, float cx, float cy) {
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
    drawLight(canvas, engine::Light{1, 2, 0.76f}, 0.5f, 0);
    const std::vector<float> radii = ringRadii(canvas, 1.5f, 2);
    ASSERT_EQ(radii.size(), 16u);
    EXPECT_NEAR(radii[0], 0.01f, 1e-5f);
    EXPECT_NEAR(radii[1], 0.06f, 1e-5f);
    EXPECT_NEAR(radii[15], 0.76f, 1e-5f);
    const auto c = colours(canvas);
    ASSERT_EQ(c.size(), 17u);
    EXPECT_FLOAT_EQ(c[0].r, 0.5f);
    EXPECT_NEAR(c[15].g, 0.001f, 1e-6f);
    EXPECT_EQ(c[16], (RecordingCanvas::Color{1, 1, 1, 1}));
}

TEST(DrawLight, SmallestLightDrawsSixteenEqualRings) {
    RecordingCanvas canvas;
    drawLight(canvas, engine::Light{0, 0, 0.01f}, 0, 0);
    const std::vector<float> radii = ringRadii(canvas, 0, 0);
    ASSERT_EQ(radii.size(), 16u);
    for (float r : radii) {
        EXPECT_NEAR(r, 0.01f, 1e-6f);
    }
}

// With a known view a light costs what can be seen of it: nothing outside the view (however
// large or however many), its last ring alone when all sixteen fall within one pixel, and
// all sixteen rings otherwise.
TEST(DrawLight, DrawsOnlyWhatTheViewShows) {
    const scene::ViewArea view{-2.5f, -2, 2.5f, 2, 0.01f};
    struct Case {
        const char* what;
        engine::Light light;
        size_t rings;
    };
    const Case cases[] = {
        {"outside", {10, 10, 1}, 0},
        {"huge, around the view: its innermost ring alone", {0, 0, 1e20f}, 1},
        {"not a number", {0, 0, NAN}, 0},
        {"within a pixel", {1, 1, 0.015f}, 1},
        {"seen", {1, 1, 0.5f}, 16},
    };
    for (const Case& c : cases) {
        RecordingCanvas canvas;
        canvas.setView(view);
        drawLight(canvas, c.light, 0, 0);
        EXPECT_EQ(ringRadii(canvas, c.light.x, c.light.y).size(), c.rings) << c.what;
    }
}

TEST(DrawPulse, GrowsWithTheProgressOfItsLatestAdvance) {
    engine::Pulse pulse;
    pulse.radius = 0.5f;
    pulse.red = 1;
    pulse.green = 0;
    pulse.blue = 0.5f;
    pulse.progress = 0;  // just started: radius 0.01
    RecordingCanvas canvas;
    drawPulse(canvas, pulse);
    ASSERT_EQ(ringRadii(canvas, 0, 0).size(), 1u);
    EXPECT_NEAR(ringRadii(canvas, 0, 0)[0], 0.01f, 0.005f);
    EXPECT_EQ(colours(canvas)[0], (RecordingCanvas::Color{1, 0, 0.5f, 1}));
    EXPECT_EQ(canvas.currentColor(), (RecordingCanvas::Color{1, 1, 1, 1}));

    pulse.progress = 1;  // its time is up: full radius
    canvas.clear();
    drawPulse(canvas, pulse);
    EXPECT_NEAR(ringRadii(canvas, 0, 0)[0], 0.5f, 1e-5f);
}

TEST(WorldPass, RetiresOnePulsePerFrame) {
    Random random;
    engine::World world(random);
    for (float x : {1.0f, 2.0f, 3.0f}) {
        engine::Pulse pulse;
        pulse.x = x;
        pulse.radius = 0.25f;
        world.pulses.push_back(pulse);
    }
    world.pulses[2].timer.start();  // still running
    // Both others expired in the same frame: the first is drawn once more, the second not.
    RecordingCanvas canvas;
    engine::advancePulses(world);
    worldPass(canvas, world);
    EXPECT_EQ(canvas.blockCount(Primitive::Lines), 10);
    // Next frame: the first is gone, the second is drawn once more; the third is not reached.
    canvas.clear();
    engine::advancePulses(world);
    worldPass(canvas, world);
    EXPECT_EQ(canvas.blockCount(Primitive::Lines), 10);
    ASSERT_EQ(world.pulses.size(), 2u);
    EXPECT_FLOAT_EQ(world.pulses[0].x, 2);
    canvas.clear();
    engine::advancePulses(world);
    worldPass(canvas, world);
    EXPECT_EQ(canvas.blockCount(Primitive::Lines), 10);
    ASSERT_EQ(world.pulses.size(), 1u);
    EXPECT_FLOAT_EQ(world.pulses[0].x, 3);
    // Drawing only reads: a second drawing of the same frame is the same.
    RecordingCanvas again;
    worldPass(again, world);
    EXPECT_EQ(again.calls().size(), canvas.calls().size());
    EXPECT_EQ(world.pulses.size(), 1u);
}

TEST(MessagePass, ShowsMessagesUntilTheirExpiryRetiringOnePerFrame) {
    engine::InfoDisplay display;
    display.addMessage("first", 1, 2, 0);
    display.addMessage("second", 3, 4, 0);
    display.addMessage("later", 5, 6, 2000);
    RecordingCanvas canvas;
    display.advanceMessages(4999);
    messagePass(canvas, display);
    ASSERT_EQ(canvas.calls().size(), 3u);
    EXPECT_EQ(canvas.calls()[0].text, "first");
    EXPECT_FLOAT_EQ(canvas.calls()[0].v[0], 1);
    EXPECT_FLOAT_EQ(canvas.calls()[0].v[1], 2);

    canvas.clear();
    display.advanceMessages(5000);  // "first" drawn a last time; nothing behind it
    messagePass(canvas, display);
    ASSERT_EQ(canvas.calls().size(), 1u);
    EXPECT_EQ(canvas.calls()[0].text, "first");

    canvas.clear();
    display.advanceMessages(5000);
    messagePass(canvas, display);
    ASSERT_EQ(canvas.calls().size(), 1u);
    EXPECT_EQ(canvas.calls()[0].text, "second");
    display.advanceMessages(5000);
    ASSERT_EQ(display.messages.size(), 1u);
    EXPECT_EQ(display.messages[0].text, "later");
}

// A scene with one of everything the frame draws, each recognisable in the recording.
class DrawSceneTest : public ::testing::Test {
  protected:
    DrawSceneTest() {
        engine::Entity entity;
        entity.x = 1;
        entity.y = 1;
        entity.value = 1;  // green square
        world.entities.push_back(entity);
        world.lights.push_back({-1, -1, 0.3f});
        world.shapes.push_back(std::make_unique<engine::Line>(-2, 1.5f, 2, 1.5f));
        engine::Pulse pulse;
        pulse.red = 1;
        pulse.green = 0;
        pulse.blue = 0;
        pulse.timer.start();
        world.pulses.push_back(pulse);
        auto robot = std::make_unique<engine::Robot>();
        robot->bodyShapes.push_back(std::make_unique<engine::Line>(0, 0, 0.1f, 0));
        robot->forward = 1;
        world.robots.push_back(std::move(robot));
        display.addMessage("hello", 0, 0.2f, processClockMs());
    }

    // One frame of one second: the advance, then the drawing.
    void frame(bool paused, bool labels = false) {
        engine::advanceWorld(world, display, engine::FrameTime::fixed(1), paused);
        drawScene(canvas, world, display, paused, labels);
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
    int firstCallOf(Op op) const {
        return firstCall([op](const RecordingCanvas::Call& c) { return c.op == op; });
    }

    Random random;
    engine::World world{random};
    engine::InfoDisplay display;
    RecordingCanvas canvas;
};

TEST_F(DrawSceneTest, DrawsInFrameOrderAndEndsWhite) {
    frame(false);
    const int entity = firstColour(0, 1, 0);
    const int light = firstColour(0.5f, 0.5f, 0.5f);
    const int track = firstVertexAt(2, 1.5f);
    const int pulse = firstColour(1, 0, 0);
    const int robot = firstVertexAt(0.25f, 0);  // the outline, drawn after the 0.15 move
    const int message = firstCallOf(Op::Text);
    ASSERT_NE(entity, -1);
    EXPECT_LT(entity, light);
    EXPECT_LT(light, track);
    EXPECT_LT(track, pulse);
    EXPECT_LT(pulse, robot);
    EXPECT_LT(robot, message);
    EXPECT_EQ(canvas.calls()[message].text, "hello");
    EXPECT_EQ(firstCallOf(Op::ScreenText), -1);
    EXPECT_EQ(canvas.currentColor(), (RecordingCanvas::Color{1, 1, 1, 1}));
    EXPECT_EQ(world.frameCount, 1);
    EXPECT_DOUBLE_EQ(world.simulatedSeconds, 1.0);
}

TEST_F(DrawSceneTest, MotionFollowsTheFrameTime) {
    // forward 1 moves 0.15 units in a frame of one second, 0.003 in one of 1/50 s.
    frame(false);
    EXPECT_NEAR(world.robots[0]->x, 0.15f, 1e-6f);
    engine::advanceWorld(world, display, engine::FrameTime::fixed(50));
    EXPECT_NEAR(world.robots[0]->x, 0.153f, 1e-6f);
}

TEST_F(DrawSceneTest, PausedHoldsTheRobotsButStillShowsThemWithTheHintInACorner) {
    frame(true);
    EXPECT_FLOAT_EQ(world.robots[0]->x, 0);
    EXPECT_NE(firstVertexAt(0.1f, 0), -1);  // the outline where the robot stands
    const int hint = firstCallOf(Op::ScreenText);
    ASSERT_NE(hint, -1);
    EXPECT_EQ(canvas.calls()[hint].text, kPausedText);
    EXPECT_FLOAT_EQ(canvas.calls()[hint].v[0], kPausedTextColumn);
    EXPECT_FLOAT_EQ(canvas.calls()[hint].v[1], kPausedTextRow);
    EXPECT_LT(firstVertexAt(0.1f, 0), hint);  // after the robots
    EXPECT_EQ(firstCallOf(Op::Text), hint + 1);
    EXPECT_EQ(canvas.calls().back().text, "hello");
    EXPECT_EQ(world.frameCount, 1);  // time still passes for entities, pulses and messages
}

TEST_F(DrawSceneTest, LabelsWriteEachRobotsIdBesideItOnlyWhenAsked) {
    auto second = std::make_unique<engine::Robot>();
    second->id = 7;
    second->x = -1;
    second->y = 0.5f;
    world.robots.push_back(std::move(second));
    auto texts = [](const RecordingCanvas& recording) {
        std::vector<RecordingCanvas::Call> found;
        for (const auto& call : recording.calls()) {
            if (call.op == Op::Text && call.text != "hello") {
                found.push_back(call);
            }
        }
        return found;
    };
    frame(false);
    EXPECT_TRUE(texts(canvas).empty());

    canvas = RecordingCanvas();
    frame(false, true);
    const std::vector<RecordingCanvas::Call> labels = texts(canvas);
    ASSERT_EQ(labels.size(), 2u);
    for (size_t i = 0; i < labels.size(); ++i) {
        const engine::Robot& robot = *world.robots[i];
        EXPECT_EQ(labels[i].text, std::to_string(robot.id));
        // Right of the rim, about level with the centre.
        EXPECT_GT(labels[i].v[0], robot.x + robot.radius);
        EXPECT_LT(labels[i].v[0], robot.x + robot.radius + 0.1f);
        EXPECT_NEAR(labels[i].v[1], robot.y, 0.1f);
    }
    const int outline = firstVertexAt(world.robots[0]->x + 0.1f, world.robots[0]->y);
    ASSERT_NE(outline, -1);
    EXPECT_LT(outline, firstCallOf(Op::Text));  // after the robots
    EXPECT_EQ(canvas.currentColor(), (RecordingCanvas::Color{1, 1, 1, 1}));
}

TEST(DrawScene, EmptyWorldDrawsNothing) {
    Random random;
    engine::World world(random);
    engine::InfoDisplay display;
    RecordingCanvas canvas;
    engine::advanceWorld(world, display, engine::FrameTime::fixed(50));
    drawScene(canvas, world, display, false);
    EXPECT_TRUE(canvas.calls().empty());
}

}  // namespace
}  // namespace ORVEX::scene
