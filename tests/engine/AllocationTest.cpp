// The simulation step and the sensor updates allocate nothing once a scene has run a frame.
// This executable replaces the global operator new to count allocations, so it is kept apart
// from the other world tests.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/Simulation.h"
#include "engine/sensors/IR.h"
#include "engine/sensors/IR360.h"
#include "engine/sensors/LightSensor.h"
#include "engine/sensors/LineSensor.h"
#include "engine/sensors/ProximitySensor.h"
#include "formats/TrackFile.h"
#include "tests/engine/WorldTestSupport.h"
#include "tests/support/AllocationCounter.h"

namespace ORVEX::engine {
namespace {

TEST(Allocation, StepsAndSensorReportsAllocateNothing) {
    // Twenty robots with every sensor kind drive about the shipped track. Entities are left
    // out: collecting one creates an event, which carries its own snapshot.
    Random random(3);
    World world(random);
    world.dataDirectory = testing::assetsDirectory();
    const long beforeLoad = support::allocationCount();
    ASSERT_TRUE(formats::loadTrack(world, testing::assetsDirectory() + "Data/Track/track1.txt"));
    // The counter is in place: reading the track allocates its shapes.
    ASSERT_GT(support::allocationCount(), beforeLoad);
    world.entities.clear();
    for (int i = 0; i < 20; ++i) {
        Robot& robot = *world.findRobot(world.createRobot(i % 4));
        robot.addSensor(std::make_unique<engine::IR>(30, 1));
        robot.addSensor(std::make_unique<engine::IR>(-30, 1.5f));
        robot.addSensor(std::make_unique<engine::IR360>(0, 0.75f, true));
        robot.addSensor(std::make_unique<engine::LightSensor>(0.1f, 0));
        robot.addSensor(std::make_unique<engine::LineSensor>(0.1f, 0));
        robot.addSensor(std::make_unique<engine::ProximitySensor>(1, 4));
        setMoveCommand(robot, i % 3 == 0 ? kTurnLeft : kMoveForward, 0);
    }
    const FrameTime step = FrameTime::fixed(20);
    advanceAllRobots(world, step);  // the indexes take their memory here

    const long before = support::allocationCount();
    for (int frame = 0; frame < 200; ++frame) {
        advanceAllRobots(world, step);
        for (const auto& robot : world.robots) {
            for (const auto& sensor : robot->sensors) {
                sensor->update(world, robot->x, robot->y, robot->heading, robot->id);
            }
        }
    }
    EXPECT_EQ(support::allocationCount() - before, 0);
    // The scene did drive into walls and other robots.
    int collisions = 0;
    for (const auto& robot : world.robots) {
        collisions += robot->trackCollision + robot->robotCollision;
    }
    EXPECT_GT(collisions, 0);
}

}  // namespace
}  // namespace ORVEX::engine
