/*
 * Runs the frame driver in wall-clock batches, so the caller regains control between them. begin
 * comes first, and its result decides whether end writes the final state or only reports the
 * failure kept in error_.
 */
#include "apps/web/HeadlessFrames.h"

#include <cstdio>

namespace ORVEX::web {

namespace {

// A paced run that has fallen this far behind its schedule starts a new one, as
// FrameDriver::pace does.
constexpr double kPaceSlackSeconds = 0.25;

}  // namespace

HeadlessFrames::HeadlessFrames(engine::World& world, engine::InfoDisplay& display,
                               wire::TcpServer& server, const service::SimulatorOptions& options,
                               service::StatusChannel& status)
    : options_(options), status_(status), driver_(world, display, server, options, &status) {}

bool HeadlessFrames::begin() {
    // A failed server start skips the track, so error_ keeps the first failure.
    begun_ = driver_.startServer(error_) && driver_.loadTrack(error_);
    return begun_;
}

bool HeadlessFrames::frameDue() {
    if (!options_.fixedStep() || options_.speed == 0) {
        return true;
    }
    const WallClock::time_point now = WallClock::now();
    // At rate 50 and speed 2 a step is 0.01 s: 10 frames after 0.08 s are 0.02 s ahead, so the
    // next one waits.
    const double step = 1.0 / (options_.rate * options_.speed);
    const double ahead = static_cast<double>(pacedFrames_) * step -
                         std::chrono::duration<double>(now - paceStart_).count();
    // Restarting drops the backlog, so a long pause is not followed by a burst of catch-up frames.
    if (!paceStarted_ || ahead < -kPaceSlackSeconds) {
        paceStart_ = now;
        pacedFrames_ = 0;
        paceStarted_ = true;
        return true;
    }
    return ahead <= 0;
}

bool HeadlessFrames::run(int32_t budgetMs) {
    const WallClock::time_point until = WallClock::now() + std::chrono::milliseconds(budgetMs);
    while (WallClock::now() < until) {
        // The gate is asked first: while it is closed, frameDue cannot restart the schedule.
        if (!driver_.frameMayAdvance() || !frameDue()) {
            return true;
        }
        driver_.advanceFrame(false);
        driver_.serve();
        ++pacedFrames_;
        if (driver_.finished()) {
            return false;
        }
    }
    return true;
}

int HeadlessFrames::end() {
    int code = 0;
    if (!begun_) {
        code = 1;
    } else {
        // After a failed begin, reason_ keeps its initial "error".
        reason_ = driver_.finished() ? driver_.endReason() : "stopped";
        if (!driver_.writeState(error_)) {
            reason_ = "error";
            code = 1;
        }
    }
    driver_.finishRecord();
    if (code != 0) {
        std::fprintf(stderr, "%s\n", error_.c_str());
    }
    status_.write(service::StatusEvent::end(reason_, code, error_));
    return code;
}

}  // namespace ORVEX::web
