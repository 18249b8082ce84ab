/*
 * Runs the parts of a simulation that a host strings together: start-up, the gate, one step of the
 * world, serving, pacing and the end. The lockstep code works on `watch_`: watchSlots enters
 * clients as they come and go, serve restarts the quiet time of those it has served, and
 * frameMayAdvance and waitForTraffic measure against it. With a fixed step the time is computed
 * from the frame count, else it is measured on the steady clock. finished and endReason test the
 * same conditions, so a host that stops on the first can report the second.
 */
#include "service/FrameDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <thread>

#include "formats/TrackFile.h"
#include "formats/WorldState.h"
#include "service/ControllerService.h"
#include "service/StopSignal.h"
#include "util/DataPaths.h"
#include "util/DeadlineTimer.h"
#include "util/FileAccess.h"
#include "wire/MessageType.h"

namespace ORVEX::service {

namespace {

// A paced run that has fallen this far behind its wall-clock schedule (a stalled machine, a
// lockstep wait) starts a new schedule instead of rushing frames to catch up.
constexpr double kPaceSlackSeconds = 0.25;
// The longest a closed gate sleeps before it looks again.
constexpr int32_t kGateWaitMs = 100;

}  // namespace

FrameDriver::FrameDriver(engine::World& world, engine::InfoDisplay& display,
                         wire::TcpServer& server, const SimulatorOptions& options,
                         StatusChannel* status)
    : world_(world),
      engine_(world, display),
      server_(server),
      options_(options),
      status_(status),
      lastFrame_(WallClock::now()) {
    // With a fixed step the world's timers follow simulated time, whatever the wall clock does.
    // This clock is a member, so the destructor has to give the world another one before it goes.
    if (options_.fixedStep()) {
        world_.setClock(simulatedClock_);
    }
    if (status_ != nullptr) {
        server_.slotListener = status_;
    }
    server_.announceLockstep = options_.lockstep;
    if (options_.stepThreads() > 1) {
        pool_ = std::make_unique<engine::StepPool>(options_.stepThreads());
    }
}

FrameDriver::~FrameDriver() {
    // The record closes first, because its end reason is worked out from the world and the server.
    finishRecord();
    // Takes down only the driver's own listener; one set in its place since then stays.
    if (status_ != nullptr && server_.slotListener == status_) {
        server_.slotListener = nullptr;
    }
    server_.announceLockstep = false;
    world_.setClock(ProcessClock::instance());
}

void FrameDriver::finishRecord() {
    recorder_.finish(endReason());
}

std::string FrameDriver::endReason() const {
    // The order decides when several endings are met at once: the frame limit is reported before
    // the time limit, and both before a disconnect.
    if (options_.frames > 0 && world_.frameCount >= options_.frames) {
        return "frames";
    }
    if (options_.seconds > 0 && world_.simulatedSeconds >= options_.seconds - 1e-9) {
        return "time limit";
    }
    if (options_.endOnDisconnect && everConnected_ && server_.openClients() == 0) {
        return "disconnect";
    }
    return "stopped";
}

bool FrameDriver::startServer(std::string& error) {
    world_.random.seed(options_.seedGiven ? options_.seed
                                          : static_cast<uint32_t>(std::time(nullptr)));
    server_.bindAddress = options_.bindAddress;
    if (!server_.start(options_.port)) {
        error = options_.bindAddress.empty()
                    ? "Port " + std::to_string(options_.port) + " is in use"
                    : "Port " + std::to_string(options_.port) + " on " + options_.bindAddress +
                          " is in use or the address is not this machine's";
        return false;
    }
    if (options_.announcesPort()) {
        // The server is asked for the port because with --port 0 the real number is known only
        // after start. The flush gets the line to a reader on a pipe at once, where standard
        // output is usually buffered in blocks.
        std::printf("Listening on port %d\n", server_.localPort());
        std::fflush(stdout);
    }
    if (status_ != nullptr) {
        status_->write(StatusEvent::listening(server_.localPort()));
    }
    return true;
}

bool FrameDriver::loadTrack(std::string& error) {
    world_.robotDirectory = options_.robotDirectory;
    std::string track = options_.trackFile;
    // An exercise's track also sets trackGiven, so the search runs only when nothing has named a
    // track.
    if (!options_.trackGiven) {
        // The working directory's track, else the shipped one; the robot definition files
        // come from the same folder.
        const DataPaths::Found found =
            DataPaths::find(SimulatorOptions::kDefaultTrackFile, "", DataPaths::installPrefix());
        if (!found.found) {
            error = std::string("Cannot find the track file ") +
                    SimulatorOptions::kDefaultTrackFile + "; looked in";
            for (size_t i = 0; i < found.lookedIn.size(); ++i) {
                error += (i == 0 ? " " : " and ") + found.lookedIn[i];
            }
            return false;
        }
        world_.dataDirectory = found.directory;
        track = found.directory + SimulatorOptions::kDefaultTrackFile;
    }
    std::string why;
    bool loaded = false;
    {
        const StopDuringLoad stoppable;  // a stop signal now ends the process at once
        loaded = formats::loadTrack(world_, track, &why);
    }
    if (!loaded) {
        error = "Cannot read track file '" + track + "'" + (why.empty() ? "" : ": " + why);
        return false;
    }
    // The ready event comes last, so a run whose record cannot be opened never announces itself as
    // ready.
    engine_.trackLoaded();
    std::printf("Loaded track %s\n", track.c_str());
    std::fflush(stdout);
    if (!openRecord(track, error)) {
        return false;
    }
    if (status_ != nullptr) {
        status_->write(StatusEvent::ready(track));
    }
    return true;
}

bool FrameDriver::openRecord(const std::string& track, std::string& error) {
    if (options_.recordFile.empty()) {
        return true;
    }
    char rate[32];
    // Seventeen significant digits are enough to read back exactly the same double; 0.1 is written
    // as 0.10000000000000001.
    std::snprintf(rate, sizeof rate, "%.17g", options_.rate);
    const formats::RunRecorder::InfoLines info = {
        {"rate", options_.fixedStep() ? rate : "measured"},
        {"seed", options_.seedGiven ? std::to_string(options_.seed) : "calendar time"},
        {"track", track},
        {"exercise", options_.exerciseDirectory},
        {"lockstep", options_.lockstep ? "1" : "0"},
        {"seconds", std::to_string(options_.seconds)},
    };
    return recorder_.open(options_.recordFile, world_, info, track, error);
}

void FrameDriver::watchSlots() {
    const int32_t now = processClockMs();
    for (size_t i = 0; i < watch_.size(); ++i) {
        const wire::Connection& client = server_.clients[i];
        SlotWatch& slot = watch_[i];
        if (!client.isOpen()) {
            slot.open = false;
            continue;
        }
        everConnected_ = true;
        // `open` still holds what the previous call saw, so a difference shows a newcomer. Its
        // entry is reset, or it would inherit the Work limit and the overLimit mark of the slot's
        // last client.
        if (!slot.open) {
            // One that joins a run already under way holds nothing before its first request,
            // so connecting over and over cannot hold the others.
            slot = SlotWatch{};
            slot.open = true;
            slot.holds = !everRequested_;
            slot.quietSinceMs = now;
        }
    }
}

int32_t FrameDriver::quietLimitMs(const SlotWatch& slot) const {
    return slot.reportsWork ? workLimitMs() : options_.graceMs;
}

bool FrameDriver::frameMayAdvance() {
    if (!options_.lockstep) {
        return true;
    }
    server_.poll();  // keep-alives and time-outs on the wall clock, whatever the speed
    watchSlots();
    if (!everConnected_) {
        return false;
    }
    const int32_t now = processClockMs();
    for (size_t i = 0; i < watch_.size(); ++i) {
        const SlotWatch& slot = watch_[i];
        // One holding controller still within its limit closes the gate. With a grace of 100 ms
        // and quietSinceMs 5000 it stays shut at 5099 and opens at 5100; after a Work request the
        // limit is 20 * 100 = 2000 ms, so it opens at 7000.
        if (slot.open && slot.holds && !server_.clients[i].hasCompleteMessage() &&
            now - slot.quietSinceMs < quietLimitMs(slot)) {
            return false;
        }
    }
    // The frame goes ahead without the controllers that are quiet past their limit.
    for (size_t i = 0; i < watch_.size(); ++i) {
        SlotWatch& slot = watch_[i];
        // No time test is needed: the loop above has already returned if such a slot was within
        // its limit. overLimit stays set until serve clears it, which keeps the event to one per
        // quiet time.
        if (slot.open && slot.holds && !slot.overLimit &&
            !server_.clients[i].hasCompleteMessage()) {
            slot.overLimit = true;
            if (status_ != nullptr) {
                status_->write(StatusEvent::quiet(static_cast<int>(i), quietLimitMs(slot)));
            }
        }
    }
    return true;
}

void FrameDriver::waitForTraffic() {
    int32_t timeout = kGateWaitMs;
    const int32_t now = processClockMs();
    for (size_t i = 0; i < watch_.size(); ++i) {
        const SlotWatch& slot = watch_[i];
        if (slot.open && slot.holds && !server_.clients[i].hasCompleteMessage()) {
            // The sleep ends at the earliest limit: quiet since 5000 with a limit of 100 leaves 30
            // ms at 5070. A limit already past counts as 0, never as a negative timeout.
            const int32_t left = slot.quietSinceMs + quietLimitMs(slot) - now;
            timeout = std::min(timeout, std::max<int32_t>(left, 0));
        }
    }
    server_.waitForTraffic(timeout);
}

int32_t FrameDriver::simulatedMs(int64_t frames) const {
    // Computed afresh from the count, so rounding does not add up: at rate 60, frames 1, 2 and 3
    // give 16, 33 and 50 ms. The small addend saves a quotient that falls just short of a whole
    // millisecond, and the cap keeps the cast within int32_t.
    const double ms = static_cast<double>(frames) * 1000.0 / options_.rate;
    return static_cast<int32_t>(std::min(std::floor(ms + 1e-6), 2147483647.0));
}

void FrameDriver::advanceFrame(bool robotsHeld) {
    engine::FrameTime frame;
    const WallClock::time_point now = WallClock::now();
    if (options_.fixedStep()) {
        frame = engine::FrameTime::fixed(static_cast<float>(options_.rate));
        // The timers of this frame see the time at its end, as the process clock does in a
        // measured run.
        simulatedClock_.set(simulatedMs(world_.frameCount + 1));
    } else {
        // A measured run has no schedule to drop, so "max" counts as real time.
        const double factor = options_.speed > 0 ? options_.speed : 1.0;
        const double wall = std::chrono::duration<double>(now - lastFrame_).count();
        // At speed 2, a wall time of 0.02 s becomes 0.04 s, while 0.08 s would become 0.16 and is
        // cut to 0.1. The lower bound keeps the rate finite when two clock readings are equal.
        frame.seconds = std::clamp(wall * factor, 1e-6, kMaxFrameSeconds);
        frame.rate = static_cast<float>(1.0 / frame.seconds);
    }
    lastFrame_ = now;
    engine_.step(frame, robotsHeld, pool_.get());
    if (options_.fixedStep()) {
        // Dividing the count avoids the error that adding 1 / rate frame by frame would pile up:
        // 150 frames at rate 50 are exactly 3 seconds.
        engine_.setSimulatedSeconds(static_cast<double>(engine_.frameCount()) / options_.rate);
    }
}

void FrameDriver::serve() {
    if (!options_.lockstep) {
        service::serveControllers(engine_, server_);
        if (options_.endOnDisconnect) {
            watchSlots();  // only the ending needs to know who has come and gone
        }
        // Recorded after serving, so the world is taken with this frame's requests carried out.
        recorder_.recordFrame(world_);
        return;
    }
    // A slot served now starts its quiet time again: its controller has an answer to read,
    // or (Work) goes on computing.
    std::array<bool, wire::TcpServer::kSlotCount> served{};
    std::array<bool, wire::TcpServer::kSlotCount> work{};
    // Noted before serveRequests, since serving takes the message, and its type byte, out of the
    // buffer.
    for (size_t i = 0; i < served.size(); ++i) {
        const wire::Connection& client = server_.clients[i];
        served[i] = client.isOpen() && client.hasCompleteMessage();
        work[i] = served[i] && client.inbox[0] == wire::toInt(wire::MessageType::Work);
    }
    service::serveRequests(engine_, server_);
    const int32_t now = processClockMs();
    for (size_t i = 0; i < served.size(); ++i) {
        if (served[i]) {
            SlotWatch& slot = watch_[i];
            slot.holds = true;
            // Once set, this stays until another client takes the slot, so later requests of other
            // types keep the longer limit.
            slot.reportsWork = slot.reportsWork || work[i];
            slot.overLimit = false;
            slot.quietSinceMs = now;
            everRequested_ = true;
        }
    }
    recorder_.recordFrame(world_);
}

void FrameDriver::pace() {
    if (!options_.fixedStep() || options_.speed == 0) {
        return;
    }
    const auto step = std::chrono::duration_cast<WallClock::duration>(
        std::chrono::duration<double>(1.0 / (options_.rate * options_.speed)));
    const WallClock::time_point now = WallClock::now();
    // Deadlines form a chain: at rate 50 and speed 2 they lie 1 / 100 s = 10 ms apart, and a frame
    // that took 15 ms is made up for by shorter sleeps after it. Only a run more than
    // kPaceSlackSeconds late starts the chain again from now.
    if (!paceStarted_ || now - paceDeadline_ > std::chrono::duration<double>(kPaceSlackSeconds)) {
        paceDeadline_ = now;
        paceStarted_ = true;
    }
    paceDeadline_ += step;
    std::this_thread::sleep_until(paceDeadline_);
}

bool FrameDriver::finished() const {
    if (options_.frames > 0 && world_.frameCount >= options_.frames) {
        return true;
    }
    // The tolerance counts a time that rounding left a hair under the limit as reached, which
    // saves an extra frame.
    if (options_.seconds > 0 && world_.simulatedSeconds >= options_.seconds - 1e-9) {
        return true;
    }
    // Without everConnected_ the run would end before its first controller could connect.
    return options_.endOnDisconnect && everConnected_ && server_.openClients() == 0;
}

bool FrameDriver::writeState(std::string& error) const {
    if (options_.stateFile.empty()) {
        return true;
    }
    std::ostringstream out;
    formats::writeWorldState(out, world_);
    if (!replaceFile(options_.stateFile, out.str())) {
        error = "Cannot write state file '" + options_.stateFile + "'";
        return false;
    }
    return true;
}

}  // namespace ORVEX::service
