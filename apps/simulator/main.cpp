// OrvexSimulator: the robot simulator. Without options, a window that reads its track and
// robot files relative to the working directory and serves controllers on TCP port 50010;
// --help lists the options (headless, port, track, fixed rate, speed, seed, lockstep, ...).

#include <cstdio>
#include <string>

#include "wire/TcpServer.h"
#include "service/HeadlessHost.h"
#include "apps/simulator/Simulator.h"
#include "service/SimulatorOptions.h"
#include "service/StopSignal.h"
#include "engine/InfoDisplay.h"
#include "engine/World.h"
#include "util/Version.h"

int main(int argc, char** argv) {
    using namespace ORVEX;
    host::SimulatorOptions options;
    std::string error;
    switch (host::parseSimulatorOptions(argc, argv, options, error)) {
        case host::ParseOutcome::Help:
            std::fputs(host::simulatorUsage().c_str(), stdout);
            return 0;
        case host::ParseOutcome::Version:
            std::printf("OrvexSimulator %s\n", kVersion);
            return 0;
        case host::ParseOutcome::Error:
            std::fprintf(stderr, "OrvexSimulator: %s\n", error.c_str());
            return 2;
        case host::ParseOutcome::ExerciseError:
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        case host::ParseOutcome::Run:
            break;
    }
    host::catchStopSignals();
    world::World& world = world::World::instance();
    world::InfoDisplay& display = world::InfoDisplay::instance();
    net::TcpServer& server = net::TcpServer::instance();
    if (options.headless) {
        return host::runHeadless(world, display, server, options);
    }
    host::Simulator simulator(world, display, server, options);
    return simulator.run();
}
