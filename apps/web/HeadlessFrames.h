#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "engine/InfoDisplay.h"
#include "engine/World.h"
#include "service/FrameDriver.h"
#include "service/SimulatorOptions.h"
#include "service/StatusChannel.h"
#include "wire/TcpServer.h"

namespace ORVEX::web {

// The headless simulator in a web page, where nothing may block: the frames of
// service::runHeadless, run a batch at a time from the page's main loop. A batch ends when the
// lockstep gate closes (the page must hand the controllers' bytes over first), when a paced
// run is ahead of its schedule, when its wall-clock budget is spent, or when the run ends.
class HeadlessFrames {
  public:
    // All must outlive the frames.
    HeadlessFrames(engine::World& world, engine::InfoDisplay& display, wire::TcpServer& server,
                   const service::SimulatorOptions& options, service::StatusChannel& status);

    // Starts the server and loads the track. False when either failed; end() then reports it.
    bool begin();
    // Runs frames for at most `budgetMs` of wall-clock time. False once the run has ended (an
    // ending option was met); the host then calls end().
    bool run(int32_t budgetMs);
    // Writes the final state, closes the record and writes the end event, as runHeadless does
    // after its loop; a failure is one line on standard error. Returns the exit code.
    int end();

  private:
    using WallClock = std::chrono::steady_clock;

    // True while the pacing schedule lets the next frame run now.
    bool frameDue();

    const service::SimulatorOptions& options_;
    service::StatusChannel& status_;
    service::FrameDriver driver_;
    std::string reason_ = "error";
    std::string error_;
    bool begun_ = false;
    bool paceStarted_ = false;
    WallClock::time_point paceStart_;
    int64_t pacedFrames_ = 0;
};

}  // namespace ORVEX::web
