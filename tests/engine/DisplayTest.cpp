#include <gtest/gtest.h>

#include "engine/Entity.h"
#include "engine/InfoDisplay.h"
#include "scene/RecordingCanvas.h"

namespace ORVEX::engine {
namespace {

using scene::RecordingCanvas;

TEST(InfoDisplay, CountsFramesPerCalendarSecond) {
    InfoDisplay display;
    EXPECT_EQ(display.framesPerSecond, 1);
    EXPECT_EQ(display.speedFactor, 0.5f);
    const int64_t first = display.nextSecond;
    display.countFrame(first - 1);
    display.countFrame(first - 1);
    EXPECT_EQ(display.framesPerSecond, 1);  // still the first second
    display.countFrame(first);
    EXPECT_EQ(display.framesPerSecond, 4);  // the initial count of 1 and three frames
    EXPECT_EQ(display.nextSecond, first + 1);
    for (int i = 0; i < 9; ++i) {
        display.countFrame(first);
    }
    display.countFrame(first + 3);  // a late frame closes the second whenever it comes
    EXPECT_EQ(display.framesPerSecond, 10);
    EXPECT_EQ(display.nextSecond, first + 4);
    EXPECT_EQ(display.framesThisSecond, 0);
}

TEST(InfoDisplay, MessagesExpireFiveSecondsLaterOnTheWorldClock) {
    InfoDisplay display;
    display.addMessage("abc", 1, 2.2f, 1000);
    display.addMessage("", 0, 0, 1001);
    ASSERT_EQ(display.messages.size(), 2u);
    EXPECT_EQ(display.messages[0].text, "abc");
    EXPECT_EQ(display.messages[0].expiresAt, 6000);
    EXPECT_EQ(display.messages[0].x, 1);
    EXPECT_EQ(display.messages[0].y, 2.2f);
    EXPECT_EQ(display.messages[1].expiresAt, 6001);
    EXPECT_EQ(&InfoDisplay::instance(), &InfoDisplay::instance());
}

// At most one message retires per frame: it is shown once more in the frame its time came,
// together with the messages before it, and removed by the next frame's advance.
TEST(InfoDisplay, AdvanceRetiresOneMessagePerFrame) {
    InfoDisplay display;
    display.addMessage("first", 0, 0, 0);
    display.addMessage("second", 0, 0, 0);
    display.addMessage("later", 0, 0, 3000);
    display.advanceMessages(4999);
    EXPECT_EQ(display.messagesShown, 3u);
    display.advanceMessages(5000);
    EXPECT_EQ(display.messagesShown, 1u);  // "first" retires and hides the rest this frame
    EXPECT_TRUE(display.messages[0].retiring);
    display.advanceMessages(5000);
    ASSERT_EQ(display.messages.size(), 2u);
    EXPECT_EQ(display.messages[0].text, "second");
    EXPECT_EQ(display.messagesShown, 1u);
    display.advanceMessages(5000);
    display.advanceMessages(5000);
    ASSERT_EQ(display.messages.size(), 1u);
    EXPECT_EQ(display.messagesShown, 1u);
    EXPECT_FALSE(display.messages[0].retiring);
}

// The entity tests' hand on time.
ManualClock clock;

Entity makeEntity(int value, int lifetime) {
    clock.set(5000);
    Entity e;
    e.x = 1;
    e.y = 2;
    e.value = value;
    e.lifetime = lifetime;
    e.lifeTimer = DeadlineTimer(lifetime);
    e.lifeTimer.start(clock);
    e.respawnTimer = DeadlineTimer(100);
    e.respawnTimer.start(clock);
    return e;
}

void expire(DeadlineTimer& timer) {
    clock.set(timer.deadline);
}

// One frame of the entity: its life cycle, then its drawing.
void refresh(Entity& e, RecordingCanvas& canvas) {
    advanceEntity(e, clock);
    drawEntity(canvas, e);
}

TEST(Entity, LifeCycle) {
    RecordingCanvas canvas;
    Entity e = makeEntity(3, 100);
    refresh(e, canvas);
    EXPECT_TRUE(e.alive);
    EXPECT_EQ(canvas.blockCount(scene::Primitive::Quads), 1);
    EXPECT_EQ(canvas.vertices(), (std::vector<float>{1, 2, 1.1f, 2, 1.1f, 2.1f, 1, 2.1f}));
    EXPECT_EQ(canvas.calls().front().v[1], 1);  // green
    EXPECT_EQ(canvas.currentColor(), (RecordingCanvas::Color{1, 1, 1, 1}));

    canvas.clear();
    expire(e.lifeTimer);
    const int32_t now = clock.nowMs();
    refresh(e, canvas);
    EXPECT_FALSE(e.alive);
    EXPECT_GE(e.respawnTimer.deadline, now + 100);
    refresh(e, canvas);
    EXPECT_FALSE(e.alive);
    EXPECT_TRUE(canvas.calls().empty());

    expire(e.respawnTimer);
    refresh(e, canvas);
    EXPECT_TRUE(e.alive);
    EXPECT_GE(e.lifeTimer.deadline, now + 100);
    EXPECT_EQ(canvas.blockCount(scene::Primitive::Quads), 1);
}

TEST(Entity, WithoutLifetimeStaysAndColoursByValue) {
    struct Case {
        int value;
        RecordingCanvas::Color colour;
    };
    const Case cases[] = {{-1, {1, 0, 0, 1}}, {0, {1, 1, 1, 1}}, {7, {0, 1, 0, 1}}};
    for (const Case& c : cases) {
        RecordingCanvas canvas;
        Entity e = makeEntity(c.value, 0);
        expire(e.lifeTimer);
        refresh(e, canvas);
        EXPECT_TRUE(e.alive);
        const auto& first = canvas.calls().front();
        EXPECT_EQ((RecordingCanvas::Color{first.v[0], first.v[1], first.v[2], first.v[3]}),
                  c.colour);
    }
}

}  // namespace
}  // namespace ORVEX::engine
