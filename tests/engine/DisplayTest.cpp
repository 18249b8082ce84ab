#include <gtest/gtest.h>

#include "engine/Entity.h"
#include "engine/InfoDisplay.h"

namespace ORVEX::engine {
namespace {

TEST(InfoDisplay, CountsFramesPerCalendarSecond) {
    InfoDisplay display;
    EXPECT_EQ(display.framesPerSecond, 1);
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

// One frame of the entity's life cycle; `shown` tells whether the frame's drawing shows it.
void refresh(Entity& e) {
    advanceEntity(e, clock);
}

TEST(Entity, LifeCycle) {
    Entity e = makeEntity(3, 100);
    refresh(e);
    EXPECT_TRUE(e.alive);
    EXPECT_TRUE(e.shown);

    expire(e.lifeTimer);
    const int32_t now = clock.nowMs();
    refresh(e);
    EXPECT_FALSE(e.alive);
    EXPECT_FALSE(e.shown);
    EXPECT_GE(e.respawnTimer.deadline, now + 100);
    refresh(e);
    EXPECT_FALSE(e.alive);
    EXPECT_FALSE(e.shown);

    expire(e.respawnTimer);
    refresh(e);
    EXPECT_TRUE(e.alive);
    EXPECT_TRUE(e.shown);
    EXPECT_GE(e.lifeTimer.deadline, now + 100);
}

TEST(Entity, WithoutLifetimeStays) {
    for (const int value : {-1, 0, 7}) {
        Entity e = makeEntity(value, 0);
        expire(e.lifeTimer);
        refresh(e);
        EXPECT_TRUE(e.alive) << value;
        EXPECT_TRUE(e.shown) << value;
    }
}

}  // namespace
}  // namespace ORVEX::engine
