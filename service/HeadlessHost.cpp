#include "service/HeadlessHost.h"

#include <cstdio>
#include <string>

#include "service/FrameDriver.h"
#include "service/StopSignal.h"

namespace ORVEX::service {

namespace {

// The run itself: start-up, the frames, the final state. Returns the exit code; `reason` is
// the end event's reason, and `error` the one line of a failure.
int runFrames(FrameDriver& driver, std::string& reason, std::string& error) {
    if (!driver.startServer(error) || !driver.loadTrack(error)) {
        reason = "error";
        return 1;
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
    reason = driver.finished() ? driver.endReason() : "signal";
    if (!driver.writeState(error)) {
        reason = "error";
        return 1;
    }
    return 0;
}

}  // namespace

int runHeadless(engine::World& world, engine::InfoDisplay& display, wire::TcpServer& server,
                const SimulatorOptions& options, StatusChannel& status) {
    std::string reason;
    std::string error;
    int code = 0;
    {
        FrameDriver driver(world, display, server, options, &status);
        code = runFrames(driver, reason, error);
    }  // the driver closes the record here
    if (code != 0) {
        std::fprintf(stderr, "%s\n", error.c_str());
    }
    status.write(StatusEvent::end(reason, code, error));
    return code;
}

}  // namespace ORVEX::service
