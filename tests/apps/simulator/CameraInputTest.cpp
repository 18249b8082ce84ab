/*
 * Checks how window pixels, wheel steps, clicks and keys become camera moves, robot selections,
 * pulses and robot events, without opening a window. The mapping and camera tests work on plain
 * values, while the fixture's tests feed Input by hand and read the results back from the world
 * its engine was built on. Input keeps state from call to call (held keys, the drag, the pause),
 * so the order of calls within a test is part of what it checks.
 */
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <memory>

#include "apps/simulator/Camera.h"
#include "apps/simulator/Input.h"
#include "apps/simulator/KeyMap.h"
#include "engine/Engine.h"
#include "engine/World.h"

namespace ORVEX::simulator {
namespace {

// The centre of the 640 by 480 window, pixel (320, 240), is the world's origin, and world y grows
// upwards while pixels count downwards. At the start zoom, z = -5, the half sizes are 2.5 and 2.0.
TEST(CursorToWorld, MapsTheWindowPixelsAtTheStartZoom) {
    struct Case {
        CursorPoint cursor;
        float x, y;
    };
    const Case cases[] = {
        {{320, 240}, 0.0f, 0.0f},
        {{640, 240}, 2.5f, 0.0f},
        {{320, 0}, 0.0f, 2.0f},
        {{0, 480}, -2.5f, -2.0f},
    };
    const Camera camera;
    for (const Case& c : cases) {
        const WorldPoint p = cursorToWorld(camera, c.cursor);
        EXPECT_FLOAT_EQ(p.x, c.x) << c.cursor.x << "," << c.cursor.y;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.cursor.x << "," << c.cursor.y;
    }
}

TEST(CursorToWorld, FollowsPanAndZoom) {
    Camera camera;
    camera.x = 1;
    camera.y = -0.5f;
    camera.z = -3;  // two units closer: half sizes 1.5 and 1.0
    const WorldPoint p = cursorToWorld(camera, {640, 0});
    // The camera's offset is subtracted from the point: the right edge gives 1.5 - 1 = 0.5 and the
    // top edge 1.0 - (-0.5) = 1.5. Both half sizes are 1.0 smaller than at the start zoom, so they
    // do not shrink by the same ratio.
    EXPECT_FLOAT_EQ(p.x, 1.5f - 1);
    EXPECT_FLOAT_EQ(p.y, 1.0f + 0.5f);
}

// Just the sign of the wheel value counts: 1, 120 and 0.5 each move z by 0.1. From -5, one notch
// gives -4.9 and 49 more reach 0, where the camera goes on to positive z instead of stopping. The
// tolerance covers the rounding error that the repeated float additions gather.
TEST(Camera, WheelNotchesMoveTheCameraWithoutLimit) {
    Camera camera;
    camera.wheel(1);
    EXPECT_FLOAT_EQ(camera.z, -4.9f);
    for (int i = 1; i < 50; ++i) {
        camera.wheel(120);
    }
    EXPECT_NEAR(camera.z, 0.0f, 1e-4f);
    camera.wheel(0.5);
    EXPECT_NEAR(camera.z, 0.1f, 1e-4f);
    camera.wheel(-1);
    camera.wheel(-1);
    EXPECT_NEAR(camera.z, -0.1f, 1e-4f);
}

// A pixel is worth 0.01 units at the start zoom, and y is flipped because pixels count downwards.
// The call also moves `last` to the new cursor, so the next pan measures from there.
TEST(Camera, PanMovesTheTrackWithTheCursor) {
    Camera camera;
    CursorPoint last{100, 100};
    camera.pan(last, {150, 80});  // 50 right, 20 up
    EXPECT_FLOAT_EQ(camera.x, 0.5f);
    EXPECT_FLOAT_EQ(camera.y, 0.2f);
    EXPECT_EQ(last.x, 150);
    EXPECT_EQ(last.y, 80);
}

// A key without a code gives -1, and both Shift keys share 0x10. Function keys are consecutive:
// F12 is 0x70 + 11 = 0x7B.
TEST(KeyMap, GivesVirtualKeyCodes) {
    struct Case {
        int glfwKey;
        int virtualKey;
    };
    const Case cases[] = {
        {GLFW_KEY_C, 0x43},     {GLFW_KEY_I, 0x49},          {GLFW_KEY_0, 0x30},
        {GLFW_KEY_9, 0x39},     {GLFW_KEY_ESCAPE, 0x1B},     {GLFW_KEY_F1, 0x70},
        {GLFW_KEY_F12, 0x7B},   {GLFW_KEY_LEFT_SHIFT, 0x10}, {GLFW_KEY_RIGHT_SHIFT, 0x10},
        {GLFW_KEY_SPACE, 0x20}, {GLFW_KEY_KP_0, 0x60},       {GLFW_KEY_KP_9, 0x69},
        {GLFW_KEY_UNKNOWN, -1}, {GLFW_KEY_MENU, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(virtualKeyFromGlfw(c.glfwKey), c.virtualKey) << c.glfwKey;
    }
}

// The page names keys by their place on the keyboard; each gets the code the native window
// gives the same key, and names that are no key get none.
TEST(KeyMap, GivesThePageTheNativeCodes) {
    struct Case {
        const char* code;
        int virtualKey;
    };
    // The near misses show that the whole name must match: a lower-case or second letter, a
    // two-digit number, a leading zero or an F number outside 1 to 24 gives -1.
    const Case cases[] = {
        {"KeyC", 0x43},
        {"KeyI", 0x49},
        {"KeyZ", 0x5A},
        {"Digit0", 0x30},
        {"Digit9", 0x39},
        {"Numpad0", 0x60},
        {"Numpad9", 0x69},
        {"F1", 0x70},
        {"F12", 0x7B},
        {"F24", 0x87},
        {"ShiftLeft", 0x10},
        {"ShiftRight", 0x10},
        {"Space", 0x20},
        {"Escape", 0x1B},
        {"ArrowLeft", 0x25},
        {"Equal", 0xBB},
        {"Minus", 0xBD},
        {"NumpadAdd", 0x6B},
        {"NumpadSubtract", 0x6D},
        {"", -1},
        {"Key", -1},
        {"Keyc", -1},
        {"KeyCC", -1},
        {"Digit10", -1},
        {"F0", -1},
        {"F01", -1},
        {"F25", -1},
        {"Numpad", -1},
        {"IntlBackslash", -1},
        {"ContextMenu", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(virtualKeyFromDomCode(c.code), c.virtualKey) << c.code;
    }
}

// A world holding `count` robots at (i, 0), ids 0, 1, 2, ...
class InputTest : public ::testing::Test {
  protected:
    // The world takes ownership of each robot. A second call would continue the ids but start
    // again at x = 0. The heading is not zero, so a test can notice a placement that resets it.
    void addRobots(int count) {
        for (int i = 0; i < count; ++i) {
            auto robot = std::make_unique<engine::Robot>();
            robot->id = world.nextRobotId++;
            robot->x = static_cast<float>(i);
            robot->heading = 30;
            world.robots.push_back(std::move(robot));
        }
    }
    bool selected(int i) const { return world.robots[i]->selected; }

    // Members are initialised in the order they are declared: world is built from random, and
    // engine from world and display, so this order must stay.
    Random random;
    engine::World world{random};
    engine::InfoDisplay display;
    engine::Engine engine{world, display};
    Input input;
};

TEST_F(InputTest, SelectRobotPicksByPosition) {
    addRobots(3);
    selectRobot(engine, 2);
    EXPECT_FALSE(selected(0));
    EXPECT_FALSE(selected(1));
    EXPECT_TRUE(selected(2));
    input.keyDown(engine, 0x30);  // digit 0 selects the first, deselecting the third
    EXPECT_TRUE(selected(0));
    EXPECT_FALSE(selected(2));
    // An index past the last robot is accepted and leaves nothing selected.
    selectRobot(engine, 5);
    EXPECT_FALSE(selected(0) || selected(1) || selected(2));
}

// With two robots selected, the one earlier in the world's list moves. It takes the new position
// and keeps its heading.
TEST_F(InputTest, PlaceSelectedRobotMovesOnlyTheFirstSelected) {
    addRobots(3);
    world.robots[1]->selected = true;
    world.robots[2]->selected = true;
    placeSelectedRobot(engine, {0.5f, -1.5f});
    EXPECT_FLOAT_EQ(world.robots[1]->x, 0.5f);
    EXPECT_FLOAT_EQ(world.robots[1]->y, -1.5f);
    EXPECT_FLOAT_EQ(world.robots[1]->heading, 30);
    EXPECT_FLOAT_EQ(world.robots[2]->x, 2);
    EXPECT_FLOAT_EQ(world.robots[0]->x, 0);
}

TEST_F(InputTest, ShiftClickPlacesWithoutStartingADrag) {
    addRobots(2);
    input.leftButtonDown(engine, {400, 300});
    EXPECT_TRUE(input.dragging);
    input.leftButtonUp();
    EXPECT_FALSE(input.dragging);

    // Shift is not released again in this test, so both clicks below are Shift clicks.
    input.keyDown(engine, vk::kShift);
    input.leftButtonDown(engine, {400, 300});  // nothing selected: nothing moves
    EXPECT_FALSE(input.dragging);
    EXPECT_FLOAT_EQ(world.robots[1]->x, 1);

    input.keyDown(engine, 0x31);
    input.leftButtonDown(engine, {400, 300});
    EXPECT_FALSE(input.dragging);
    // Pixel (400, 300) is 80 right of the centre and 60 below it: 80 / 320 * 2.5 = 0.625 and -60 /
    // 240 * 2.0 = -0.5.
    EXPECT_FLOAT_EQ(world.robots[1]->x, 0.625f);
    EXPECT_FLOAT_EQ(world.robots[1]->y, -0.5f);
    EXPECT_FLOAT_EQ(world.robots[0]->x, 0);
}

TEST_F(InputTest, DragPansOncePerFollowUntilRelease) {
    input.leftButtonDown(engine, {10, 10});
    // The first call pans 20 pixels * 0.01 = 0.2; the second finds the cursor where it was and
    // adds nothing. After the release, the move to 90 must not pan at all.
    input.followDrag({30, 10});
    input.followDrag({30, 10});
    EXPECT_FLOAT_EQ(input.camera.x, 0.2f);
    input.leftButtonUp();
    input.followDrag({90, 10});
    EXPECT_FLOAT_EQ(input.camera.x, 0.2f);
}

TEST_F(InputTest, SignalAtCursorReachesRobotsWithinTwoUnits) {
    addRobots(3);  // at x = 0, 1, 2
    world.robots[2]->x = 3.5f;
    signalAtCursor(engine, {1.0f, 1.5f});  // distances 1.80, 1.5, 2.92
    ASSERT_EQ(world.pulses.size(), 1u);
    const engine::Pulse& pulse = world.pulses[0];
    EXPECT_FLOAT_EQ(pulse.x, 1.0f);
    EXPECT_FLOAT_EQ(pulse.y, 1.5f);
    EXPECT_FLOAT_EQ(pulse.radius, 0.25f);
    EXPECT_EQ(pulse.red + pulse.green + pulse.blue, 3.0f);
    ASSERT_EQ(world.robots[0]->events.size(), 1u);
    ASSERT_EQ(world.robots[1]->events.size(), 1u);
    EXPECT_TRUE(world.robots[2]->events.empty());
    EXPECT_EQ(world.robots[1]->events[0].code, 0);
    EXPECT_EQ(world.robots[1]->events[0].creator, 3);
    EXPECT_FLOAT_EQ(world.robots[1]->events[0].y, 1.5f);
}

TEST_F(InputTest, RightClickWithoutRobotsStillLeavesAPulse) {
    input.rightButtonDown(engine, {320, 240});
    ASSERT_EQ(world.pulses.size(), 1u);
    EXPECT_FLOAT_EQ(world.pulses[0].x, 0);
}

TEST_F(InputTest, KeysCAndIReachEveryRobotOnEveryRepeat) {
    addRobots(2);
    world.robots[1]->x = 50;
    input.keyDown(engine, vk::kC);
    input.keyDown(engine, vk::kC);  // auto-repeat
    input.keyUp(vk::kC);
    input.keyDown(engine, vk::kI);
    for (const auto& robot : world.robots) {
        ASSERT_EQ(robot->events.size(), 3u);
        EXPECT_EQ(robot->events[0].code, 1);
        EXPECT_EQ(robot->events[1].code, 1);
        EXPECT_EQ(robot->events[2].code, -1);
        EXPECT_EQ(robot->events[2].creator, 0);
        EXPECT_FLOAT_EQ(robot->events[2].x, 0);
    }
}

// Taking the chord uses up both keys, so each must be pressed again before it fires once more.
// Either key may come first: the second round starts with F12.
TEST_F(InputTest, ResetChordFiresOncePerPressOfThePair) {
    input.keyDown(engine, vk::kF1);
    EXPECT_FALSE(input.takeResetChord());
    input.keyDown(engine, vk::kF12);
    EXPECT_TRUE(input.takeResetChord());
    EXPECT_FALSE(input.takeResetChord());  // both entries were cleared
    input.keyDown(engine, vk::kF12);       // auto-repeat of F12 alone
    EXPECT_FALSE(input.takeResetChord());
    input.keyDown(engine, vk::kF1);
    EXPECT_TRUE(input.takeResetChord());
}

// The toggle needs the key to go from up to down, so an auto-repeat must not undo the pause,
// whereas C sends an event on each repeat.
TEST_F(InputTest, SpaceTogglesPauseOncePerPress) {
    EXPECT_FALSE(input.paused);
    input.keyDown(engine, vk::kSpace);
    input.keyDown(engine, vk::kSpace);  // auto-repeat
    EXPECT_TRUE(input.paused);
    input.keyUp(vk::kSpace);
    input.keyDown(engine, vk::kSpace);
    EXPECT_FALSE(input.paused);
}

// The key maps give -1 for a key without a code, so that value can reach these calls and must do
// nothing. The Escape request is kept apart from the held state and outlives the release.
TEST_F(InputTest, KeyTableIgnoresCodesOutsideIt) {
    input.keyDown(engine, -1);
    input.keyDown(engine, 256);
    input.keyUp(300);
    EXPECT_FALSE(input.isDown(-1));
    EXPECT_FALSE(input.escapeRequested());
    input.keyDown(engine, vk::kEscape);
    EXPECT_TRUE(input.isDown(vk::kEscape));
    input.keyUp(vk::kEscape);
    EXPECT_FALSE(input.isDown(vk::kEscape));
    EXPECT_TRUE(input.escapeRequested());  // a tap between two frames still counts
}

}  // namespace
}  // namespace ORVEX::simulator
