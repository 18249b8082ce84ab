// Frames per second of the simulator's real frame (clear, scene passes, simulation step with
// drawing, frame count, message pass, controller service, buffer swap) in a real window, with
// 0, 10 and 50 moving robots on the shipped track. Needs an X server; run it under Xvfb:
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/host_frame_rate [seconds] [data folder]
//
// `seconds` is the measuring time per figure (default 3); the data folder holds
// Data/Track/track1.txt and data/Robot/ (default: the shipped assets/).

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/host/BenchFrame.h"
#include "engine/Simulation.h"
#include "engine/sensors/IR.h"
#include "engine/sensors/IR360.h"
#include "engine/sensors/LineSensor.h"
#include "engine/sensors/ProximitySensor.h"

namespace {

using namespace ORVEX;

// N robots of types 0 .. 3 in turn, each with two IR rays, a sweeping IR360, a proximity
// sensor and a line sensor, driving forward or turning.
void populate(engine::World& world, int count) {
    world.removeAllRobots();
    for (int i = 0; i < count; ++i) {
        engine::Robot& robot = *world.findRobot(world.createRobot(i % 4));
        robot.addSensor(std::make_unique<engine::IR>(30.0f, 0.5f));
        robot.addSensor(std::make_unique<engine::IR>(-30.0f, 0.5f));
        robot.addSensor(std::make_unique<engine::IR360>(0.0f, 0.75f, true));
        robot.addSensor(std::make_unique<engine::ProximitySensor>(1.0f, 4));
        robot.addSensor(std::make_unique<engine::LineSensor>(0.1f, 0.0f));
        engine::setMoveCommand(robot, i % 3 == 2 ? engine::kTurnLeft : engine::kMoveForward, 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const std::string assets = argc > 2 ? argv[2] : std::string(ORVEX_SOURCE_DIR) + "/assets";
    bench::BenchFrame frame;
    std::string why;
    if (!frame.open(assets, why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    std::printf("%-8s %12s\n", "robots", "frames/s");
    for (int count : {0, 10, 50}) {
        populate(frame.world(), count);
        std::printf("%-8d %12.0f\n", count, frame.framesPerSecond(seconds));
        std::fflush(stdout);
    }
    return 0;
}
