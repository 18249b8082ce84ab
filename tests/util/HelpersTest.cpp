/*
 * Tests the timer, the id counter and the random numbers. The timer tests run against the real
 * clock with short sleeps, and some read or set `deadline` directly to reach states that would
 * otherwise need long waits.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "util/DeadlineTimer.h"
#include "util/NextId.h"
#include "util/Random.h"

using namespace ORVEX;

TEST(DeadlineTimer, NeverStartedIsExpired) {
    DeadlineTimer t(10000);
    // A deadline of 0 marks a timer that was not started, whatever its interval.
    EXPECT_EQ(t.deadline, 0);
    EXPECT_TRUE(t.expired());
}

TEST(DeadlineTimer, ExpiresAfterItsInterval) {
    DeadlineTimer t(30);
    t.start();
    EXPECT_FALSE(t.expired());
    EXPECT_LT(t.progress(), 1.0f);
    // 10 ms more than the interval, so the timer is surely past its deadline.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_TRUE(t.expired());
    EXPECT_EQ(t.progress(), 1.0f);
}

TEST(DeadlineTimer, ProgressWithZeroIntervalIsOne) {
    DeadlineTimer t(0);
    EXPECT_EQ(t.progress(), 1.0f);
    t.start();
    EXPECT_EQ(t.progress(), 1.0f);
    EXPECT_TRUE(t.expired());
}

TEST(DeadlineTimer, ProgressIsClampedBelow) {
    DeadlineTimer t(1000);
    t.deadline = processClockMs() + 5000;  // further away than the interval
    // More time is left than the whole interval, which would make the progress negative without
    // the clamp.
    EXPECT_EQ(t.progress(), 0.0f);
}

TEST(DeadlineTimer, HugeIntervalPinsTheDeadline) {
    DeadlineTimer never(INT32_MAX);
    never.start();
    // Adding this interval to a running clock would overflow 32 bits, so the deadline has to stop
    // at the largest value.
    EXPECT_EQ(never.deadline, INT32_MAX);
    EXPECT_FALSE(never.expired());
    EXPECT_LT(never.progress(), 0.001f);
}

TEST(DeadlineTimer, ProcessClockIsWallClock) {
    const int32_t before = processClockMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A clock of processor time would hardly move during a sleep.
    EXPECT_GE(processClockMs() - before, 50);
}

TEST(NextId, CountsUpByOne) {
    const int a = nextId();
    const int b = nextId();
    EXPECT_GE(a, 1);
    // Compared with `a` rather than a fixed number, since ids may have been drawn before.
    EXPECT_EQ(b, a + 1);
}

TEST(Random, FixedSequenceInRange) {
    Random r(12345);
    Random same(12345);
    for (int i = 0; i < 1000; ++i) {
        const int v = r.next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, Random::kMax);
        ASSERT_EQ(v, same.next());
    }
    // The formula is fixed: the first draws for seed 1 never change between builds.
    Random one(1);
    EXPECT_EQ(one.next(), 16838);
    EXPECT_EQ(one.next(), 5758);
    EXPECT_EQ(one.next(), 10113);
}
