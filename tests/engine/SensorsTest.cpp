/*
 * Each test builds a small World by hand, brings its contact indexes up to date and then polls one
 * kind of sensor, so a reading follows from a few known coordinates. An update takes the pose of
 * the robot carrying the sensor and that robot's id, with -1 standing for a sensor that no robot
 * in the world carries. Shapes, robots and entities must be in place before indexContacts runs,
 * and the index is refreshed after such lists or wall positions are edited. Some sensors carry
 * state from one poll to the next, such as held readings, gathered walls or a turning angle, so
 * the order and number of updates are part of what is checked.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/FrameTime.h"
#include "engine/InfoDisplay.h"
#include "engine/sensors/IR.h"
#include "engine/sensors/IR360.h"
#include "engine/sensors/LightSensor.h"
#include "engine/sensors/LineSensor.h"
#include "engine/sensors/ProximitySensor.h"
#include "engine/shapes/BoldLine.h"
#include "engine/shapes/Circle.h"
#include "engine/shapes/Line.h"
#include "engine/shapes/Triangle.h"
#include "tests/engine/WorldTestSupport.h"

namespace ORVEX::engine {
namespace {

using engine::FrameTime;
using engine::InfoDisplay;
using engine::World;
using engine::testing::indexContacts;
using engine::testing::placeRobot;

TEST(LightSensor, LitWithinTheGlowRadius) {
    // The sensor point is (0.1, 0), which is 0.9 from the light: inside a glow of 1.0, outside one
    // of 0.8.
    for (float radius : {1.0f, 0.8f}) {
        World world;
        world.lights.push_back({1, 0, radius});
        indexContacts(world);
        LightSensor sensor(0.1f, 0);
        EXPECT_EQ(sensor.update(world, 0, 0, 0, -1), radius == 1.0f ? 1 : 0);
        EXPECT_EQ(sensor.value(), sensor.reading);
    }
    World world;
    world.lights.push_back({0, 1, 0.5f});
    indexContacts(world);
    LightSensor turned(0.5f, 90);  // sensor point (0, 0.5) with heading 0
    // The light at (0, 1) is 0.5 from the sensor point, exactly its glow radius, so the edge
    // counts as lit. Heading 180 swings the point to (0, -0.5), 1.5 away.
    EXPECT_EQ(turned.update(world, 0, 0, 0, -1), 1);
    EXPECT_EQ(turned.update(world, 0, 0, 180, -1), 0);
}

TEST(LineSensor, HoldsTwoUpdatesAfterLeavingAMarking) {
    World world;
    world.shapes.push_back(std::make_unique<engine::BoldLine>(0, -1, 0, 1));
    indexContacts(world);
    LineSensor sensor(0, 0);
    EXPECT_EQ(sensor.update(world, 0, 0, 0, -1), 1);
    std::vector<int> readings;
    // Every update counts towards the hold, so an extra poll here would shift the sequence. The
    // hold is used up by the third, which makes the 1 expected after the loop a new detection.
    for (int i = 0; i < 4; ++i) {
        readings.push_back(sensor.update(world, 2, 0, 0, -1));
    }
    EXPECT_EQ(readings, (std::vector<int>{1, 1, 0, 0}));
    EXPECT_EQ(sensor.update(world, 0.05f, 0, 0, -1), 1);  // within the probe radius 0.07
}

// The shapes are placed at the origin, where the sensor is, so the 0 comes from their kind and not
// from their distance.
TEST(LineSensor, IgnoresWallsCirclesAndTriangles) {
    World world;
    world.shapes.push_back(std::make_unique<engine::Line>(0, -1, 0, 1));
    world.shapes.push_back(std::make_unique<engine::Circle>(0, 0, 0.05f));
    world.shapes.push_back(std::make_unique<engine::Triangle>(0, 0, 0.2f, 0.3f));
    indexContacts(world);
    LineSensor sensor(0, 0);
    EXPECT_EQ(sensor.update(world, 0, 0, 0, -1), 0);
}

// Targets are placed at a true angle (degrees) and distance from a robot at the origin with
// heading 0; the sensor's own factor 57.32484 makes angles read about 0.05 % larger.
TEST(ProximitySensor, SectorsAndRanges) {
    struct Case {
        const char* what;
        int sector;
        float range;
        bool entity;  // else a robot
        float x, y;
        // 1 for a robot, 4 for an entity, 0 for neither.
        int reading;
    };
    auto at = [](double degrees, double distance, float& x, float& y) {
        x = static_cast<float>(distance * std::cos(degrees * M_PI / 180));
        y = static_cast<float>(distance * std::sin(degrees * M_PI / 180));
    };
    float x31, y31, x29, y29, x315, y315, x329, y329, x330, y330;
    at(30.99, 0.5, x31, y31);    // reads 31 with 57.32484, would read 30 with 180 / pi
    at(29.5, 0.5, x29, y29);     // reads 29
    // Negative angles are cut towards zero before 360 is added: -45.5 becomes about -45.52 by the
    // factor, then -45, then 315. Rounding down would give 314.
    at(-45.5, 0.5, x315, y315);  // reads 315
    at(-31.5, 0.5, x329, y329);  // reads 329
    at(-30.6, 0.5, x330, y330);  // reads 330
    // Sectors overlap: a robot reading 330 is both ahead (4) and right (7). Ahead is narrower for
    // robots, which drop out at 31 and 329, than for entities, still seen at 38 and 315. A robot
    // must be nearer than the range, while an entity exactly at it counts. Range goes to a robot's
    // centre: the one at 0.5 is missed with range 0.4 although its edge, at radius 0.125, is 0.375
    // away.
    const Case cases[] = {
        {"robot at 21 ahead", 4, 1, false, 0.5f, 0.2f, 1},
        {"robot at 38 ahead", 4, 1, false, 0.5f, 0.4f, 0},
        {"entity at 38 ahead", 4, 1, true, 0.5f, 0.4f, 4},
        {"robot exactly at range", 4, 1, false, 1, 0, 0},
        {"entity exactly at range", 4, 1, true, 1, 0, 4},
        {"robot at 31 by the factor", 4, 1, false, x31, y31, 0},
        {"robot at 29", 4, 1, false, x29, y29, 1},
        {"robot at 31 seen left", 5, 1, false, x31, y31, 1},
        {"entity at 31 still ahead", 4, 1, true, x31, y31, 4},
        {"robot at 315 right quadrant", 0, 1, false, x315, y315, 1},
        {"entity at 315 ahead", 4, 1, true, x315, y315, 4},
        {"robot at 329 right", 7, 1, false, x329, y329, 1},
        {"robot at 329 not ahead", 4, 1, false, x329, y329, 0},
        {"robot at 330 ahead", 4, 1, false, x330, y330, 1},
        {"robot at 330 also right", 7, 1, false, x330, y330, 1},
        {"entity at 315 right", 7, 1, true, x315, y315, 4},
        {"robot behind", 6, 1, false, -0.5f, 0, 1},
        {"robot rear left", 2, 1, false, -0.5f, 0.1f, 1},
        {"robot rear right", 3, 1, false, -0.5f, -0.1f, 1},
        {"robot front left", 1, 1, false, 0.1f, 0.5f, 1},
        {"robot beyond range", 4, 0.4f, false, 0.5f, 0, 0},
        {"sector 8 sees nothing", 8, 1, false, 0.5f, 0, 0},
        {"sector -1 sees nothing", -1, 1, true, 0.5f, 0, 0},
    };
    for (const Case& c : cases) {
        World world;
        // The reference survives the later placeRobot call because the world holds its robots
        // through unique_ptr. This robot is at distance 0 from the sensor, so its id is passed to
        // keep it from being sensed itself.
        const engine::Robot& self = placeRobot(world, 0, 0, 0);
        if (c.entity) {
            world.entities.push_back(engine::testing::entityAt(c.x, c.y, 1));
        } else {
            placeRobot(world, c.x, c.y);
        }
        indexContacts(world);
        ProximitySensor sensor(c.range, c.sector);
        EXPECT_EQ(sensor.update(world, 0, 0, 0, self.id), c.reading) << c.what;
    }
}

TEST(ProximitySensor, CombinesRobotsAndEntities) {
    World world;
    const engine::Robot& self = placeRobot(world, 0, 0, 90);
    placeRobot(world, 0, 0.5f);  // straight ahead of heading 90
    world.entities.push_back(engine::testing::entityAt(-0.05f, 0.6f, 1));
    world.entities.push_back(engine::testing::entityAt(0, 0.3f, 1));
    world.entities[1].alive = false;
    indexContacts(world);
    ProximitySensor sensor(1, 4);
    // The robot's 1 and the living entity's 4 add up to 5.
    EXPECT_EQ(sensor.update(world, self.x, self.y, self.heading, self.id), 5);
    // No new indexContacts is needed here: whether an entity is alive is looked up at the time of
    // the update.
    world.entities[0].alive = false;
    EXPECT_EQ(sensor.update(world, self.x, self.y, self.heading, self.id), 1);
}

TEST(IR, WallsStopTheRayButMarkingsAndCirclesDoNot) {
    World world;
    world.shapes.push_back(std::make_unique<engine::BoldLine>(0.5f, -1, 0.5f, 1));
    world.shapes.push_back(std::make_unique<engine::Circle>(0.5f, 0, 0.2f));
    IR ray(0, 1);
    EXPECT_EQ(ray.update(indexContacts(world), 0, 0, 0, -1), 0);
    // The wall lies exactly where the marking does, so only the kind of shape can change the
    // reading.
    world.shapes.push_back(std::make_unique<engine::Line>(0.5f, -1, 0.5f, 1));
    indexContacts(world);
    EXPECT_EQ(ray.update(world, 0, 0, 0, -1), 1);
}

// A ray keeps the walls it gathered while it stays near where it was; it must read as a new
// sensor would whether its robot creeps towards a wall, its track changes or it is asked in
// another world, whose first wall lies elsewhere and whose second crosses the ray.
TEST(IR, KeptWallsNeverChangeTheReading) {
    World near;
    near.shapes.push_back(std::make_unique<engine::Line>(1.02f, -1, 1.02f, 1));
    World far;
    far.shapes.push_back(std::make_unique<engine::Line>(5, -1, 5, 1));
    far.shapes.push_back(std::make_unique<engine::Line>(0.5f, -1, 0.5f, 1));
    indexContacts(near);
    indexContacts(far);
    IR kept(0, 1);
    int hits = 0, misses = 0;
    for (int step = 0; step <= 8; ++step) {
        const float x = 0.01f * static_cast<float>(step);  // the last probe comes within reach
        for (World* world : {&near, &far}) {
            // A sensor without any gathered walls gives the reference reading for the same pose
            // and world.
            IR fresh(0, 1);
            const int expected = fresh.update(*world, x, 0, 0, -1);
            EXPECT_EQ(kept.update(*world, x, 0, 0, -1), expected) << "x " << x;
            (expected == 1 ? hits : misses) += 1;
        }
    }
    // The far world's wall at 0.5 accounts for 9 of the 18 readings, all hits. More than 10 hits
    // and more than 1 miss therefore prove that the near wall was both missed and met during the
    // approach.
    EXPECT_GT(hits, 10);
    EXPECT_GT(misses, 1);
    // The wall moves out of reach: the track index is built anew.
    static_cast<engine::Line&>(*near.shapes[0]).x1 = 3;
    static_cast<engine::Line&>(*near.shapes[0]).x2 = 3;
    indexContacts(near);
    // From 0.08 the ray ends at 1.08, short of the wall now at 3. The position is that of the last
    // step, so movement cannot be what refreshes the walls.
    EXPECT_EQ(kept.update(near, 0.08f, 0, 0, -1), 0);
}

TEST(IR360, TurnsAtTheFrameRate) {
    IR360 sensor(0, 1, false);
    EXPECT_EQ(sensor.targetAngle, 0);
    sensor.setTarget(90, 123);
    EXPECT_EQ(sensor.targetAngle, 90);
    // At speed factor 0.5 a turn is 102.5 degrees divided by the frame rate, 2.05 at 50. After 43
    // frames the angle is 88.15; the 44th would pass 90 and is stopped at the target.
    for (int frame = 1; frame <= 43; ++frame) {
        sensor.turn(0.5f, 50);
    }
    EXPECT_NEAR(sensor.angle, 43 * 2.05f, 1e-3f);
    sensor.turn(0.5f, 50);
    EXPECT_EQ(sensor.angle, 90);
    sensor.turn(0.5f, 50);
    EXPECT_EQ(sensor.angle, 90);
    EXPECT_EQ(sensor.targetAngle, 90);

    IR360 sweeping(0, 1, true);
    EXPECT_EQ(sweeping.targetAngle, 90);
    for (int frame = 0; frame < 44; ++frame) {
        sweeping.turn(0.5f, 50);
    }
    EXPECT_EQ(sweeping.angle, 90);
    // A sweeping sensor reverses its target in the same frame in which it arrives.
    EXPECT_EQ(sweeping.targetAngle, -90);
    sweeping.turn(0.5f, 1);  // 102.5 degrees in one frame during the first second
    EXPECT_EQ(sweeping.angle, -12.5f);
    // From -12.5 a full turn would end at -115, so it is cut off at -90.
    sweeping.turn(0.5f, 1);
    EXPECT_EQ(sweeping.angle, -90);
    EXPECT_EQ(sweeping.targetAngle, 90);
}

TEST(IR360, AdvanceTurnsOncePerFrameAndMeasuresHitFraction) {
    World world;
    indexContacts(world);
    IR360 sensor(0, 0.75f, false);
    sensor.setTarget(-10, 0);
    sensor.advance(world, 0, 0, 0, -1, FrameTime::fixed(50));
    EXPECT_FLOAT_EQ(sensor.angle, -2.05f);
    // What the drawing shows: all 30 probes, along the angle it measured at, before turning.
    EXPECT_EQ(sensor.clearShownProbes(), 30);
    const RayProbes shown = sensor.shownProbes(0, 0, 0);
    EXPECT_EQ(shown.count, 30);
    // Shown probes are spaced 0.75 / 30 = 0.025 apart. A y of 0 confirms the angle before the
    // turn, as -2.05 would give a negative one.
    EXPECT_EQ(shown.probe(1).x, 0.025f);
    EXPECT_EQ(shown.probe(1).y, 0.0f);

    placeRobot(world, 0.5f, 0);  // the first probe to touch it is i = 10, at 0.375
    indexContacts(world);
    // The earlier advance left the angle at -2.05; the robot lies straight along 0.
    sensor.angle = 0;
    EXPECT_EQ(sensor.update(world, 0, 0, 0, -1), 1);
    // The robot's near edge is at 0.5 - 0.125 = 0.375, half of the range 0.75.
    EXPECT_EQ(sensor.hitFraction, 0.5f);
    world.robots.clear();
    EXPECT_EQ(sensor.update(indexContacts(world), 0, 0, 0, -1), 0);
    // The fraction alone does not tell whether something is hit now, so the reading has to be
    // looked at first.
    EXPECT_EQ(sensor.hitFraction, 0.5f);  // kept without a hit
}

TEST(Sensor, SetTargetOnlyTurnsIR360) {
    LightSensor light(0.1f, 30);
    LineSensor line(0.1f, 30);
    IR ray(30, 1);
    ProximitySensor proximity(1, 4);
    for (Sensor* s : std::initializer_list<Sensor*>{&light, &line, &ray, &proximity}) {
        s->setTarget(90, 0);
        // The proximity sensor is built from a range and a sector, without an angle, and stays at
        // 0; the others keep the 30 they were built with.
        EXPECT_EQ(s->angle, s == &proximity ? 0 : 30);
    }
    // Ids grow in the order of construction.
    EXPECT_LT(light.id, line.id);
}

}  // namespace
}  // namespace ORVEX::engine
