#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/FrameTime.h"
#include "engine/InfoDisplay.h"
#include "engine/StepPool.h"
#include "engine/World.h"
#include "formats/RunRecorder.h"
#include "service/SimulatorOptions.h"
#include "service/StatusChannel.h"
#include "util/Clock.h"
#include "wire/TcpServer.h"

namespace ORVEX::service {

// The part of the frame loop that both hosts share: start-up of the server and the track,
// the clock and the time of each frame, the lockstep gate, the advance, serving the
// controllers, pacing against the wall clock, the ending options and the final state.
// Works on the world, display, server and status channel it is given; all must outlive it.
// The status channel hears of the port, the loaded track and, as the server's slot listener
// while the driver lives, of every controller that comes and goes; the host writes the end.
//
// A frame is: frameMayAdvance (the lockstep gate), advanceFrame, drawing (window host only),
// serve. Without --lockstep the gate is always open and serve polls the server as the plain
// window run always has, after the drawing.
class FrameDriver {
  public:
    // `status` null: no status channel.
    FrameDriver(engine::World& world, engine::InfoDisplay& display, wire::TcpServer& server,
                const SimulatorOptions& options, StatusChannel* status = nullptr);
    ~FrameDriver();
    // Closes the record (see finishRecord) and leaves the server without a slot listener.
    FrameDriver(const FrameDriver&) = delete;
    FrameDriver& operator=(const FrameDriver&) = delete;

    // Seeds the random generator, starts the server and, when asked to, writes
    // "Listening on port N"; the listening event goes to the status channel in any case.
    // False with one line in `error` when the port cannot be had.
    bool startServer(std::string& error);
    // Loads the track and points the world at the robot files, then starts the --record
    // file and writes the ready event. False with one line in `error` when the track file
    // cannot be read or the record cannot be written.
    bool loadTrack(std::string& error);

    // Whether a frame may advance now. With --lockstep this polls the server and is true only
    // once a controller has connected and every controller that holds the frames has a
    // complete message waiting or has been quiet past its limit; otherwise always true.
    //
    // Who holds the frames: the controllers that connect before the run's first request, and
    // every controller from its first request on; one that joins a running run holds nothing
    // until it has sent a request. How long: the quiet time counts from the controller's last
    // request served (or its connection), never from bytes of a message not yet complete;
    // the limit is the grace time, or workLimitMs() once the controller has sent Work. A
    // controller that lets a frame pass by being quiet past its limit is told to the status
    // channel once per quiet time (the "quiet" event): the run then depended on the machine.
    bool frameMayAdvance();
    // Sleeps until a closed gate may have opened: traffic from a controller or the end of a
    // grace time, at most a tenth of a second.
    void waitForTraffic();
    // Advances the world by one frame (robots held still when `robotsHeld`, the window's
    // pause) at this frame's time: 1 / rate with a fixed step, else the measured time since
    // the previous frame, capped at kMaxFrameSeconds; on the --threads pool when there is one.
    void advanceFrame(bool robotsHeld);
    // Serves at most one request per controller (polling the server first, except under
    // --lockstep where frameMayAdvance has polled), then records the frame.
    void serve();
    // With a fixed step and a speed, sleeps until the wall clock has caught up with the
    // simulated time at that speed.
    void pace();
    // True once an ending option (--frames, --seconds, --end-on-disconnect) has been met.
    bool finished() const;
    // Writes the final state to the --state file, if one was given. False with one line in
    // `error` when the file cannot be written.
    bool writeState(std::string& error) const;
    // Closes the record, if one is written, with endReason(); later calls do nothing. A host
    // calls it before it writes the end event, so that a reader of that event finds the
    // record whole.
    void finishRecord();
    // Why the run is ending: "frames", "time limit" or "disconnect" when an ending option has
    // been met (see finished), else "stopped".
    std::string endReason() const;
    // The engine over the driver's world and display, for the host's own changes to the world
    // (the window's keys and mouse).
    engine::Engine& engine() { return engine_; }

    // The longest frame time a measured frame may stand for: a stalled frame must not carry a
    // robot through a wall.
    static constexpr double kMaxFrameSeconds = 0.1;
    // How many grace times a controller that reports its work (Work) may stay quiet: between
    // two Work requests it computes a fixed number of statements, normally milliseconds, so
    // only a stalled or blocked script reaches it.
    static constexpr int32_t kWorkLimitGraces = 20;
    // The quiet limit of a controller that has sent Work, wall milliseconds.
    int32_t workLimitMs() const { return options_.graceMs * kWorkLimitGraces; }

  private:
    using WallClock = std::chrono::steady_clock;

    // What the gate knows of one slot's controller.
    struct SlotWatch {
        bool open = false;
        bool holds = false;        // its quiet time holds the frames
        bool reportsWork = false;  // it has sent Work: workLimitMs instead of the grace
        bool overLimit = false;    // its quiet time has passed the limit and was reported
        int32_t quietSinceMs = 0;  // process clock: its last request served, or its connection
    };

    // The simulated clock of a fixed-step run after `frames` frames: frames * 1000 / rate
    // milliseconds.
    int32_t simulatedMs(int64_t frames) const;
    // Notes new and gone clients in `watch_`.
    void watchSlots();
    // The quiet limit of `slot`: the grace time, or workLimitMs once it has sent Work.
    int32_t quietLimitMs(const SlotWatch& slot) const;
    // Starts the --record file of a run on `track`, if one is asked for. False with one line
    // in `error` when it cannot be written.
    bool openRecord(const std::string& track, std::string& error);

    engine::World& world_;
    engine::Engine engine_;  // holds the display the driver was given
    wire::TcpServer& server_;
    const SimulatorOptions& options_;
    StatusChannel* status_;
    ManualClock simulatedClock_;
    std::array<SlotWatch, wire::TcpServer::kSlotCount> watch_{};
    bool everConnected_ = false;
    bool everRequested_ = false;  // a request has been served in this run
    WallClock::time_point lastFrame_;
    WallClock::time_point paceDeadline_;
    bool paceStarted_ = false;
    formats::RunRecorder recorder_;
    std::unique_ptr<engine::StepPool> pool_;  // with --threads above 1
};

}  // namespace ORVEX::service
