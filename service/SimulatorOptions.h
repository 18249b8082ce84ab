#pragma once

#include <cstdint>
#include <string>

#include "util/OptionTable.h"
#include "wire/Port.h"

namespace ORVEX::service {

// The simulator's command line, parsed once. With no options at all a run is the plain window
// run: the shipped track in the working directory, port 50010, motion by the measured frame
// time, the random generator seeded with the calendar time.
struct SimulatorOptions {
    static constexpr int kDefaultPort = wire::kDefaultPort;
    static constexpr const char* kDefaultTrackFile = "Data/Track/track1.txt";
    static constexpr double kDefaultHeadlessRate = 50;
    static constexpr int32_t kDefaultGraceMs = 250;

    bool headless = false;    // no window: advance and serve only
    int port = kDefaultPort;  // 0: any free port
    bool portGiven = false;
    std::string bindAddress;  // dotted IPv4 to listen on; empty: every interface
    std::string trackFile = kDefaultTrackFile;
    bool trackGiven = false;     // without --track the shipped track is used when the working
                                 // directory has none (util/DataPaths.h)
    std::string robotDirectory;  // empty: data/Robot in the working directory
    double rate = 0;             // fixed frames per second; 0: measured frame time (window)
    double speed = 1;            // simulated seconds per wall second; 0: no pacing (max)
    bool seedGiven = false;
    uint32_t seed = 0;
    bool lockstep = false;
    int32_t graceMs = kDefaultGraceMs;  // wall milliseconds a silent controller holds a frame
    int64_t frames = 0;                 // end after this many frames; 0: no limit
    double seconds = 0;                 // end after this many simulated seconds; 0: no limit
    bool endOnDisconnect = false;
    std::string stateFile;          // JSON of the final world; empty: none
    bool labels = false;            // the window writes each robot's id beside it
    std::string recordFile;         // the run record written frame by frame; empty: none
    std::string exerciseDirectory;  // the exercise whose track, robots and seed are used
    bool robotsGiven = false;
    std::string replayFile;  // a run record played in the window instead of a simulation
    int statusFd = -1;       // the descriptor the status lines go to; -1: none
    // Threads of the step, the frame loop's included; 0: one per core. The step uses them
    // only for crowds large enough to gain (engine::StepPool::parallelFrom), and the run is
    // the same, bit for bit, for every count.
    int threads = 0;
    static constexpr int kMaxThreads = 256;

    // True when the frames follow a fixed simulated step (headless or --rate).
    bool fixedStep() const { return rate > 0; }
    // The thread count --threads asks for, 0 resolved to the number of cores.
    int stepThreads() const;
    // True when the first line of standard output names the port.
    bool announcesPort() const { return headless || portGiven; }
};

// ExerciseError: the --exercise folder's exercise file was refused; `error` is one line
// "FILE:LINE: what is wrong".
enum class ParseOutcome { Run, Help, Version, ManOptions, Error, ExerciseError };

// The simulator's options: each one's name, value, default, help line and what it sets in
// `options`, which must outlive the table.
OptionTable simulatorOptionTable(SimulatorOptions& options);

// Parses argv[1 .. argc-1] into `options`. Help: --help was given. Version, ManOptions:
// --version or --man-options alone. Error: `error` holds one line naming the bad option or
// value. Fills in the defaults that depend on other options (the headless rate) and, with
// --exercise, the exercise's track, robot folder and seed where the options do not name their
// own.
ParseOutcome parseSimulatorOptions(int argc, const char* const* argv, SimulatorOptions& options,
                                   std::string& error);

// What the simulator prints and returns for an outcome other than Run, with the `error` of
// parseSimulatorOptions: exit code 0 or 2, the text for standard output or the one line for
// standard error.
OptionExit simulatorExit(ParseOutcome outcome, const std::string& error);

// The text --help prints.
std::string simulatorUsage();

}  // namespace ORVEX::service
