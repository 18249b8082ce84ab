/*
 * Checks the contact queries on small hand-made scenes: a probe disc against robots, a point
 * against lights, and the collecting of entities within reach. The functions get the lists
 * themselves, so no contact index has to be built first. Collecting changes its list, so the calls
 * in that test depend on their order.
 */
#include <gtest/gtest.h>

#include "engine/contact/Contacts.h"
#include "tests/engine/WorldTestSupport.h"

namespace ORVEX::engine {
namespace {

using testing::placeRobot;

TEST(Contacts, TouchesRobotIncludesTheRim) {
    struct Case {
        const char* what;
        float probeX;
        int ownId;
        bool touches;
    };
    // Robot 0 (radius 0.125) at the origin, probe of radius 0.125 at (probeX, 0).
    const Case cases[] = {
        {"0.25 apart", 0.25f, -1, true},
        {"0.2501 apart", 0.2501f, -1, false},
        {"own robot excluded", 0.1f, 0, false},
        {"other id excludes nobody here", 0.1f, 5, true},
    };
    World world;
    placeRobot(world, 0, 0);
    for (const Case& c : cases) {
        EXPECT_EQ(touchesRobot({c.probeX, 0, 0.125f}, world.robots, c.ownId), c.touches) << c.what;
    }
}

TEST(Contacts, OnlyRobotIsNeverTouchedByItself) {
    World world;
    const Robot& only = placeRobot(world, 1, 1);
    // The probe lies right on the robot's centre, so only the id keeps this from being a contact.
    EXPECT_FALSE(touchesRobot({1, 1, 0.125f}, world.robots, only.id));
    world.robots.push_back(nullptr);  // empty entries are skipped
    EXPECT_FALSE(touchesRobot({1, 1, 0.125f}, world.robots, only.id));
}

TEST(Contacts, InLight) {
    const std::vector<Light> lights = {{0, 0, 0.5f}, {3, 0, 1}};
    EXPECT_TRUE(inLight(0.5f, 0, lights));  // on the rim
    EXPECT_FALSE(inLight(0.51f, 0, lights));
    EXPECT_TRUE(inLight(2.2f, 0, lights));  // second light
    // The origin lies inside the first light above, so the empty list alone makes this false.
    EXPECT_FALSE(inLight(0, 0, {}));
}

TEST(Contacts, CollectEntityTakesTheFirstInReach) {
    std::vector<Entity> entities(4);
    entities[0] = testing::entityAt(0.23f, 0, 7);  // out of reach: 0.125 + 0.1 = 0.225
    entities[1] = testing::entityAt(0, 0.22f, 8);
    entities[2] = testing::entityAt(0.1f, 0, 9);  // also in reach, but after entity 1
    entities[3] = testing::entityAt(0, 0, 10);
    entities[3].alive = false;  // not alive: skipped
    for (Entity& e : entities) {
        e.respawnTimer.interval = 1000;
    }
    // Read before collecting: time may pass until the timer starts, so the deadline is checked as
    // a lower bound.
    const int32_t before = processClockMs();
    Entity out;
    // List order decides, not distance: entity 1 at 0.22 wins over entity 2 at 0.1.
    ASSERT_TRUE(collectEntity(entities, 0, 0, 0.125f, out, ProcessClock::instance()));
    EXPECT_EQ(out.value, 8);
    EXPECT_FALSE(out.alive);
    EXPECT_GE(out.respawnTimer.deadline, before + 1000);
    EXPECT_FALSE(entities[1].alive);
    EXPECT_TRUE(entities[2].alive);
    EXPECT_TRUE(entities[0].alive);

    // Entity 1 is no longer alive, so the same call now reaches entity 2; a third finds nothing
    // and must leave its output alone.
    ASSERT_TRUE(collectEntity(entities, 0, 0, 0.125f, out, ProcessClock::instance()));
    EXPECT_EQ(out.value, 9);
    Entity untouched;
    untouched.value = 42;
    EXPECT_FALSE(collectEntity(entities, 0, 0, 0.125f, untouched, ProcessClock::instance()));
    EXPECT_EQ(untouched.value, 42);
}

}  // namespace
}  // namespace ORVEX::engine
