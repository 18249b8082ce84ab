// Goals over hand-made records: each kind met and not met, with the reason it gives.

#include <gtest/gtest.h>

#include "apps/grader/GoalCheck.h"

namespace ORVEX::grader {
namespace {

using engine::Happening;
using formats::Goal;
using formats::RecordedFrame;
using formats::RecordedRobot;
using formats::RunRecord;

// One robot (id 0) driving from (0, 0) along +x at 0.1 units per second for `seconds`,
// ten frames a second, touching a wall from 1.0 to 1.2 s and again at 2.0 s, over the line
// in every second frame once it has a line sensor at 0.5 s; a second robot (id 1) standing
// at (1, 1). Robot 0 collects an entity at 1 s and sends a signal at 2 s.
RunRecord drive(double seconds) {
    RunRecord record;
    for (int i = 1; i <= static_cast<int>(seconds * 10 + 0.5); ++i) {
        RecordedFrame frame;
        frame.frame = i;
        frame.seconds = i / 10.0;
        RecordedRobot robot{0, static_cast<float>(frame.seconds * 0.1), 0, 0, 0};
        if ((i >= 10 && i <= 12) || i == 20) {
            robot.flags |= formats::record::kWallContact;
        }
        if (i >= 5) {
            robot.flags |= formats::record::kHasLineSensor;
            robot.flags |= i % 2 == 0 ? formats::record::kOnLine : 0;
        }
        frame.robots.push_back(robot);
        frame.robots.push_back({1, 1, 1, 0, 0});
        if (i == 10) {
            frame.happenings.push_back({Happening::Kind::Collected, 0, 1, 0.1f, 0, 0});
        }
        if (i == 20) {
            frame.happenings.push_back({Happening::Kind::Signal, 0, 5, 0.2f, 0, -1});
        }
        record.frames.push_back(frame);
    }
    return record;
}

Goal goal(Goal::Kind kind, double amount, int robot = -1) {
    Goal g;
    g.kind = kind;
    g.amount = amount;
    g.robot = robot;
    return g;
}

Goal area(Goal::Kind kind, std::vector<formats::GoalArea> areas, int robot = -1) {
    Goal g;
    g.kind = kind;
    g.areas = std::move(areas);
    g.robot = robot;
    g.key = kind == Goal::Kind::Reach ? "reach" : "visit";
    return g;
}

TEST(GoalCheck, EachKindMetAndNotMet) {
    struct Case {
        Goal goal;
        bool met;
        const char* reason;  // the start of it
    };
    const Case cases[] = {
        {area(Goal::Kind::Reach, {{0.3, 0, 0.05}}), true, ""},
        {area(Goal::Kind::Reach, {{0.3, 0.5, 0.1}}), false,
         "came closest at (0.3, 0), 0.4 outside the goal area at (0.3, 0.5)"},
        {area(Goal::Kind::Reach, {{1, 1, 0.1}}, 1), true, ""},
        {area(Goal::Kind::Reach, {{1, 1, 0.1}}, 0), false, "came closest at (0.4, 0)"},
        // A miss by less than the reasons' precision is not written as 0.
        {area(Goal::Kind::Reach, {{0.404, 0.1, 0.099}}), false,
         "came closest at (0.4, 0), less than 0.01 outside"},
        {area(Goal::Kind::Reach, {{1, 1, 0.1}}, 4), false, "robot 4 was never created"},
        {area(Goal::Kind::Visit, {{0.1, 0, 0.02}, {0.3, 0, 0.02}}), true, ""},
        {area(Goal::Kind::Visit, {{0.3, 0, 0.02}, {0.1, 0, 0.02}}, 0), false,
         "visited 1 of 2 areas in order; then came closest at (0.29, 0), 0.17 outside the next "
         "area at "
         "(0.1, "
         "0)"},
        {goal(Goal::Kind::Collect, 1), true, ""},
        {goal(Goal::Kind::Collect, 2), false, "collected 1 entity, 2 needed"},
        {goal(Goal::Kind::Collect, 1, 1), false, "collected 0 entities, 1 needed"},
        {goal(Goal::Kind::Walls, 2), true, ""},
        {goal(Goal::Kind::Walls, 1), false,
         "touched a wall 2 times, first at 1 s at (0.1, 0); at most 1 allowed"},
        {goal(Goal::Kind::Walls, 0, 1), true, ""},
        {goal(Goal::Kind::Walls, 0, 4), false, "robot 4 was never created"},
        {goal(Goal::Kind::Line, 0.45), true, ""},
        {goal(Goal::Kind::Line, 0.6), false,
         "a line sensor was over the line 50% of the time from 0.4 s to 4 s; 60% needed"},
        {goal(Goal::Kind::Line, 0.1, 1), false, "robot 1 carries no line sensor"},
        {goal(Goal::Kind::Robots, 2), true, ""},
        {goal(Goal::Kind::Robots, 3), false, "created 2 robots, 3 needed"},
        {goal(Goal::Kind::Meet, 1.2), true, ""},
        {goal(Goal::Kind::Meet, 0.5), false,
         "the robots came no closer than 1.17 to each other; 0.5 needed"},
        {goal(Goal::Kind::Signals, 1, 0), true, ""},
        {goal(Goal::Kind::Signals, 2), false, "sent 1 signal, 2 needed"},
    };
    const RunRecord record = drive(4);
    for (const Case& c : cases) {
        formats::Exercise exercise;
        exercise.timeLimit = 4;
        exercise.goals = {c.goal};
        const std::vector<GoalOutcome> outcomes = checkGoals(exercise, record);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].met, c.met) << outcomes[0].goal << ": " << outcomes[0].reason;
        EXPECT_EQ(outcomes[0].reason.rfind(c.reason, 0), 0u)
            << outcomes[0].goal << "\n  gave: " << outcomes[0].reason;
    }
}

TEST(GoalCheck, OnlyTheTimeLimitCountsAndAnEarlyEndIsOffTheLine) {
    const RunRecord record = drive(4);
    formats::Exercise exercise;
    exercise.timeLimit = 0.25;  // before the collection and the wall
    exercise.goals = {goal(Goal::Kind::Collect, 1), goal(Goal::Kind::Walls, 0)};
    const std::vector<GoalOutcome> early = checkGoals(exercise, record);
    EXPECT_FALSE(early[0].met);
    EXPECT_TRUE(early[1].met);
    // The run ends at 4 s but the limit is 8 s: half of the time is lost.
    exercise.timeLimit = 8;
    exercise.goals = {goal(Goal::Kind::Line, 0.3)};
    const std::vector<GoalOutcome> line = checkGoals(exercise, record);
    EXPECT_FALSE(line[0].met);
    EXPECT_EQ(line[0].reason.rfind("a line sensor was over the line 24%", 0), 0u) << line[0].reason;
}

// A run without robots earns nothing: not even "at most N wall contacts", which a robot that
// never existed would meet.
TEST(GoalCheck, AnEmptyRunFailsEveryGoal) {
    formats::Exercise exercise;
    exercise.timeLimit = 10;
    exercise.goals = {area(Goal::Kind::Reach, {{0, 0, 1}}), goal(Goal::Kind::Line, 0.1),
                      goal(Goal::Kind::Walls, 0), goal(Goal::Kind::Meet, 1)};
    const std::vector<GoalOutcome> outcomes = checkGoals(exercise, RunRecord());
    EXPECT_EQ(outcomes[0].reason, "no robot was created");
    EXPECT_EQ(outcomes[1].reason, "no robot was created");
    EXPECT_FALSE(outcomes[2].met);
    EXPECT_EQ(outcomes[2].reason, "no robot was created");
    EXPECT_EQ(outcomes[3].reason, "there were never two robots on the track");
}

}  // namespace
}  // namespace ORVEX::grader
