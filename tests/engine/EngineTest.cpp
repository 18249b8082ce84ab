// The engine as the one way into a world: what its refusals leave alone, and that the contact
// indexes follow every change it makes, so no query answers for a world that has moved on.

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/Simulation.h"
#include "engine/contact/Contacts.h"
#include "engine/sensors/IR.h"
#include "engine/shapes/Line.h"
#include "tests/engine/WorldTestSupport.h"

namespace ORVEX::engine {
namespace {

class EngineTest : public ::testing::Test {
  protected:
    // A robot at (x, y) heading along +x with an infra-red ray of range 1 straight ahead.
    Robot& robotWithRay(float x, float y) {
        Robot& robot = testing::placeRobot(world, x, y, 0);
        robot.addSensor(std::make_unique<IR>(0, 1));
        return robot;
    }

    // The reading of the robot's first sensor in a fresh poll.
    int rayReading(const Robot& robot) {
        SensorPoll poll;
        EXPECT_EQ(engine.pollSensors(robot.id, poll), Outcome::Done);
        return poll.count > 0 ? poll.readings[0].value : -1;
    }

    Random random{1};
    World world{random};
    InfoDisplay display;
    Engine engine{world, display};
    const FrameTime frame = FrameTime::fixed(50);
};

TEST_F(EngineTest, CallsNamingAnUnknownRobotChangeNothing) {
    Robot& robot = robotWithRay(0, 0);
    world.keepHappenings = true;
    const int unknown = robot.id + 1;
    const std::vector<int> list = {1, 2};
    int sensorId = -1;
    SensorPoll poll;
    EventQueueState queue;
    ScanStatus status;
    ScanCells cells;
    SignalDef signal;
    signal.reach = -1;  // would reach every robot
    const std::function<Outcome()> calls[] = {
        [&] { return engine.addSensor(unknown, SensorDef{}, sensorId); },
        [&] { return engine.move(unknown, kMoveForward, 3); },
        [&] { return engine.setDrive(unknown, 1, 1); },
        [&] { return engine.setSensorTarget(unknown, robot.sensors[0]->id, 10, 0); },
        [&] { return engine.storeLists(unknown, list, list); },
        [&] { return engine.placeRobot(unknown, 5, 5); },
        [&] { return engine.signal(unknown, signal); },
        [&] { return engine.say(unknown, "hello"); },
        [&] { return engine.pollSensors(unknown, poll); },
        [&] { return engine.takeEvents(unknown, [](const RobotEvent&) { return true; }); },
        [&] { return engine.eventQueueState(unknown, queue); },
        [&] { return engine.enableScanner(unknown); },
        [&] { return engine.startScan(unknown); },
        [&] { return engine.chooseDirection(unknown, 4); },
        [&] { return engine.scanStatus(unknown, status); },
        [&] { return engine.scanCells(unknown, cells); },
    };
    for (size_t i = 0; i < std::size(calls); ++i) {
        EXPECT_EQ(calls[i](), Outcome::UnknownRobot) << "call " << i;
    }
    EXPECT_EQ(robot.sensors.size(), 1u);
    EXPECT_EQ(sensorId, -1);
    EXPECT_EQ(robot.forward, 0);
    EXPECT_EQ(robot.lastMove, 0);
    EXPECT_EQ(robot.x, 0);
    EXPECT_TRUE(robot.storedListA.empty());
    EXPECT_TRUE(robot.events.empty());
    EXPECT_FALSE(robot.scannerEnabled);
    EXPECT_EQ(robot.scanner.state, Scanner::kIdle);
    EXPECT_TRUE(world.pulses.empty());
    EXPECT_TRUE(world.happenings.empty());
    EXPECT_TRUE(display.messages.empty());
}

// The refusals come in a fixed order, and every request with a known kind draws a sensor id
// whether it is refused or not, so the ids a controller sees do not depend on its mistakes.
TEST_F(EngineTest, AddSensorRefusesInOrderAndDrawsAnIdForEveryKnownKind) {
    Robot& robot = testing::placeRobot(world, 0, 0);
    SensorDef unknownKind;
    unknownKind.kind = static_cast<SensorKind>(9);
    unknownKind.range = std::numeric_limits<float>::quiet_NaN();
    SensorDef badRange;
    badRange.range = std::numeric_limits<float>::infinity();
    const SensorDef good;  // an IR
    int first = -1, id = -1;
    ASSERT_EQ(engine.addSensor(robot.id, good, first), Outcome::Done);
    EXPECT_EQ(engine.addSensor(robot.id, unknownKind, id), Outcome::UnknownKind);
    EXPECT_EQ(engine.addSensor(robot.id, badRange, id), Outcome::BadNumber);
    ASSERT_EQ(engine.addSensor(robot.id, good, id), Outcome::Done);
    EXPECT_EQ(id, first + 2);  // the refused infinite range took first + 1
    while (robot.sensors.size() < Robot::kMaxSensors) {
        ASSERT_EQ(engine.addSensor(robot.id, good, id), Outcome::Done);
    }
    const int last = id;
    EXPECT_EQ(engine.addSensor(robot.id, badRange, id), Outcome::BadNumber);  // before the limit
    EXPECT_EQ(engine.addSensor(robot.id, good, id), Outcome::SensorLimit);
    EXPECT_EQ(id, last);
    EXPECT_EQ(robot.sensors.size(), Robot::kMaxSensors);
}

// A robot made, placed or removed between two steps is seen by the next poll and the next
// step, never the one the index held before.
TEST_F(EngineTest, PollsAndStepsSeeEveryRobotChangeSinceTheLastStep) {
    const Robot& watcher = robotWithRay(0, 0);
    engine.step(frame);
    EXPECT_EQ(rayReading(watcher), 0);

    const int other = engine.createRobot(0);
    ASSERT_EQ(engine.placeRobot(other, 0.6f, 0), Outcome::Done);
    EXPECT_EQ(rayReading(watcher), 1);
    ASSERT_EQ(engine.placeRobot(other, 0.6f, 3), Outcome::Done);
    EXPECT_EQ(rayReading(watcher), 0);

    // Driving into a robot placed in the way: the step's own contact test sees it there.
    ASSERT_EQ(engine.move(watcher.id, kMoveForward, 0), Outcome::Done);
    ASSERT_EQ(engine.placeRobot(other, 0.252f, 0), Outcome::Done);  // 0.249 after the move
    engine.step(frame);
    EXPECT_TRUE(watcher.robotCollision);
    EXPECT_EQ(watcher.x, 0);

    engine.removeAllRobots();
    const Robot& alone = robotWithRay(0, 0);
    testing::placeRobot(world, 0.6f, 0);  // added by hand after the last engine call
    EXPECT_EQ(rayReading(alone), 1);
}

TEST_F(EngineTest, ALoadedTrackIsIndexedAtOnce) {
    const Robot& robot = robotWithRay(0, 0);
    engine.step(frame);
    // As the track reader fills the world, then reports it.
    world.shapes.push_back(std::make_unique<Line>(0.5f, -1, 0.5f, 1));
    engine.trackLoaded();
    EXPECT_TRUE(touchesWall(world, {0.5f, 0, 0.05f}));
    EXPECT_EQ(rayReading(robot), 1);
}

// Every query goes through the index; one made while the engine knows it to be out of date is
// a fault the debug build stops at (the release build runs it without the check).
TEST_F(EngineTest, AQueryOnAnOutOfDateIndexIsCaughtInDebugBuilds) {
    testing::placeRobot(world, 0, 0);
    EXPECT_DEBUG_DEATH(touchesWall(world, {0, 0, 0.1f}), "out of date");
    engine.step(frame);
    EXPECT_FALSE(touchesOtherRobot(world, {0, 0, 0.1f}, 0));
    const int other = engine.createRobot(0);
    EXPECT_DEBUG_DEATH(touchesOtherRobot(world, {0, 0, 0.1f}, other), "out of date");
}

TEST_F(EngineTest, SignalCapsThePulseButNotTheReach) {
    const Robot& sender = testing::placeRobot(world, 0, 0);
    const Robot& near = testing::placeRobot(world, 1.5f, 0);
    const Robot& far = testing::placeRobot(world, 2.5f, 0);
    world.keepHappenings = true;
    SignalDef signal;
    signal.code = 7;
    signal.reach = 4;  // squared: 2 units
    signal.green = 1;
    signal.creator = 2;
    ASSERT_EQ(engine.signal(sender.id, signal), Outcome::Done);
    ASSERT_EQ(world.pulses.size(), 1u);
    EXPECT_EQ(world.pulses[0].radius, Engine::kMaxPulseRadius);
    EXPECT_TRUE(sender.events.empty());
    ASSERT_EQ(near.events.size(), 1u);
    EXPECT_EQ(near.events[0].code, 7);
    EXPECT_EQ(near.events[0].creator, 2);
    EXPECT_TRUE(far.events.empty());
    ASSERT_EQ(world.happenings.size(), 1u);
    EXPECT_EQ(world.happenings[0].kind, Happening::Kind::Signal);
    EXPECT_EQ(world.happenings[0].reach, 4);

    signal.blue = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(engine.signal(sender.id, signal), Outcome::BadNumber);
    EXPECT_EQ(world.pulses.size(), 1u);
    EXPECT_EQ(near.events.size(), 1u);
}

// takeEvents removes exactly the events its taker took, oldest first.
TEST_F(EngineTest, TakeEventsRemovesOnlyWhatWasTaken) {
    Robot& robot = testing::placeRobot(world, 0, 0);
    for (int code = 1; code <= 3; ++code) {
        addEvent(robot, 0, 0, code, 0);
    }
    std::vector<int> taken;
    const auto firstTwo = [&](const RobotEvent& event) {
        if (taken.size() == 2) {
            return false;
        }
        taken.push_back(event.code);
        return true;
    };
    ASSERT_EQ(engine.takeEvents(robot.id, firstTwo), Outcome::Done);
    EXPECT_EQ(taken, (std::vector<int>{1, 2}));
    ASSERT_EQ(robot.events.size(), 1u);
    EXPECT_EQ(robot.events.front().code, 3);
}

}  // namespace
}  // namespace ORVEX::engine
