// Steps per second of the headless world (advanceWorld, no drawing) in scale scenes
// (ScaleScene.h): 10 to 10 000 robots with two infra-red rays or with every sensor kind, and
// 1000 robots among 4 (the arena's own) to 10 000 walls. Times are wall-clock times (a step on
// several threads is timed as a whole), so a busy machine slows them; each figure is the
// median of runs over the scene's first simulated seconds (see stepsPerSecond).
//
//   scale_bench [seconds per figure (default 1)] [steps per run (default 50)]
//               [robots ir2|all walls [threads]]   (that one figure only; threads default 1)
//
// Besides the table, each figure is one line for scripts, H being the hash of the final
// world state (worldHash), the same for every thread count:
//   scale: robots=N sensors=ir2|all walls=W threads=T steps_per_s=X hash=H

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/scale/ScaleScene.h"
#include "engine/InfoDisplay.h"
#include "engine/Simulation.h"

namespace {

using namespace ORVEX;

void measure(int robots, bool allSensors, int walls, int steps, double seconds, int threads = 1) {
    const bench::StepRate measured =
        bench::stepsPerSecond({robots, allSensors, walls, 1, threads}, steps, seconds);
    const double rate = measured.stepsPerSecond;
    const char* sensors = allSensors ? "all" : "ir2";
    std::printf("%8d %8s %8d %8d %14.1f %16.3f\n", robots, sensors, walls, threads, rate,
                1e6 / rate / robots);
    std::printf("scale: robots=%d sensors=%s walls=%d threads=%d steps_per_s=%.1f hash=%016" PRIx64
                "\n",
                robots, sensors, walls, threads, rate, measured.hash);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    const int steps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
    std::printf("%8s %8s %8s %8s %14s %16s\n", "robots", "sensors", "walls", "threads", "steps/s",
                "us/robot-step");
    if (argc > 5) {
        const int threads = argc > 6 ? std::max(1, std::atoi(argv[6])) : 1;
        measure(std::atoi(argv[3]), std::string(argv[4]) == "all", std::atoi(argv[5]), steps,
                seconds, threads);
        return 0;
    }
    for (const bool all : {false, true}) {
        for (const int robots : {10, 100, 1000, 10000}) {
            measure(robots, all, 10, steps, seconds);
        }
    }
    for (const int walls : {4, 10, 1000, 10000}) {
        measure(1000, false, walls, steps, seconds);
    }
    return 0;
}
