// The indexed simulation step and the scene's drawing of it against the straightforward step
// and drawing (ReferenceStep.h): two copies of a scripted scene, one stepped and drawn each
// way, must agree bit for bit, state and drawing, after every frame.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Scanner.h"
#include "engine/Simulation.h"
#include "engine/StepPool.h"
#include "engine/sensors/IR.h"
#include "engine/sensors/IR360.h"
#include "engine/sensors/LightSensor.h"
#include "engine/sensors/LineSensor.h"
#include "engine/sensors/ProximitySensor.h"
#include "engine/shapes/BoldLine.h"
#include "engine/shapes/Circle.h"
#include "engine/shapes/Line.h"
#include "engine/shapes/Triangle.h"
#include "formats/TrackFile.h"
#include "scene/RecordingCanvas.h"
#include "tests/engine/WorldTestSupport.h"
#include "tests/scene/ReferenceStep.h"
#include "tests/scene/StepAndDraw.h"

namespace ORVEX::engine {
namespace {

using scene::RecordingCanvas;

// A wall of a kind the indexes do not know: an axis-aligned square outline that reports
// contact when the disc's centre is within `half` + radius of its centre in both axes.
class BoxWall : public engine::Shape {
  public:
    BoxWall(float cx, float cy, float halfSize) : x(cx), y(cy), half(halfSize) {}
    bool intersects(const engine::Disc& disc) const override {
        return std::fabs(disc.x - x) <= half + disc.radius &&
               std::fabs(disc.y - y) <= half + disc.radius;
    }
    engine::ShapeKind kind() const override { return engine::ShapeKind::Other; }
    float x, y, half;
};

float uniform(Random& random, float low, float high) {
    return low + (high - low) * static_cast<float>(random.next()) / 32767.0f;
}

// The shipped track, more walls and markings of every kind (random, zero length, crossing,
// flipped solid flags, shapes that never touch, one of an unknown kind), a light, entities
// near the robots' paths, and twelve robots carrying every sensor kind, two with scanners.
void buildScene(World& world, uint32_t seed) {
    world.dataDirectory = testing::assetsDirectory();
    ASSERT_TRUE(formats::loadTrack(world, testing::assetsDirectory() + "Data/Track/track1.txt"));
    Random geometry(seed);
    for (int i = 0; i < 12; ++i) {
        const float x = uniform(geometry, -2.2f, 2.2f), y = uniform(geometry, -1.7f, 1.7f);
        const float length = uniform(geometry, 0.05f, 1.2f);
        const float a = uniform(geometry, 0, 6.28f);
        world.shapes.push_back(std::make_unique<engine::Line>(x, y, x + length * std::cos(a),
                                                              y + length * std::sin(a)));
    }
    world.shapes.push_back(std::make_unique<engine::Line>(0.3f, 0.3f, 0.3f, 0.3f));
    world.shapes.push_back(std::make_unique<engine::Line>(-2.3f, -1.8f, 2.3f, 1.8f));
    auto marking = std::make_unique<engine::Line>(-1.0f, 0.9f, 1.0f, 0.7f);
    marking->solid = false;
    world.shapes.push_back(std::move(marking));
    auto solidBold = std::make_unique<engine::BoldLine>(1.2f, 1.2f, 1.4f, 1.6f);
    solidBold->solid = true;
    world.shapes.push_back(std::move(solidBold));
    world.shapes.push_back(std::make_unique<engine::BoldLine>(-1.5f, 0.1f, 1.5f, -0.2f));
    world.shapes.push_back(std::make_unique<engine::Circle>(0.5f, -0.5f, 0.3f));
    world.shapes.push_back(std::make_unique<engine::Triangle>());
    world.shapes.push_back(std::make_unique<BoxWall>(-0.2f, -1.2f, 0.1f));
    world.lights.push_back({0.8f, 0.2f, 0.6f});
    for (int i = 0; i < 10; ++i) {
        world.entities.push_back(testing::entityAt(uniform(geometry, -1.5f, 1.5f),
                                                   uniform(geometry, -1.2f, 1.2f), i - 4));
    }

    for (int i = 0; i < 12; ++i) {
        Robot& robot = *world.findRobot(world.createRobot(i % 4));
        robot.addSensor(std::make_unique<engine::IR>(25, 1));
        robot.addSensor(std::make_unique<engine::IR>(-40, 1.5f));  // 40 probes
        robot.addSensor(std::make_unique<engine::IR360>(0, 0.75f, i % 2 == 0));
        robot.addSensor(std::make_unique<engine::LightSensor>(0.1f, 0));
        robot.addSensor(std::make_unique<engine::LineSensor>(0.1f, 10));
        robot.addSensor(std::make_unique<engine::ProximitySensor>(1, i % 9));  // 8 sees nothing
        if (i == 3 || i == 8) {
            enableScanner(robot);
            startScan(robot);
        }
    }
    // Two robots right against walls, one grazing a wall between its samples, and an empty
    // slot in the list.
    testing::placeRobot(world, 2.4f - 0.125f - 0.001f, 0.0f, 0)
        .addSensor(std::make_unique<engine::IR>(0, 1));
    testing::placeRobot(world, -0.6f + 0.13f, 1.7f, 180)
        .addSensor(std::make_unique<engine::IR360>(0, 0.75f, true));
    world.robots.push_back(nullptr);
}

// One frame's scripted interventions, the same for both worlds.
void script(World& world, int frame, Random& actions, bool reference) {
    for (const auto& robot : world.robots) {
        if (!robot) {
            continue;
        }
        if (frame % 25 == 0) {
            robot->events.clear();  // fetched by the controller, after they were compared
        }
        if (frame % 17 == 0) {
            setMoveCommand(*robot, actions.next() % 5, frame);
        }
        if (frame % 30 == 0) {
            const float target = uniform(actions, -150, 150);
            for (const auto& sensor : robot->sensors) {
                sensor->setTarget(target, 0);
            }
        }
        if (robot->scannerEnabled && scanStatus(*robot).idle) {
            if (actions.next() % 2 == 0) {
                chooseDirection(*robot, actions.next() % 9);
            } else {
                startScan(*robot);
            }
        }
        if (frame % 10 == 5) {
            // A sensor report between frames: every sensor measures again, flags cleared.
            for (const auto& sensor : robot->sensors) {
                if (reference) {
                    reference::updateSensor(*sensor, world, robot->x, robot->y, robot->heading,
                                            robot->id);
                } else {
                    sensor->update(world, robot->x, robot->y, robot->heading, robot->id);
                }
            }
            robot->trackCollision = false;
            robot->robotCollision = false;
        }
    }
    if (frame % 40 == 20) {
        const Robot& sender = *world.robots[frame / 40 % 12];
        broadcastEvent(world, sender.x, sender.y, frame, 4, sender.id, 5);
    }
    switch (frame) {
        case 100:
            for (Entity& entity : world.entities) {
                entity.alive = true;
            }
            break;
        case 120: {
            // Teleport a robot next to another one, as the mouse does.
            Robot& a = *world.robots[3];
            const Robot& b = *world.robots[4];
            a.x = b.x + 0.26f;
            a.y = b.y;
            break;
        }
        case 150:
            if (auto* line = dynamic_cast<engine::Line*>(world.shapes[30].get())) {
                line->x1 += 0.3f;  // a wall edited in place
            }
            break;
        case 200:
            world.shapes.push_back(std::make_unique<engine::Line>(-2, -0.1f, 2, 0.1f));
            break;
        case 250:
            world.shapes[0] = std::make_unique<engine::Circle>();  // an outer wall goes
            break;
        case 280:
            world.shapes.pop_back();
            break;
        default:
            break;
    }
}

std::string bits(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%a", static_cast<double>(v));
    return text;
}

// Everything the step can change, with floats written exactly.
std::string stateOf(const World& world) {
    std::ostringstream out;
    for (const auto& robot : world.robots) {
        if (!robot) {
            out << "empty slot\n";
            continue;
        }
        const Robot& r = *robot;
        out << "robot " << r.id << " " << bits(r.x) << " " << bits(r.y) << " " << bits(r.heading)
            << " " << r.trackCollision << r.robotCollision << " move " << bits(r.forward) << " "
            << bits(r.turn) << " " << r.lastMove << "\n";
        for (const auto& sensor : r.sensors) {
            out << "  sensor " << sensor->reading << " " << bits(sensor->angle);
            if (auto* t = dynamic_cast<const engine::IR360*>(sensor.get())) {
                out << " " << bits(t->targetAngle) << " " << bits(t->hitFraction);
            }
            if (auto* l = dynamic_cast<const engine::LineSensor*>(sensor.get())) {
                out << " hold " << l->holdCount;
            }
            out << "\n";
        }
        for (const RobotEvent& e : r.events) {
            out << "  event " << bits(e.x) << " " << bits(e.y) << " " << e.code << " "
                << int(e.creator) << " " << e.bearing << " " << e.lastMove << " "
                << e.lastMoveParam;
            for (size_t k = 0; k < e.sensorSnapshot.size(); ++k) {
                const bool sameId = e.sensorSnapshot[k].sensorId == r.sensors[k]->id;
                out << " " << e.sensorSnapshot[k].reading << (sameId ? "" : "(id?)");
            }
            out << "\n";
        }
        const Scanner& k = r.scanner;
        out << "  scanner " << k.state << " " << k.index << " " << k.blocked << " "
            << bits(r.scanSensor.angle) << " " << r.scanSensor.reading << " "
            << bits(r.scanSensor.hitFraction) << " cells";
        for (int cell : k.cells) {
            out << " " << cell;
        }
        out << " points " << r.scanPoints.size() << " lines " << r.scanLines.size() << "\n";
    }
    for (const Entity& e : world.entities) {
        out << e.alive;
    }
    out << "\n";
    return out.str();
}

// The calls from `first` on, as text, for a readable failure.
std::string drawingOf(const RecordingCanvas& canvas, size_t first) {
    std::ostringstream out;
    const auto& calls = canvas.calls();
    for (size_t i = first; i < calls.size() && i < first + 3; ++i) {
        out << "call " << i << ": " << static_cast<int>(calls[i].op) << " "
            << static_cast<int>(calls[i].primitive);
        for (float v : calls[i].v) {
            out << " " << bits(v);
        }
        out << " " << calls[i].text << "\n";
    }
    return out.str();
}

// The index of the first call in which the two drawings differ (bit for bit), or npos.
size_t firstDrawingDifference(const RecordingCanvas& a, const RecordingCanvas& b) {
    const auto& x = a.calls();
    const auto& y = b.calls();
    for (size_t i = 0; i < x.size() || i < y.size(); ++i) {
        if (i == x.size() || i == y.size() || x[i].op != y[i].op ||
            x[i].primitive != y[i].primitive || x[i].text != y[i].text ||
            std::memcmp(x[i].v, y[i].v, sizeof x[i].v) != 0) {
            return i;
        }
    }
    return std::string::npos;
}

// The first line where two texts differ, for a readable failure.
std::string firstDifference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string lineA, lineB;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(x, lineA));
        const bool moreB = static_cast<bool>(std::getline(y, lineB));
        if (!moreA && !moreB) {
            return "no difference";
        }
        if (lineA != lineB || moreA != moreB) {
            return "line " + std::to_string(line) + ":\n  indexed:   " + lineA +
                   "\n  reference: " + lineB;
        }
    }
}

// The thread counts of the parallel step the indexed step is held to, 0 standing for the
// sequential step without a pool.
constexpr int kThreadCounts[] = {0, 1, 2, 8, 16};

// A world stepped by the indexed step, sequentially or on a pool of `threads` threads that
// takes even the smallest crowd.
struct SteppedWorld {
    SteppedWorld(int threads, uint32_t seed) : random(seed), world(random) {
        if (threads > 0) {
            pool = std::make_unique<StepPool>(threads);
            pool->parallelFrom = 0;
        }
    }
    std::string name() const {
        return pool ? std::to_string(pool->threads()) + " threads" : "sequential";
    }

    Random random;
    World world;
    Random actions{3};
    std::unique_ptr<StepPool> pool;
};

// One SteppedWorld per entry of kThreadCounts, each world drawing from Random(seed).
std::vector<std::unique_ptr<SteppedWorld>> steppedWorlds(uint32_t seed) {
    std::vector<std::unique_ptr<SteppedWorld>> worlds;
    for (const int threads : kThreadCounts) {
        worlds.push_back(std::make_unique<SteppedWorld>(threads, seed));
    }
    return worlds;
}

TEST(Determinism, IndexedStepMatchesTheReferenceFrameByFrame) {
    for (const int framesPerSecond : {50, 4}) {
        SCOPED_TRACE("frames per second " + std::to_string(framesPerSecond));
        Random randomB(11);
        World plain(randomB);
        buildScene(plain, 5);
        auto indexed = steppedWorlds(11);
        for (auto& stepped : indexed) {
            buildScene(stepped->world, 5);
            ASSERT_EQ(stateOf(stepped->world), stateOf(plain));
        }
        const FrameTime step = FrameTime::fixed(static_cast<float>(framesPerSecond));
        Random actionsB(3);
        int collisions = 0, hits = 0, events = 0;
        const int frames = framesPerSecond == 50 ? 300 : 150;
        for (int frame = 0; frame < frames; ++frame) {
            script(plain, frame, actionsB, true);
            RecordingCanvas canvasB;
            reference::stepAllRobots(plain, canvasB, step);
            const std::string b = stateOf(plain);
            for (auto& stepped : indexed) {
                World& world = stepped->world;
                script(world, frame, stepped->actions, false);
                RecordingCanvas canvasA;
                if (frame % 50 == 49) {
                    // Robot by robot through the public single-robot step.
                    for (const auto& robot : world.robots) {
                        if (robot) {
                            scene::testing::stepRobot(world, *robot, canvasA, step);
                        }
                    }
                } else {
                    scene::testing::stepAllRobotsOn(world, canvasA, step, stepped->pool.get());
                }
                const std::string a = stateOf(world);
                ASSERT_EQ(a, b) << stepped->name() << ", frame " << frame << ": "
                                << firstDifference(a, b);
                const size_t drawn = firstDrawingDifference(canvasA, canvasB);
                ASSERT_EQ(drawn, std::string::npos)
                    << stepped->name() << ", frame " << frame << ", indexed:\n"
                    << drawingOf(canvasA, drawn) << "reference:\n"
                    << drawingOf(canvasB, drawn);
            }
            for (const auto& robot : plain.robots) {
                if (robot) {
                    collisions += robot->trackCollision + robot->robotCollision;
                    hits += robot->sensors[0]->reading;
                    events += static_cast<int>(robot->events.size());
                }
            }
        }
        // The scene must exercise what it compares.
        EXPECT_GT(collisions, 100);
        EXPECT_GT(hits, 100);
        EXPECT_GT(events, 10);
    }
}

// A crowd on a dense track: `robots` robots on a lattice with a jitter (about 0.3 square units
// each, so rays and proximity sectors often meet other robots), short walls, floor markings,
// lights and entities scattered over the arena, every robot carrying every sensor kind (the
// proximity sectors cycling through all eight and an invalid one) and every 50th a scanner.
void buildCrowd(World& world, int robots, uint32_t seed) {
    Random geometry(seed);
    const int perRow = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(robots))));
    const float spacing = 0.55f;
    const float side = spacing * static_cast<float>(perRow);
    const float h = side / 2 + 0.3f;
    world.shapes.push_back(std::make_unique<engine::Line>(-h, -h, h, -h));
    world.shapes.push_back(std::make_unique<engine::Line>(h, -h, h, h));
    world.shapes.push_back(std::make_unique<engine::Line>(h, h, -h, h));
    world.shapes.push_back(std::make_unique<engine::Line>(-h, h, -h, -h));
    for (int i = 0; i < robots / 15; ++i) {
        const float x = uniform(geometry, -h, h), y = uniform(geometry, -h, h);
        const float a = uniform(geometry, 0, 6.28f);
        const float length = uniform(geometry, 0.05f, 0.5f);
        world.shapes.push_back(std::make_unique<engine::Line>(x, y, x + length * std::cos(a),
                                                              y + length * std::sin(a)));
        if (i % 2 == 0) {
            world.shapes.push_back(std::make_unique<engine::BoldLine>(
                x, y, x + 2 * length * std::sin(a), y - 2 * length * std::cos(a)));
        }
    }
    for (int i = 0; i < robots / 100 + 1; ++i) {
        world.lights.push_back({uniform(geometry, -h, h), uniform(geometry, -h, h), 0.8f});
    }
    for (int i = 0; i < robots / 10; ++i) {
        world.entities.push_back(
            testing::entityAt(uniform(geometry, -h, h), uniform(geometry, -h, h), i % 3 - 1));
    }
    for (int i = 0; i < robots; ++i) {
        const float x =
            -side / 2 + spacing * static_cast<float>(i % perRow) + uniform(geometry, 0, 0.2f);
        const float y =
            -side / 2 + spacing * static_cast<float>(i / perRow) + uniform(geometry, 0, 0.2f);
        Robot& robot = testing::placeRobot(world, x, y, uniform(geometry, 0, 360));
        robot.addSensor(std::make_unique<engine::IR>(20, 1));
        robot.addSensor(std::make_unique<engine::IR>(-35, 0.8f));
        robot.addSensor(std::make_unique<engine::IR360>(0, 0.75f, i % 2 == 0));
        robot.addSensor(std::make_unique<engine::LightSensor>(0.1f, 0));
        robot.addSensor(std::make_unique<engine::LineSensor>(0.1f, 15));
        robot.addSensor(std::make_unique<engine::ProximitySensor>(i % 7 == 0 ? 3 : 1, i % 9));
        setMoveCommand(robot, i % 5, 0);
        if (i % 50 == 0) {
            enableScanner(robot);
            startScan(robot);
        }
    }
}

// The straightforward step costs robots x probes x (robots + walls), so the crowd runs two
// frames only, with a sensor report between them: enough for robots to block each other,
// move, collect, hit walls and see each other. A sanitizer build, ten times slower, checks a
// crowd of a third the size at the same density (the full crowd takes minutes there).
// A sensor report of every robot (between frames, as a controller's poll), and a signal to
// the robots near the first.
void reportAndSignal(World& world, bool reference) {
    for (const auto& robot : world.robots) {
        for (const auto& sensor : robot->sensors) {
            if (reference) {
                reference::updateSensor(*sensor, world, robot->x, robot->y, robot->heading,
                                        robot->id);
            } else {
                sensor->update(world, robot->x, robot->y, robot->heading, robot->id);
            }
        }
    }
    const Robot& sender = *world.robots[0];
    broadcastEvent(world, sender.x, sender.y, 7, 9, sender.id, 5);
}

TEST(Determinism, CrowdOnADenseTrackMatchesTheReference) {
#ifdef ORVEX_SANITIZED_BUILD
    constexpr int kRobots = 1000;
#else
    constexpr int kRobots = 3000;
#endif
    constexpr int kScale = kRobots / 1000;  // the figures below are for every thousand robots
    Random randomB(1);
    World plain(randomB);
    buildCrowd(plain, kRobots, 9);
    auto indexed = steppedWorlds(1);
    for (auto& stepped : indexed) {
        buildCrowd(stepped->world, kRobots, 9);
    }
    const FrameTime step = FrameTime::fixed(2);  // long moves: many refused, many collisions
    int collisions = 0, irHits = 0, proximity = 0, lit = 0, lines = 0, collected = 0;
    for (int frame = 0; frame < 2; ++frame) {
        if (frame == 1) {
            reportAndSignal(plain, true);
            for (auto& stepped : indexed) {
                reportAndSignal(stepped->world, false);
            }
        }
        RecordingCanvas canvasB;
        reference::stepAllRobots(plain, canvasB, step);
        const std::string b = stateOf(plain);
        for (auto& stepped : indexed) {
            RecordingCanvas canvasA;
            scene::testing::stepAllRobotsOn(stepped->world, canvasA, step, stepped->pool.get());
            const std::string a = stateOf(stepped->world);
            ASSERT_EQ(a, b) << stepped->name() << ", frame " << frame << ": "
                            << firstDifference(a, b);
            const size_t drawn = firstDrawingDifference(canvasA, canvasB);
            ASSERT_EQ(drawn, std::string::npos)
                << stepped->name() << ", frame " << frame << ", indexed:\n"
                << drawingOf(canvasA, drawn) << "reference:\n"
                << drawingOf(canvasB, drawn);
        }
        for (const auto& robot : plain.robots) {
            collisions += robot->trackCollision + robot->robotCollision;
            irHits += robot->sensors[0]->reading + robot->sensors[1]->reading +
                      robot->sensors[2]->reading;
            lit += robot->sensors[3]->reading;
            lines += robot->sensors[4]->reading;
            proximity += robot->sensors[5]->reading != 0;
            collected += static_cast<int>(robot->events.size());
        }
    }
    // The crowd must exercise what it compares.
    EXPECT_GT(collisions, 25 * kScale);
    EXPECT_GT(irHits, 333 * kScale);
    EXPECT_GT(proximity, 333 * kScale);
    EXPECT_GT(lit, 33 * kScale);
    EXPECT_GT(lines, 10 * kScale);
    EXPECT_GT(collected, 7 * kScale);
}

// The parallel step against the sequential one (which the tests above hold to the
// reference) over many frames of the dense crowd, where the reference would take minutes:
// robots keep moving into and out of each other's rays and sectors and collecting entities
// the others look at, and every thread count must leave the same state and drawing.
TEST(Determinism, ParallelCrowdMatchesTheSequentialStepOverManyFrames) {
#ifdef ORVEX_SANITIZED_BUILD
    constexpr int kRobots = 400;
#else
    constexpr int kRobots = 2000;
#endif
    auto worlds = steppedWorlds(1);
    for (auto& stepped : worlds) {
        buildCrowd(stepped->world, kRobots, 4);
    }
    const SteppedWorld& sequential = *worlds.front();
    const FrameTime step = FrameTime::fixed(5);
    int moved = 0;
    for (int frame = 0; frame < 24; ++frame) {
        std::vector<float> before;
        for (const auto& robot : sequential.world.robots) {
            before.push_back(robot->x);
        }
        RecordingCanvas canvasB;
        for (auto& stepped : worlds) {
            if (frame % 8 == 4) {
                reportAndSignal(stepped->world, false);
            }
            RecordingCanvas canvasA;
            scene::testing::stepAllRobotsOn(stepped->world, canvasA, step, stepped->pool.get());
            if (stepped == worlds.front()) {
                canvasB = canvasA;
                continue;
            }
            const std::string a = stateOf(stepped->world), b = stateOf(sequential.world);
            ASSERT_EQ(a, b) << stepped->name() << ", frame " << frame << ": "
                            << firstDifference(a, b);
            const size_t drawn = firstDrawingDifference(canvasA, canvasB);
            ASSERT_EQ(drawn, std::string::npos)
                << stepped->name() << ", frame " << frame << ", parallel:\n"
                << drawingOf(canvasA, drawn) << "sequential:\n"
                << drawingOf(canvasB, drawn);
        }
        for (size_t i = 0; i < before.size(); ++i) {
            moved += before[i] != sequential.world.robots[i]->x;
        }
    }
    // The crowd must keep moving: a good share of the robots move in every frame.
    EXPECT_GT(moved, kRobots * 24 / 6);
}

}  // namespace
}  // namespace ORVEX::engine
