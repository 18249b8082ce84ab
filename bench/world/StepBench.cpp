// Cost of one simulation step of every robot on the shipped track, drawn into a canvas that
// does nothing. Each robot carries two IR, one IR360, one ProximitySensor and one LineSensor
// and drives in a wide circle. The reported robot_step figure is the time per robot and step.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "sim/graphics/Canvas.h"
#include "sim/graphics/Line.h"
#include "sim/world/InfoDisplay.h"
#include "sim/world/Simulation.h"
#include "sim/world/TrackFile.h"
#include "sim/world/World.h"
#include "sim/world/sensors/IR.h"
#include "sim/world/sensors/IR360.h"
#include "sim/world/sensors/LineSensor.h"
#include "sim/world/sensors/ProximitySensor.h"

namespace {

using namespace ORVEX;
using namespace ORVEX::world;

const std::string kAssets = std::string(ORVEX_SOURCE_DIR) + "/assets/";

// Builds the shipped track with `robotCount` equipped robots and `extraWalls` further walls
// of length 1 far outside the arena (each costs its contact tests but changes no result).
void buildScene(World& world, int robotCount, int extraWalls) {
    world.dataDirectory = kAssets;
    if (!loadTrack(world, kAssets + "Data/Track/track1.txt")) {
        return;
    }
    for (int i = 0; i < extraWalls; ++i) {
        const float y = 10.0f + 0.5f * static_cast<float>(i);
        world.shapes.push_back(std::make_unique<graphics::Line>(0, y, 1, y));
    }
    for (int i = 0; i < robotCount; ++i) {
        Robot& robot = *world.findRobot(world.createRobot(i % 4));
        robot.addSensor(std::make_unique<robot::IR>(30, 1));
        robot.addSensor(std::make_unique<robot::IR>(-30, 1));
        robot.addSensor(std::make_unique<robot::IR360>(0, 0.75f, true));
        robot.addSensor(std::make_unique<robot::ProximitySensor>(1, 4));
        robot.addSensor(std::make_unique<robot::LineSensor>(0.1f, 0));
        robot.forward = 1;
        robot.turn = 0.3f;
    }
}

void runSteps(benchmark::State& state, int robots, int extraWalls) {
    Random random(1);
    World world(random);
    buildScene(world, robots, extraWalls);
    if (static_cast<int>(world.robots.size()) != robots) {
        state.SkipWithError("shipped track not found");
        return;
    }
    graphics::NullCanvas canvas;
    InfoDisplay display;
    display.framesPerSecond = 50;
    for (auto _ : state) {
        stepAllRobots(world, canvas, display);
        benchmark::ClobberMemory();
    }
    state.counters["robot_step"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * robots,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["walls"] = static_cast<double>(world.shapes.size());
}

void BM_StepAllRobots(benchmark::State& state) {
    runSteps(state, static_cast<int>(state.range(0)), 0);
}
// A fixed number of steps, so every run times the same sequence of scenes.
BENCHMARK(BM_StepAllRobots)->ArgName("robots")->Arg(1)->Arg(10)->Arg(50)->Iterations(200);

void BM_StepAllRobotsExtraWalls(benchmark::State& state) {
    runSteps(state, 10, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_StepAllRobotsExtraWalls)
    ->ArgName("extra_walls")
    ->Arg(0)
    ->Arg(16)
    ->Arg(64)
    ->Arg(256)
    ->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
