/*
 * Builds reproducible robot scenes of a chosen size and times how fast the headless world steps
 * through them. Scene building draws every position and angle from one seeded generator, so the
 * order of the draws is part of the scene. The timing routine makes a new world, fills it, steps
 * it in several timed runs and then hashes its state, repeating this until enough time has been
 * measured. The hash lets figures from different thread counts be checked for having simulated the
 * same thing.
 */
#include "bench/scale/ScaleScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <time.h>

#include "engine/InfoDisplay.h"
#include "engine/Simulation.h"
#include "engine/StepPool.h"
#include "engine/contact/TrackIndex.h"
#include "engine/sensors/IR.h"
#include "engine/sensors/IR360.h"
#include "engine/sensors/LightSensor.h"
#include "engine/sensors/LineSensor.h"
#include "engine/sensors/ProximitySensor.h"
#include "engine/shapes/BoldLine.h"
#include "engine/shapes/Line.h"
#include "formats/TrackFile.h"

namespace ORVEX::bench {

namespace {

constexpr float kWallLength = 0.3f;
constexpr float kMarkingLength = 0.5f;
constexpr float kClearance = 0.05f;  // free space kept around a placed robot

}  // namespace

// The floor of 4 holds up to 16 robots; above that the side is the square root, so 100 robots get
// 10 x 10 units and the density stays at one robot per square unit.
float arenaSide(int robots) {
    return std::fmax(4.0f, std::sqrt(static_cast<float>(robots)));
}

void buildScaleScene(engine::World& world, const ScaleOptions& options) {
    world.shapes.clear();
    world.lights.clear();
    world.entities.clear();
    world.pulses.clear();
    world.removeAllRobots();
    // Walls, markings, lights, entities and robots all draw from this one generator in turn. An
    // added, dropped or reordered draw shifts everything placed after it and so changes the hash
    // for the same seed.
    std::mt19937 random(options.seed);
    const float side = arenaSide(options.robots);
    const float h = side / 2;
    std::uniform_real_distribution<float> coordinate(-h, h);
    std::uniform_real_distribution<float> turn(0, 6.2831853f);

    world.shapes.push_back(std::make_unique<engine::Line>(-h, -h, h, -h));
    world.shapes.push_back(std::make_unique<engine::Line>(h, -h, h, h));
    world.shapes.push_back(std::make_unique<engine::Line>(h, h, -h, h));
    world.shapes.push_back(std::make_unique<engine::Line>(-h, h, -h, -h));
    // Starts at 4 because the outer walls count towards options.walls; a value below 4 still gives
    // those four.
    for (int i = 4; i < options.walls; ++i) {
        const float x = coordinate(random), y = coordinate(random), a = turn(random);
        world.shapes.push_back(std::make_unique<engine::Line>(x, y, x + kWallLength * std::cos(a),
                                                              y + kWallLength * std::sin(a)));
    }
    // Amounts follow the area: 100 robots give area 100, hence 25 markings, 4 lights and 50
    // entities. At the smallest area, 16, the light count would round down to 0, so it is raised
    // to 1.
    if (options.allSensors) {
        const float area = side * side;
        for (int i = 0; i < static_cast<int>(area / 4); ++i) {
            const float x = coordinate(random), y = coordinate(random), a = turn(random);
            world.shapes.push_back(std::make_unique<engine::BoldLine>(
                x, y, x + kMarkingLength * std::cos(a), y + kMarkingLength * std::sin(a)));
        }
        for (int i = 0; i < std::max(1, static_cast<int>(area / 25)); ++i) {
            world.lights.push_back({coordinate(random), coordinate(random), 0.5f});
        }
        for (int i = 0; i < static_cast<int>(area / 2); ++i) {
            engine::Entity entity;
            entity.x = coordinate(random);
            entity.y = coordinate(random);
            // Cycles through -1, 0 and 1.
            entity.value = i % 3 - 1;
            entity.respawnTimer.interval = 3000;
            world.entities.push_back(entity);
        }
    }

    // Free places: no wall within the clearance (asked through an index of the walls, as the
    // world's own answers), no robot centre closer than two radii plus the clearance (a grid
    // of one-unit cells).
    engine::TrackIndex walls;
    // One refresh is enough, since no shape is added while the robots are placed.
    walls.refresh(world.shapes);
    const float radius = 0.125f;
    const int cells = static_cast<int>(std::ceil(side)) + 1;
    std::vector<std::vector<std::pair<float, float>>> taken(static_cast<size_t>(cells) * cells);
    // Shifts a coordinate from -h .. h to a cell number from 0 and clamps it to the grid. With
    // side 10, -5 falls in cell 0 and 4.9 in cell 9.
    auto cellOf = [&](float v) {
        return std::min(cells - 1, std::max(0, static_cast<int>(std::floor(v + h))));
    };
    auto isFree = [&](float x, float y) {
        if (walls.touches({x, y, radius + kClearance}, true)) {
            return false;
        }
        // Centres must be 0.3 units apart. That is less than a cell's width, so looking at the
        // cell itself and its eight neighbours finds every robot that could be too close.
        const float limit = 2 * radius + kClearance;
        for (int row = cellOf(y) - 1; row <= cellOf(y) + 1; ++row) {
            for (int column = cellOf(x) - 1; column <= cellOf(x) + 1; ++column) {
                if (row < 0 || column < 0 || row >= cells || column >= cells) {
                    continue;
                }
                for (const auto& [ox, oy] : taken[static_cast<size_t>(row) * cells + column]) {
                    if ((ox - x) * (ox - x) + (oy - y) * (oy - y) < limit * limit) {
                        return false;
                    }
                }
            }
        }
        return true;
    };
    // Keeps centres 0.175 units inside the outer walls, so no tries are spent on places that touch
    // them.
    std::uniform_real_distribution<float> inside(-h + radius + kClearance, h - radius - kClearance);
    std::uniform_real_distribution<float> degrees(0, 360);
    for (int i = 0; i < options.robots; ++i) {
        world.createRobot(i % 4);
        engine::Robot& robot = *world.robots.back();
        float x = inside(random), y = inside(random);
        // After 1000 failed tries the last place drawn is used as it is, which bounds the time
        // spent on a crowded scene.
        for (int attempt = 0; attempt < 1000 && !isFree(x, y); ++attempt) {
            x = inside(random);
            y = inside(random);
        }
        // Recorded so that the robots placed after this one keep their distance from it.
        taken[static_cast<size_t>(cellOf(y)) * cells + cellOf(x)].push_back({x, y});
        robot.x = x;
        robot.y = y;
        robot.heading = degrees(random);
        engine::setMoveCommand(robot, engine::kMoveForward, 0);
        if (i % 3 == 2) {
            robot.turn = 0.3f;
        }
        robot.addSensor(std::make_unique<engine::IR>(30, 1));
        robot.addSensor(std::make_unique<engine::IR>(-30, 1));
        if (options.allSensors) {
            robot.addSensor(std::make_unique<engine::IR360>(0, 0.75f, true));
            robot.addSensor(std::make_unique<engine::LightSensor>(0.1f, 0));
            robot.addSensor(std::make_unique<engine::LineSensor>(0.1f, 0));
            robot.addSensor(std::make_unique<engine::ProximitySensor>(1, 4));
        }
    }
}

double cpuSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

double wallSeconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

namespace {

// FNV-1a over the bytes of values.
class Hasher {
  public:
    // Hashes the value's bytes in memory, so its type counts as well as its value, and a type with
    // padding would bring in indeterminate bytes.
    template <class T>
    void add(const T& value) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned char byte : bytes) {
            hash_ = (hash_ ^ byte) * 1099511628211ull;
        }
    }
    uint64_t value() const { return hash_; }

  private:
    uint64_t hash_ = 14695981039346656037ull;
};

}  // namespace

uint64_t worldHash(const engine::World& world) {
    Hasher h;
    for (const auto& robot : world.robots) {
        if (!robot) {
            // An empty slot adds a marker, so that a missing robot still leaves a trace in the
            // hash.
            h.add(-1);
            continue;
        }
        h.add(robot->x);
        h.add(robot->y);
        h.add(robot->heading);
        h.add(robot->trackCollision);
        h.add(robot->robotCollision);
        // Only the number of waiting events counts, not what they hold.
        h.add(robot->events.size());
        for (const auto& sensor : robot->sensors) {
            h.add(sensor->reading);
            h.add(sensor->angle);
        }
    }
    for (const engine::Entity& entity : world.entities) {
        h.add(entity.alive);
    }
    return h.value();
}

constexpr int kRuns = 5;

StepRate stepsPerSecond(const ScaleOptions& options, int steps, double seconds) {
    std::vector<double> rates;
    double spent = 0;
    StepRate result;
    // Made once and shared by all passes, so starting the threads is not timed. It stays null for
    // one thread, which selects the sequential step.
    std::unique_ptr<engine::StepPool> pool;
    if (options.threads > 1) {
        pool = std::make_unique<engine::StepPool>(options.threads);
    }
    do {
        // Every pass starts again from the same random seed, clock and scene, which is why each
        // one ends with the same hash.
        Random random(7);
        // The simulated clock of a fixed-step run, so that entities respawn after the same
        // steps in every run.
        ManualClock clock;
        engine::World world(random);
        world.setClock(clock);
        world.dataDirectory = std::string(ORVEX_SOURCE_DIR) + "/assets/";
        // The robot definitions have to be loaded before buildScaleScene creates robots.
        formats::readRobotFiles(world);
        buildScaleScene(world, options);
        engine::InfoDisplay display;
        const engine::FrameTime frame = engine::FrameTime::fixed(50);
        // The runs continue in the same world: with 50 steps each, five runs cover 250 steps, or 5
        // simulated seconds. Only the stepping is timed, so building and hashing add to the real
        // duration but not to `spent`.
        for (int run = 0; run < kRuns; ++run) {
            const double start = wallSeconds();
            for (int i = 0; i < steps; ++i) {
                clock.advance(20);  // the 50 frames per second of `frame`
                engine::advanceWorld(world, display, frame, false, pool.get());
            }
            const double elapsed = wallSeconds() - start;
            spent += elapsed;
            rates.push_back(steps / elapsed);
        }
        result.hash = worldHash(world);
    } while (spent < seconds);
    // The rates come in fives. Five rates give the third smallest; ten give the sixth, the upper
    // of the middle two.
    std::sort(rates.begin(), rates.end());
    result.stepsPerSecond = rates[rates.size() / 2];
    return result;
}

}  // namespace ORVEX::bench
