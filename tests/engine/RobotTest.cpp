#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "engine/sensors/IR.h"
#include "engine/sensors/LightSensor.h"
#include "engine/shapes/Circle.h"
#include "engine/shapes/Triangle.h"
#include "formats/TrackFile.h"
#include "tests/engine/WorldTestSupport.h"

namespace ORVEX::engine {
namespace {

using testing::TempDir;

TEST(Robot, IdsCountOnAcrossRemoval) {
    World world;
    EXPECT_EQ(world.createRobot(0), 0);
    EXPECT_EQ(world.createRobot(0), 1);
    world.removeAllRobots();
    EXPECT_TRUE(world.robots.empty());
    EXPECT_EQ(world.findRobot(0), nullptr);
    EXPECT_EQ(world.createRobot(0), 2);
    ASSERT_NE(world.findRobot(2), nullptr);
    EXPECT_EQ(world.findRobot(2)->id, 2);
}

// Three draws per robot: p (y), then q (x), then the heading; all after the entities of
// the definition file.
TEST(Robot, PlacementAroundStartPoints) {
    Random random(2024);
    World world(random);
    world.dataDirectory = "/nonexistent/";
    formats::readRobotFiles(world);
    world.startPoints = {{-2, -2}, {1.5f, 0.5f}};
    Random replay(2024);
    for (int round = 0; round < 30; ++round) {
        for (int type : {1, 2, -1}) {
            const int id = world.createRobot(type);
            const Robot& robot = *world.findRobot(id);
            const float cx = type == 1 ? 1.5f : 0;
            const float cy = type == 1 ? 0.5f : 0;
            const int p = replay.next() % 100;
            const int q = replay.next() % 100;
            const int h = replay.next() % 100;
            EXPECT_EQ(robot.x, cx - 1 + 0.02f * q);
            EXPECT_EQ(robot.y, cy - 1 + 0.02f * p);
            EXPECT_EQ(robot.heading, 3.6f * h);
            EXPECT_GE(robot.x, cx - 1);
            EXPECT_LE(robot.x, cx + 0.98f + 1e-6f);
            EXPECT_GE(robot.y, cy - 1);
            EXPECT_LE(robot.y, cy + 0.98f + 1e-6f);
            EXPECT_EQ(robot.radius, 0.125f);
            EXPECT_TRUE(robot.bodyShapes.empty());
        }
    }
}

TEST(Robot, DefinitionFileByType) {
    TempDir dir;
    dir.write("data/Robot/Robot-1.txt", "shape=circle,0,0,0.5\nshape=tri,0,0,0.1,0.2\n");
    dir.write("data/Robot/Robot3.txt",
              "shape=circle,0,0,0.3\nentity=cluster,0,0,1,5,0,0,0,0,1,1\nLight=0,0,1\n");
    World world;
    world.dataDirectory = dir.prefix();
    formats::readRobotFiles(world);
    world.startPoints = {{2, 2}};

    const Robot& minusOne = *world.findRobot(world.createRobot(-1));
    ASSERT_EQ(minusOne.bodyShapes.size(), 2u);
    EXPECT_NE(dynamic_cast<const engine::Triangle*>(minusOne.bodyShapes[1].get()), nullptr);
    EXPECT_EQ(minusOne.radius, 0.125f);  // whatever the outline
    EXPECT_LE(std::fabs(minusOne.x), 1.0f);
    EXPECT_LE(std::fabs(minusOne.y), 1.0f);

    for (int i = 0; i < 3; ++i) {
        const Robot& three = *world.findRobot(world.createRobot(3));
        EXPECT_EQ(three.bodyShapes.size(), 1u);
    }
    EXPECT_EQ(world.entities.size(), 15u);
    EXPECT_TRUE(world.lights.empty());
    EXPECT_TRUE(world.shapes.empty());
}

// Each definition file is read once per world: later robots of the type get the outline
// (and the entity clusters) of that first reading, even if the file changed meanwhile.
TEST(Robot, DefinitionFileIsReadOncePerType) {
    TempDir dir;
    dir.write("data/Robot/Robot0.txt",
              "shape=circle,0,0,0.125\nentity=cluster,0,0,1,2,0,0,0,0,1,1\n");
    World world;
    world.dataDirectory = dir.prefix();
    formats::readRobotFiles(world);
    world.createRobot(0);
    dir.write("data/Robot/Robot0.txt", "shape=line,0,0,1,1\nshape=line,0,0,1,1\n");
    const Robot& second = *world.findRobot(world.createRobot(0));
    ASSERT_EQ(second.bodyShapes.size(), 1u);
    EXPECT_NE(dynamic_cast<const engine::Circle*>(second.bodyShapes[0].get()), nullptr);
    EXPECT_EQ(world.entities.size(), 4u);
}

// A definition file that cannot be read (here a folder) gives robots without outline and one
// line on the warning stream for the type, however many robots are made; the frame goes on.
TEST(Robot, UnreadableDefinitionFileGivesNoOutlineAndOneWarning) {
#ifdef _WIN32
    // The unreadable file is a folder of that name: Windows refuses to open a folder as a
    // file at all, so the readers take it for a missing file.
    GTEST_SKIP() << "a folder cannot be opened as a file on Windows";
#endif
    TempDir dir;
    dir.write("data/Robot/Robot2.txt/inner.txt", "shape=circle,0,0,1\n");
    std::string outline;
    for (size_t i = 0; i < kMaxOutlineShapes + 5; ++i) {
        outline += "shape=line,0,0,0.1,0.1\n";
    }
    dir.write("data/Robot/Robot1.txt", outline);
    World world;
    world.dataDirectory = dir.prefix();
    formats::readRobotFiles(world);
    std::ostringstream warnings;
    world.warnings = &warnings;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(world.findRobot(world.createRobot(2))->bodyShapes.empty());
        EXPECT_EQ(world.findRobot(world.createRobot(1))->bodyShapes.size(), kMaxOutlineShapes);
    }
    EXPECT_EQ(warnings.str(), "Cannot read robot file '" + dir.prefix() +
                                  "data/Robot/Robot2.txt': robots of type 2 have no outline\n"
                                  "Robot file '" +
                                  dir.prefix() +
                                  "data/Robot/Robot1.txt' has more than 1000 shapes: the rest "
                                  "are left out\n");
}

TEST(Robot, SensorLimit) {
    Robot robot;
    int lastId = 0;
    for (size_t i = 0; i < Robot::kMaxSensors; ++i) {
        const int id = robot.addSensor(std::make_unique<engine::IR>(0, 1));
        EXPECT_GT(id, lastId);
        lastId = id;
    }
    EXPECT_EQ(robot.addSensor(std::make_unique<engine::LightSensor>(0, 0)), -1);
    EXPECT_EQ(robot.sensors.size(), Robot::kMaxSensors);
    EXPECT_EQ(robot.findSensor(lastId), robot.sensors.back().get());
    EXPECT_EQ(robot.findSensor(lastId + 1000), nullptr);
}

// The heading must show at a glance: each shipped type has a nose from its centre to the rim
// that is clearly longer than it is wide.
TEST(Robot, ShippedDefinitionsGiveBodyAndHeading) {
    World world;
    world.dataDirectory = testing::assetsDirectory();
    formats::readRobotFiles(world);
    for (int type = 0; type < 4; ++type) {
        const Robot& robot = *world.findRobot(world.createRobot(type));
        bool body = false;
        bool pointer = false;
        for (const auto& shape : robot.bodyShapes) {
            if (auto* c = dynamic_cast<const engine::Circle*>(shape.get())) {
                body = body || (c->x == 0 && c->y == 0 && c->radius == 0.125f);
            }
            if (auto* t = dynamic_cast<const engine::Triangle*>(shape.get())) {
                pointer = pointer || (t->x == 0 && t->y == 0 && t->length == 0.125f &&
                                      t->width <= 0.7f * t->length);
            }
        }
        EXPECT_TRUE(body) << "type " << type;
        EXPECT_TRUE(pointer) << "type " << type;
    }
    EXPECT_TRUE(world.entities.empty());
}

}  // namespace
}  // namespace ORVEX::engine
