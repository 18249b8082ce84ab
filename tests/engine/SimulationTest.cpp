#include <gtest/gtest.h>

#include <cmath>

#include "engine/Scanner.h"
#include "engine/Simulation.h"
#include "engine/StepPool.h"
#include "engine/sensors/IR.h"
#include "engine/sensors/IR360.h"
#include "engine/sensors/LineSensor.h"
#include "engine/sensors/ProximitySensor.h"
#include "engine/shapes/Line.h"
#include "formats/TrackFile.h"
#include "tests/engine/WorldTestSupport.h"

namespace ORVEX::engine {
namespace {

using testing::placeRobot;

// A frame of a fixed-step run at `framesPerSecond`, as a headless run at --rate steps.
FrameTime stepAt(int framesPerSecond) {
    return FrameTime::fixed(static_cast<float>(framesPerSecond));
}

TEST(Simulation, MotionScalesWithTheFrameRate) {
    struct Case {
        int framesPerSecond;
        float move;  // per frame, forward = 1
        float turn;  // degrees per frame, turn = 1
    };
    const Case cases[] = {{50, 0.003f, 0.5f}, {1, 0.15f, 25}};
    // One speed factor for measured and fixed frames alike.
    EXPECT_EQ(FrameTime{}.speedFactor, 0.5f);
    EXPECT_EQ(FrameTime::fixed(7).speedFactor, 0.5f);
    for (const Case& c : cases) {
        World world;
        const FrameTime frame = stepAt(c.framesPerSecond);
        Robot& robot = placeRobot(world, 0, 0, 0);
        setMoveCommand(robot, kMoveForward, 0);
        advanceAllRobots(world, frame);
        EXPECT_FLOAT_EQ(robot.x, c.move);
        EXPECT_EQ(robot.y, 0);
        setMoveCommand(robot, kTurnLeft, 0);
        advanceAllRobots(world, frame);
        EXPECT_FLOAT_EQ(robot.heading, c.turn);
        EXPECT_FLOAT_EQ(robot.x, c.move);
        setMoveCommand(robot, kTurnRight, 0);
        advanceAllRobots(world, frame);
        advanceAllRobots(world, frame);
        EXPECT_FLOAT_EQ(robot.heading, -c.turn);  // never normalised
    }
}

TEST(Simulation, MoveCommands) {
    struct Case {
        int code;
        float forward, turn;
    };
    const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {2, -1, 0}, {3, 0, 1}, {4, 0, -1}};
    for (const Case& c : cases) {
        Robot robot;
        robot.forward = 5;
        robot.turn = 5;
        setMoveCommand(robot, c.code, 17);
        EXPECT_EQ(robot.forward, c.forward) << c.code;
        EXPECT_EQ(robot.turn, c.turn) << c.code;
        EXPECT_EQ(robot.lastMove, c.code);
        EXPECT_EQ(robot.lastMoveParam, 17);
    }
}

// Drives at the wall at x = 0.5 until it stops; returns the number of steps taken.
int driveUntilStopped(World& world, Robot& robot, const FrameTime& frame) {
    for (int step = 0; step < 1000; ++step) {
        const float before = robot.x;
        advanceAllRobots(world, frame);
        if (robot.x == before) {
            return step;
        }
    }
    return -1;
}

TEST(Simulation, StopsBeforeAWallAndKeepsTurning) {
    World world;
    world.shapes.push_back(std::make_unique<engine::Line>(0.5f, -1, 0.5f, 1));
    const FrameTime frame = stepAt(50);
    Robot& robot = placeRobot(world, 0, 0, 0);
    setMoveCommand(robot, kMoveForward, 0);
    ASSERT_GT(driveUntilStopped(world, robot, frame), 0);
    EXPECT_TRUE(robot.trackCollision);
    EXPECT_FALSE(robot.robotCollision);
    // The refused candidate touches the wall, the position reached does not.
    EXPECT_FALSE(world.shapes[0]->intersects({robot.x, robot.y, robot.radius}));
    EXPECT_TRUE(world.shapes[0]->intersects({robot.x + 0.003f, robot.y, robot.radius}));

    robot.trackCollision = false;
    robot.turn = 1;
    const float x = robot.x;
    advanceAllRobots(world, frame);
    EXPECT_FLOAT_EQ(robot.heading, 0.5f);
    EXPECT_EQ(robot.x, x);
    EXPECT_TRUE(robot.trackCollision);
    // Once clear of the wall the flag is not cleared by the step: only a sensor report does.
    setMoveCommand(robot, kMoveBackward, 0);
    advanceAllRobots(world, frame);
    EXPECT_LT(robot.x, x);
    EXPECT_TRUE(robot.trackCollision);
}

// A wall of absurd length (a broken number in a track file) still stops a robot and its rays,
// and a frame with it ends at once instead of sampling it billions of times.
TEST(Simulation, AbsurdlyLongWallStillStopsRobotsAndRays) {
    World world;
    world.shapes.push_back(std::make_unique<engine::Line>(0.5f, -1e30f, 0.5f, 1e30f));
    world.shapes.push_back(std::make_unique<engine::Line>(-1, 0, INFINITY, 0.5f));
    const FrameTime frame = stepAt(50);
    Robot& robot = placeRobot(world, 0, 0.8f, 0);
    robot.addSensor(std::make_unique<engine::IR>(0, 1));
    robot.addSensor(std::make_unique<engine::IR360>(0, 1, 1));
    setMoveCommand(robot, kMoveForward, 0);
    ASSERT_GT(driveUntilStopped(world, robot, frame), 0);
    EXPECT_TRUE(robot.trackCollision);
    EXPECT_LT(robot.x, 0.5f - robot.radius);
    EXPECT_GT(robot.x, 0.5f - robot.radius - 0.01f);
    // An IR looking at the wall from about 0.13 away sees it; one looking back sees nothing
    // (of the wall with an infinite end only its finite end point can be met).
    EXPECT_EQ(robot.sensors[0]->update(world, robot.x, robot.y, robot.heading, robot.id), 1);
    engine::IR back(180, 1);
    EXPECT_EQ(back.update(world, robot.x, robot.y, robot.heading, robot.id), 0);
}

TEST(Simulation, StandingStillAgainstAWall) {
    World world;
    world.shapes.push_back(std::make_unique<engine::Line>(0.1f, -1, 0.1f, 1));
    Robot& robot = placeRobot(world, 0, 0, 0);
    advanceAllRobots(world, stepAt(50));
    EXPECT_TRUE(robot.trackCollision);
}

TEST(Simulation, TwoRobotsStopAtEachOther) {
    World world;
    const FrameTime frame = stepAt(50);
    Robot& a = placeRobot(world, -0.5f, 0, 0);
    Robot& b = placeRobot(world, 0.5f, 0, 180);
    setMoveCommand(a, kMoveForward, 0);
    setMoveCommand(b, kMoveForward, 0);
    int touching = 0;
    for (int step = 0; step < 400; ++step) {
        advanceAllRobots(world, frame);
        const float gap = std::hypot(a.x - b.x, a.y - b.y);
        EXPECT_GT(gap, 0.25f);
        if (a.robotCollision) {
            ++touching;
            EXPECT_TRUE(b.robotCollision);
        }
    }
    EXPECT_GT(touching, 250);  // they meet after about 125 steps
    EXPECT_LT(std::hypot(a.x - b.x, a.y - b.y), 0.25f + 0.006f);
    EXPECT_FALSE(a.trackCollision);
    // Backing away clears the flag in the next step.
    setMoveCommand(a, kMoveBackward, 0);
    setMoveCommand(b, kMoveStop, 0);
    advanceAllRobots(world, frame);
    EXPECT_FALSE(a.robotCollision);
}

TEST(Simulation, CollectsOneEntityPerStepFromThePositionBeforeTheMove) {
    World world;
    Robot& robot = placeRobot(world, 0, 0, 30);
    robot.addSensor(std::make_unique<engine::LineSensor>(0, 0));
    world.entities.push_back(testing::entityAt(0.22f, 0, 3));
    world.entities.push_back(testing::entityAt(0, 0.2f, -2));
    world.entities.push_back(testing::entityAt(0.4f, 0, 9));  // would be in reach only after a move
    robot.forward = 1;
    advanceAllRobots(world, stepAt(1));
    ASSERT_EQ(robot.events.size(), 1u);
    const RobotEvent& e = robot.events.front();
    EXPECT_EQ(e.code, 3);
    EXPECT_EQ(e.creator, 1);
    EXPECT_EQ(e.x, 0);
    EXPECT_EQ(e.y, 0);
    EXPECT_EQ(e.bearing, 330);  // own position: the negated heading
    ASSERT_EQ(e.sensorSnapshot.size(), 1u);
    EXPECT_EQ(e.sensorSnapshot[0].sensorId, robot.sensors[0]->id);
    EXPECT_FALSE(world.entities[0].alive);
    EXPECT_TRUE(world.entities[1].alive);
}

// The parallel step measures after every robot has moved, yet each robot must see the world
// as the sequential step shows it right after its own move: a robot earlier in the list where
// it moved to, a later one where it stood, an entity a later robot collects still there.
TEST(Simulation, ParallelStepSeesEachRobotWhereTheSequentialStepDoes) {
    // Robots in list order: D moves into C's ray, B moves out of A's ray, F collects the
    // entity G's proximity sensor looks at.
    auto build = [](World& world) {
        Robot& d = placeRobot(world, 0.6f, 2.3f, -90);
        setMoveCommand(d, kMoveForward, 0);
        placeRobot(world, 0, 2, 0).addSensor(std::make_unique<engine::IR>(0, 1));               // C
        placeRobot(world, 0, 4, 0).addSensor(std::make_unique<engine::ProximitySensor>(1, 4));  // G
        placeRobot(world, 0, 0, 0).addSensor(std::make_unique<engine::IR>(0, 1));               // A
        Robot& b = placeRobot(world, 0.6f, 0, 90);
        setMoveCommand(b, kMoveForward, 0);
        placeRobot(world, 0.5f, 4, 0);  // F
        world.entities.push_back(testing::entityAt(0.5f, 4, 1));
    };
    const FrameTime frame = FrameTime::fixed(0.5f);  // moves of 0.3
    for (const int threads : {0, 1, 2}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        World world;
        build(world);
        StepPool pool(std::max(threads, 1));
        pool.parallelFrom = 0;
        advanceAllRobots(world, frame, threads == 0 ? nullptr : &pool);
        EXPECT_FLOAT_EQ(world.robots[0]->y, 2.0f);  // D moved
        EXPECT_FLOAT_EQ(world.robots[4]->y, 0.3f);  // B moved
        EXPECT_FALSE(world.entities[0].alive);
        EXPECT_EQ(world.robots[1]->sensors[0]->reading, 1) << "C sees D where it moved to";
        EXPECT_EQ(world.robots[3]->sensors[0]->reading, 1) << "A sees B where it stood";
        EXPECT_EQ(world.robots[2]->sensors[0]->reading, 5) << "G sees F and the entity";
        // After the step every query sees the robots where they are.
        EXPECT_EQ(world.robots[3]->sensors[0]->update(world, 0, 0, 0, world.robots[3]->id), 0);
        EXPECT_EQ(world.robots[2]->sensors[0]->update(world, 0, 4, 0, world.robots[2]->id), 1);
    }
}

// The parallel step settles most moves before any robot has moved; the moves it settles must
// be those no earlier robot's move can change. Here the earlier robot of each pair drives
// into the later one's way (their old positions leave room) or takes the entity both reach.
TEST(Simulation, ParallelStepLetsEarlierRobotsGetInTheWay) {
    const FrameTime frame = FrameTime::fixed(0.5f);  // moves of 0.3
    for (const int threads : {0, 1, 2}) {
        for (const bool approachingFirst : {true, false}) {
            SCOPED_TRACE("threads " + std::to_string(threads) +
                         (approachingFirst ? ", left robot first" : ", right robot first"));
            World world;
            // Left at 0 facing right, right at 0.7 facing left: whichever moves first gets to
            // 0.3 or 0.4, and the other one's move would end 0.1 from it.
            Robot* left = nullptr;
            Robot* right = nullptr;
            if (approachingFirst) {
                left = &placeRobot(world, 0, 0, 0);
                right = &placeRobot(world, 0.7f, 0, 180);
            } else {
                right = &placeRobot(world, 0.7f, 0, 180);
                left = &placeRobot(world, 0, 0, 0);
            }
            setMoveCommand(*left, kMoveForward, 0);
            setMoveCommand(*right, kMoveForward, 0);
            // Two robots far off, both in reach of one entity: only the first collects it.
            Robot& first = placeRobot(world, 10, 0, 90);
            Robot& second = placeRobot(world, 10.3f, 0, 90);
            world.entities.push_back(testing::entityAt(10.15f, 0, 4));
            StepPool pool(std::max(threads, 1));
            pool.parallelFrom = 0;
            advanceAllRobots(world, frame, threads == 0 ? nullptr : &pool);
            Robot& mover = approachingFirst ? *left : *right;
            Robot& blocked = approachingFirst ? *right : *left;
            EXPECT_FALSE(mover.robotCollision);
            EXPECT_TRUE(blocked.robotCollision);
            EXPECT_FLOAT_EQ(left->x, approachingFirst ? 0.3f : 0.0f);
            EXPECT_FLOAT_EQ(right->x, approachingFirst ? 0.7f : 0.4f);
            EXPECT_EQ(first.events.size(), 1u);
            EXPECT_TRUE(second.events.empty());
        }
    }
}

TEST(Simulation, EventBearings) {
    struct Case {
        float x, y;
        int bearing;
    };
    // Robot at the origin with heading 90.
    const Case cases[] = {{0, 1, 0}, {-1, 0, 90}, {0, 0, 270}, {1, 0, 270}, {0, -1, 180}};
    for (const Case& c : cases) {
        Robot robot;
        robot.heading = 90;
        addEvent(robot, c.x, c.y, 5, 0);
        ASSERT_EQ(robot.events.size(), 1u);
        EXPECT_EQ(robot.events.back().bearing, c.bearing) << c.x << ", " << c.y;
    }
    Robot spun;
    spun.heading = -725;  // headings are not normalised
    addEvent(spun, 1, 0, 0, 0);
    EXPECT_EQ(spun.events.back().bearing, 5);
    spun.heading = 1e30f;  // far beyond any int: still a bearing in 0 .. 359
    addEvent(spun, 1, 0, 0, 0);
    EXPECT_GE(spun.events.back().bearing, 0);
    EXPECT_LT(spun.events.back().bearing, 360);
}

TEST(Simulation, EventSnapshotsLatestReadingsAndMoveFields) {
    World world;
    world.shapes.push_back(std::make_unique<engine::Line>(0.5f, -1, 0.5f, 1));
    Robot& robot = placeRobot(world, 0, 0, 0);
    const int near = robot.addSensor(std::make_unique<engine::IR>(0, 1));
    const int far = robot.addSensor(std::make_unique<engine::IR>(180, 1));
    robot.sensors[0]->update(testing::indexContacts(world), 0, 0, 0, robot.id);
    setMoveCommand(robot, kTurnLeft, -4);
    world.shapes.clear();  // no new measurement: the snapshot keeps the reading of 1
    addEvent(robot, 1, 1, 7, 3);
    addEvent(robot, 2, 2, 8, 3);
    ASSERT_EQ(robot.events.size(), 2u);
    const RobotEvent& e = robot.events.front();
    EXPECT_EQ(e.code, 7);  // oldest first
    EXPECT_EQ(e.lastMove, 3);
    EXPECT_EQ(e.lastMoveParam, -4);
    EXPECT_EQ(e.creator, 3);
    ASSERT_EQ(e.sensorSnapshot.size(), 2u);
    EXPECT_EQ(e.sensorSnapshot[0].sensorId, near);
    EXPECT_EQ(e.sensorSnapshot[0].reading, 1);
    EXPECT_EQ(e.sensorSnapshot[1].sensorId, far);
    EXPECT_EQ(e.sensorSnapshot[1].reading, 0);
}

TEST(Simulation, BroadcastReachIsComparedWithTheSquaredDistance) {
    struct Case {
        const char* what;
        float distance;
        float reach;
        bool reached;
    };
    const Case cases[] = {
        {"click 1.5 away", 1.5f, 4, true},        {"click 2.5 away", 2.5f, 4, false},
        {"signal 0.49 away", 0.49f, 0.25f, true}, {"signal 0.51 away", 0.51f, 0.25f, false},
        {"reach -1, far away", 100, -1, true},    {"reach 0, at the point", 0, 0, true},
        {"reach 0, next to it", 0.01f, 0, false},
    };
    for (const Case& c : cases) {
        World world;
        Robot& robot = placeRobot(world, 1 + c.distance, 2, 45);
        broadcastEvent(world, 1, 2, 0, c.reach, -1, 3);
        ASSERT_EQ(robot.events.size(), c.reached ? 1u : 0u) << c.what;
        if (c.reached) {
            EXPECT_EQ(robot.events.front().x, 1);
            EXPECT_EQ(robot.events.front().creator, 3);
        }
    }
}

TEST(Simulation, SignalNeverReachesItsSender) {
    World world;
    Robot& sender = placeRobot(world, 0, 0);
    Robot& other = placeRobot(world, 0.3f, 0);
    Robot& third = placeRobot(world, 50, 50);
    broadcastEvent(world, sender.x, sender.y, 9, -1, sender.id, 2);
    EXPECT_TRUE(sender.events.empty());
    EXPECT_EQ(other.events.size(), 1u);
    EXPECT_EQ(third.events.size(), 1u);
    broadcastEvent(world, 0, 0, 1, -1, -1, 0);  // key C: every robot
    EXPECT_EQ(sender.events.size(), 1u);
    EXPECT_EQ(sender.events.front().code, 1);
}

TEST(Simulation, PulseStartsItsTimer) {
    World world;
    const int32_t before = processClockMs();
    addPulse(world, 1, 2, 0.25f, 1, 0.5f, 0);
    ASSERT_EQ(world.pulses.size(), 1u);
    const Pulse& p = world.pulses[0];
    EXPECT_EQ(p.timer.interval, 500);
    EXPECT_GE(p.timer.deadline, before + 500);
    EXPECT_EQ(p.radius, 0.25f);
    EXPECT_EQ(p.green, 0.5f);
}

}  // namespace
}  // namespace ORVEX::engine

namespace ORVEX::engine {
namespace {

// FNV-1a over the bytes of a value.
template <typename T>
void mix(uint64_t& hash, const T& value) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    for (size_t i = 0; i < sizeof(T); ++i) {
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
}

// The shipped track with eight equipped robots, stepped 150 frames at 50 frames per second.
// The entity pass is not run, so no wall-clock timer takes part. The hash of the final state
// changes with any change of a result; a change in speed work must leave it alone.
TEST(Simulation, ShippedSceneIsReproducible) {
    Random random(7);
    World world(random);
    world.dataDirectory = testing::assetsDirectory();
    ASSERT_TRUE(formats::loadTrack(world, testing::assetsDirectory() + "Data/Track/track1.txt"));
    for (int i = 0; i < 8; ++i) {
        Robot& robot = *world.findRobot(world.createRobot(i % 4));
        robot.addSensor(std::make_unique<engine::IR>(30, 1));
        robot.addSensor(std::make_unique<engine::IR360>(0, 0.75f, true));
        robot.addSensor(std::make_unique<engine::ProximitySensor>(1, 4));
        robot.addSensor(std::make_unique<engine::LineSensor>(0.1f, 0));
        robot.forward = 1;
        robot.turn = 0.3f * static_cast<float>(i % 3);
        if (i == 5) {
            enableScanner(robot);
            startScan(robot);
        }
    }
    const FrameTime frame = stepAt(50);
    for (int i = 0; i < 150; ++i) {
        advanceAllRobots(world, frame);
    }
    uint64_t hash = 14695981039346656037ull;
    for (const auto& robot : world.robots) {
        mix(hash, robot->x);
        mix(hash, robot->y);
        mix(hash, robot->heading);
        mix(hash, robot->trackCollision);
        mix(hash, robot->robotCollision);
        mix(hash, robot->events.size());
        for (const auto& sensor : robot->sensors) {
            mix(hash, sensor->value());
            mix(hash, sensor->angle);
        }
        mix(hash, robot->scanner.state);
        mix(hash, robot->scanSensor.angle);
    }
    for (const Entity& e : world.entities) {
        mix(hash, e.alive);
    }
    EXPECT_EQ(hash, 0x716237da0e15718bull) << std::hex << hash;
}

}  // namespace
}  // namespace ORVEX::engine
