#pragma once

#include <cstdint>

#include "engine/World.h"

namespace ORVEX::bench {

// What a scale scene holds. The arena is a square centred on (0, 0) with one square unit per
// robot (at least 4 x 4), walled in by four lines; the further walls are short segments
// scattered over it. With all sensor kinds the arena also gets lights, floor markings and
// collectable entities in proportion to its area, so that every sensor has something to see.
struct ScaleOptions {
    int robots = 100;
    bool allSensors = false;  // two infra-red rays only, or every sensor kind
    int walls = 10;           // solid lines, the four outer walls included
    unsigned seed = 1;
    int threads = 1;  // of the step (1: the sequential step, else a StepPool of that many)
};

// Side of the arena of a scene with `robots` robots, world units.
float arenaSide(int robots);

// Replaces the track and the robots of `world` by the scene (the world's data directory must
// lead to the robot definition files). Robots are placed at random where they touch neither
// a wall nor another robot, face a random heading and drive forward, every third one on a
// curve. Each carries infra-red rays at +30 and -30 degrees of range 1; with allSensors also
// a sweeping turnable ray of range 0.75, a light sensor, a line sensor and a proximity sensor
// looking ahead up to 1.
void buildScaleScene(engine::World& world, const ScaleOptions& options);

// The calling thread's CPU time, seconds.
double cpuSeconds();

// Wall-clock seconds since some fixed point: what a step on several threads is timed by.
double wallSeconds();

// A hash (64-bit FNV-1a) of the world's state a step changes: every robot's pose, flags and
// sensor readings and angles, and which entities are alive; equal worlds give equal hashes.
uint64_t worldHash(const engine::World& world);

// What stepsPerSecond measured.
struct StepRate {
    double stepsPerSecond = 0;
    uint64_t hash = 0;  // worldHash after the runs of one scene, the same for every scene
};

// Median steps per second of the headless world (advanceWorld, no drawing) over runs of
// `steps` steps, on options.threads threads, timed by the wall clock: five runs one after the
// other from a freshly built scene, over again until `seconds` of runs have passed. Every
// figure so covers the same simulated seconds of the scene (robots drive into walls and each
// other as time goes on, which changes the cost of a step). The world's clock is a simulated
// one, 20 ms a step, so the run is the same every time. The robot definition files come
// from the shipped assets.
StepRate stepsPerSecond(const ScaleOptions& options, int steps, double seconds);

}  // namespace ORVEX::bench
