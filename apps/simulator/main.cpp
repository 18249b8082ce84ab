// OrvexSimulator: the robot simulator. Without options, a window that reads its track and
// robot files relative to the working directory and serves controllers on TCP port 50010;
// --help lists the options (headless, port, track, fixed rate, speed, seed, lockstep, ...).

#include <cstdio>
#include <iostream>
#include <string>

#include "apps/simulator/Simulator.h"
#include "engine/InfoDisplay.h"
#include "engine/World.h"
#include "service/HeadlessHost.h"
#include "service/SimulatorOptions.h"
#include "service/StatusChannel.h"
#include "service/StopSignal.h"
#include "wire/TcpServer.h"

int main(int argc, char** argv) {
    using namespace ORVEX;
    service::SimulatorOptions options;
    std::string error;
    const service::ParseOutcome outcome =
        service::parseSimulatorOptions(argc, argv, options, error);
    if (outcome != service::ParseOutcome::Run) {
        return service::simulatorExit(outcome, error).emit();
    }
    service::StatusChannel status;
    if (options.statusFd >= 0 && !status.open(options.statusFd, error)) {
        std::fprintf(stderr, "OrvexSimulator: %s\n", error.c_str());
        return 2;
    }
    service::catchStopSignals();
    engine::World& world = engine::World::instance();
    world.warnings = &std::cerr;
    engine::InfoDisplay& display = engine::InfoDisplay::instance();
    wire::TcpServer& server = wire::TcpServer::instance();
    if (options.headless) {
        return service::runHeadless(world, display, server, options, status);
    }
    simulator::Simulator simulator(world, display, server, options, status);
    return simulator.run();
}
