#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "service/StatusLog.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDirectory.h"
#include "wire/Port.h"

namespace ORVEX::support {

// The port the real simulator serves controllers on, on 127.0.0.1.
constexpr int kSimulatorPort = wire::kDefaultPort;

// The outline the tests give their robot types: a circle of radius 0.125 around the robot's
// position.
extern const char* const kRoundRobot;

// Writes `track` where the simulator reads its track in `directory`, and outline i of
// `robotOutlines` as the shape file of robot type i.
void writeTrackFiles(const TempDirectory& directory, const std::string& track,
                     const std::vector<std::string>& robotOutlines);

// The real OrvexSimulator of this build, run in a working directory that holds its track
// (see writeTrackFiles). Its standard output and error are the files OrvexSimulator.out and
// OrvexSimulator.err there, its status channel (--status) the file OrvexSimulator.status: a
// file, so that a test that stops looking never holds the simulator up. Killed by its process
// id on destruction.
class SimulatorRun {
  public:
    // The simulator's descriptor of its status channel.
    static constexpr int kStatusDescriptor = 3;

    // `name` names the output files, so several runs can share a working directory.
    explicit SimulatorRun(const std::string& workingDirectory,
                          const std::string& name = "OrvexSimulator");

    // The program file of this build.
    static std::string program();
    // True when no socket of this network namespace listens on TCP port kSimulatorPort.
    static bool portFree();
    // Waits up to `timeoutMs` for the port to become free.
    static bool waitForFreePort(int timeoutMs);

    // Starts the simulator with its window (and `options`) once the port is free, and waits
    // for its ready event: the window is open, the track loaded and controllers can connect.
    // Another run may take the port between the check and the start; a simulator that then
    // ends because the port is in use is started anew. False, with the reason in `why`, when
    // it did not come up.
    bool start(std::string& why, const std::vector<std::string>& options = {});

    // Starts the simulator without a window on a free port of its choosing (--headless
    // --port 0, then `options`) and waits for its listening event. Runs beside any other
    // simulator. False, with the reason in `why`, when it did not come up.
    bool startHeadless(std::string& why, const std::vector<std::string>& options = {});
    // The port a headless run listens on; kSimulatorPort for a window run.
    int port() const { return port_; }

    // Whether the process is still alive (reaps it once it has ended).
    bool running();
    // Waits up to `timeoutMs` for it to end: its exit code, -1 when still running.
    int waitExit(int timeoutMs);
    // The process id while it runs, -1 otherwise.
    pid_t pid() const;
    // Open file descriptors of the process (entries of /proc/<pid>/fd), -1 when unreadable.
    int openDescriptors() const;
    // What the process wrote to standard output / standard error so far.
    std::string standardOutput() const;
    std::string standardError() const;
    // What the status channel has said so far, and its bytes as written.
    service::StatusLog status() const;
    std::string statusText() const;

  private:
    // Starts the program with `arguments` and --status; the process is in process_.
    void launch(const std::vector<std::string>& arguments);
    // Waits up to kStartMs for the status channel to show `event`. False with the reason in
    // `why` when the simulator ended first or the time ran out.
    bool awaitEvent(const std::string& event, std::string& why);

    std::string directory_;
    std::string name_;
    std::unique_ptr<ChildProcess> process_;
    int port_ = kSimulatorPort;
};

}  // namespace ORVEX::support
