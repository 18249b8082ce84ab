#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "net/Connection.h"

namespace ORVEX::e2e {

// A temporary working directory, removed with everything in it on destruction.
class TempDirectory {
  public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    // Writes `text` to the relative path `name`, creating its folders.
    void write(const std::string& name, const std::string& text) const;
    // The contents of the relative path `name`, or "" when it cannot be read.
    std::string read(const std::string& name) const;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// What a program run to its end printed.
struct RunResult {
    int exitCode = -1;   // -1 when it did not end in time (it is then killed) or was signalled
    std::string output;  // standard output
    int elapsedMs = 0;
};

// Runs `program` in `directory` with `input` as its standard input, until it ends or
// `timeoutMs` passed. Standard error goes to the file "<name>.stderr" there.
RunResult runProgram(const std::string& program, const std::string& directory,
                     const std::string& input, int timeoutMs, const std::string& name);

// The real OrvexSimulator, started in a working directory (output in simulator.stdout),
// stopped by its process id on destruction.
class SimulatorRun {
  public:
    explicit SimulatorRun(const std::string& directory);
    ~SimulatorRun();
    SimulatorRun(const SimulatorRun&) = delete;
    SimulatorRun& operator=(const SimulatorRun&) = delete;

    // Starts the simulator once port 50010 is free and waits until it accepts controllers.
    // False (with the reason in `why`) when it did not come up.
    bool start(std::string& why);

  private:
    void stop();

    std::string directory_;
    pid_t pid_ = -1;
};

// True when nothing accepts connections on 127.0.0.1:50010.
bool simulatorPortFree();
// Waits up to `timeoutMs` for the port to become free.
bool waitForFreePort(int timeoutMs);

struct Pose {
    float x = 0.0f;
    float y = 0.0f;
    float heading = 0.0f;
};

// Asks the simulator for a robot's pose over a connection of the test's own (PollSensors).
bool pollPose(net::Connection& connection, int robotId, Pose& pose);

// A track of four walls around (-2, -2) .. (2, 2) with start points for robot types 0 and 1,
// and outlines for both types, written into `directory`.
void writeTestTrack(const TempDirectory& directory);

// Splits a shell transcript at its prompts: element i is what line i printed.
std::vector<std::string> splitAtPrompts(const std::string& output);

}  // namespace ORVEX::e2e
