// Steps per second of the headless world (advanceWorld, no drawing) in scale scenes
// (ScaleScene.h): 10 to 10 000 robots with two infra-red rays or with every sensor kind, and
// 1000 robots among 10 to 10 000 walls. Times are the thread's CPU time, so a busy machine
// slows the figures less; each figure is the median of several runs.
//
//   scale_bench [seconds per figure (default 1)] [runs per figure (default 5)]
//
// Besides the table, each figure is one line for scripts:
//   scale: robots=N sensors=ir2|all walls=W steps_per_s=X

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/scale/ScaleScene.h"
#include "sim/world/InfoDisplay.h"
#include "sim/world/Simulation.h"

namespace {

using namespace ORVEX;

double cpuSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Median steps per second of `runs` runs of about `seconds` / `runs` each.
double stepsPerSecond(world::World& world, double seconds, int runs) {
    world::InfoDisplay display;
    const world::FrameTime frame = world::FrameTime::fixed(50, display.speedFactor);
    for (int i = 0; i < 3; ++i) {
        world::advanceWorld(world, display, frame);
    }
    std::vector<double> rates;
    for (int run = 0; run < runs; ++run) {
        const double start = cpuSeconds();
        double elapsed = 0;
        int steps = 0;
        while (steps < 3 || elapsed < seconds / runs) {
            world::advanceWorld(world, display, frame);
            ++steps;
            elapsed = cpuSeconds() - start;
        }
        rates.push_back(steps / elapsed);
    }
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

void measure(int robots, bool allSensors, int walls, double seconds, int runs) {
    Random random(7);
    world::World world(random);
    world.dataDirectory = std::string(ORVEX_SOURCE_DIR) + "/assets/";
    bench::buildScaleScene(world, {robots, allSensors, walls, 1});
    const double rate = stepsPerSecond(world, seconds, runs);
    const char* sensors = allSensors ? "all" : "ir2";
    std::printf("%8d %8s %8d %14.1f %16.3f\n", robots, sensors, walls, rate, 1e6 / rate / robots);
    std::printf("scale: robots=%d sensors=%s walls=%d steps_per_s=%.1f\n", robots, sensors, walls,
                rate);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::printf("%8s %8s %8s %14s %16s\n", "robots", "sensors", "walls", "steps/s",
                "us/robot-step");
    for (const bool all : {false, true}) {
        for (const int robots : {10, 100, 1000, 10000}) {
            measure(robots, all, 10, seconds, runs);
        }
    }
    for (const int walls : {10, 1000, 10000}) {
        measure(1000, false, walls, seconds, runs);
    }
    return 0;
}
