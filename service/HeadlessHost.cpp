#include "service/HeadlessHost.h"

#include <cstdio>
#include <string>

#include "service/FrameDriver.h"
#include "service/StopSignal.h"

namespace ORVEX::service {

namespace {

int fail(const std::string& error) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
}

}  // namespace

int runHeadless(engine::World& world, engine::InfoDisplay& display, wire::TcpServer& server,
                const SimulatorOptions& options) {
    FrameDriver driver(world, display, server, options);
    std::string error;
    if (!driver.startServer(error) || !driver.loadTrack(error)) {
        return fail(error);
    }
    while (!stopRequested()) {
        if (!driver.frameMayAdvance()) {
            driver.waitForTraffic();
            continue;
        }
        driver.advanceFrame(false);
        driver.serve();
        if (driver.finished()) {
            break;
        }
        driver.pace();
    }
    if (!driver.writeState(error)) {
        return fail(error);
    }
    return 0;
}

}  // namespace ORVEX::service
