// Steps per second of the scale scenes with two infra-red rays per robot (ScaleScene.h) beside
// the same scenes in Enki: e-pucks with their ring of eight infra-red sensors in a square
// walled arena whose side grows with the robot count as ours does (one e-puck radius is taken
// as our robot radius, 0.125 units), each driving forward at a random heading, stepped at
// 50 Hz. Both on the calling thread, CPU time, medians of several runs.
//
//   peer_bench [seconds per figure (default 1)]
//
// Besides the table, each count gives one line for scripts: peer: robots=N ratio=X, where X is
// our steps per second divided by Enki's.

#include <enki/PhysicalEngine.h>
#include <enki/robots/e-puck/EPuck.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/scale/ScaleScene.h"

namespace {

constexpr double kEPuckRadius = 3.7;                // cm
constexpr double kUnitInCm = kEPuckRadius / 0.125;  // our radius 0.125 units

// Median steps per second of the Enki scene, as stepsPerSecond measures ours.
double peerStepsPerSecond(int robots, int steps, double seconds) {
    std::vector<double> rates;
    double spent = 0;
    do {
        const double side = ORVEX::bench::arenaSide(robots) * kUnitInCm;
        Enki::World world(side, side);
        world.setRandomSeed(1);
        std::mt19937 random(1);
        std::uniform_real_distribution<double> coordinate(2 * kEPuckRadius,
                                                          side - 2 * kEPuckRadius);
        std::uniform_real_distribution<double> heading(0, 2 * M_PI);
        for (int i = 0; i < robots; ++i) {
            auto* robot = new Enki::EPuck(Enki::EPuck::CAPABILITY_BASIC_SENSORS);
            robot->pos = Enki::Point(coordinate(random), coordinate(random));
            robot->angle = heading(random);
            robot->leftSpeed = robot->rightSpeed = 4.4;  // cm/s, about our 0.15 units/s
            world.addObject(robot);                      // the world owns it
        }
        for (int run = 0; run < 5; ++run) {
            const double start = ORVEX::bench::wallSeconds();
            for (int i = 0; i < steps; ++i) {
                world.step(1.0 / 50);
            }
            const double elapsed = ORVEX::bench::wallSeconds() - start;
            spent += elapsed;
            rates.push_back(steps / elapsed);
        }
    } while (spent < seconds);
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    std::printf("%8s %14s %14s %10s\n", "robots", "ours steps/s", "Enki steps/s", "ratio");
    for (const int robots : {1, 10, 100, 1000, 3000}) {
        // Runs of 10 steps for the large crowds keep the slow side within a minute.
        const int steps = robots >= 1000 ? 10 : 50;
        const double ours =
            ORVEX::bench::stepsPerSecond({robots, false, 10, 1}, steps, seconds).stepsPerSecond;
        const double peer = peerStepsPerSecond(robots, steps, seconds);
        std::printf("%8d %14.1f %14.1f %10.1f\n", robots, ours, peer, ours / peer);
        std::printf("peer: robots=%d ratio=%.1f\n", robots, ours / peer);
        std::fflush(stdout);
    }
    return 0;
}
