// Cost of one simulation step of every robot on the shipped track, drawn into a canvas that
// does nothing. Each robot carries two IR, one IR360, one ProximitySensor and one LineSensor
// and drives in a wide circle. The reported robot_step figure is the time per robot and step.
// The same scenes also run through the straightforward step kept with the tests (every probe
// asks every shape with the sampled test and every robot), and the summary prints how many
// times faster the indexed step is.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "engine/InfoDisplay.h"
#include "engine/Simulation.h"
#include "engine/World.h"
#include "engine/sensors/IR.h"
#include "engine/sensors/IR360.h"
#include "engine/sensors/LineSensor.h"
#include "engine/sensors/ProximitySensor.h"
#include "engine/shapes/Line.h"
#include "formats/TrackFile.h"
#include "scene/Canvas.h"
#include "tests/scene/ReferenceStep.h"
#include "tests/scene/StepAndDraw.h"

namespace {

using namespace ORVEX;
using namespace ORVEX::engine;
using namespace ORVEX::formats;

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
        world.shapes.push_back(std::make_unique<engine::Line>(0, y, 1, y));
    }
    for (int i = 0; i < robotCount; ++i) {
        Robot& robot = *world.findRobot(world.createRobot(i % 4));
        robot.addSensor(std::make_unique<engine::IR>(30, 1));
        robot.addSensor(std::make_unique<engine::IR>(-30, 1));
        robot.addSensor(std::make_unique<engine::IR360>(0, 0.75f, true));
        robot.addSensor(std::make_unique<engine::ProximitySensor>(1, 4));
        robot.addSensor(std::make_unique<engine::LineSensor>(0.1f, 0));
        robot.forward = 1;
        robot.turn = 0.3f;
    }
}

using StepFunction = void (*)(World&, scene::Canvas&, const FrameTime&);

void runSteps(benchmark::State& state, int robots, int extraWalls,
              StepFunction step = scene::testing::stepAllRobots) {
    Random random(1);
    World world(random);
    buildScene(world, robots, extraWalls);
    if (static_cast<int>(world.robots.size()) != robots) {
        state.SkipWithError("shipped track not found");
        return;
    }
    scene::NullCanvas canvas;
    const FrameTime frame = FrameTime::fixed(50);
    for (auto _ : state) {
        step(world, canvas, frame);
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

void BM_StepAllRobotsReference(benchmark::State& state) {
    runSteps(state, static_cast<int>(state.range(0)), 0, reference::stepAllRobots);
}
BENCHMARK(BM_StepAllRobotsReference)->ArgName("robots")->Arg(10)->Arg(50)->Iterations(200);

void BM_StepAllRobotsExtraWallsReference(benchmark::State& state) {
    runSteps(state, 10, static_cast<int>(state.range(0)), reference::stepAllRobots);
}
BENCHMARK(BM_StepAllRobotsExtraWallsReference)->ArgName("extra_walls")->Arg(256)->Iterations(20);

// Console output as usual, keeping each run's CPU time per iteration for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    // Colours only on a terminal.
    SummaryReporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            cpuTime[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> cpuTime;
};

void printRatio(const SummaryReporter& reporter, const std::string& label,
                const std::string& indexed, const std::string& plain) {
    const auto a = reporter.cpuTime.find(indexed);
    const auto b = reporter.cpuTime.find(plain);
    if (a == reporter.cpuTime.end() || b == reporter.cpuTime.end() || a->second <= 0) {
        return;
    }
    std::printf("%-40s indexed %10.1f us   straightforward %10.1f us   %6.1fx faster\n",
                label.c_str(), a->second / 1000, b->second / 1000, b->second / a->second);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nstepAllRobots per frame, shipped track, 5 sensors per robot:\n");
    printRatio(reporter, "10 robots", "BM_StepAllRobots/robots:10/iterations:200",
               "BM_StepAllRobotsReference/robots:10/iterations:200");
    printRatio(reporter, "50 robots", "BM_StepAllRobots/robots:50/iterations:200",
               "BM_StepAllRobotsReference/robots:50/iterations:200");
    printRatio(reporter, "10 robots, 256 extra walls",
               "BM_StepAllRobotsExtraWalls/extra_walls:256/iterations:100",
               "BM_StepAllRobotsExtraWallsReference/extra_walls:256/iterations:20");
    benchmark::Shutdown();
    return 0;
}
