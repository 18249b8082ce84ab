#pragma once

#include <sys/types.h>

#include <string>

namespace ORVEX::hostile {

// One run of the real OrvexSimulator in a fresh temporary working directory holding a small
// track and the robot definition of type 0. Its standard output and error go to files there.
// The process is killed and the directory removed on destruction.
class SimulatorRun {
  public:
    // Writes the data files and starts the simulator. Check `started`.
    SimulatorRun();
    ~SimulatorRun();
    SimulatorRun(const SimulatorRun&) = delete;
    SimulatorRun& operator=(const SimulatorRun&) = delete;

    bool started() const { return pid_ > 0; }
    // Whether the process is still alive (reaps it once it has ended).
    bool running();
    pid_t pid() const { return pid_; }

    // Open file descriptors of the process (entries of /proc/<pid>/fd), -1 when unreadable.
    int openDescriptors() const;
    // Resident memory of the process in KiB (VmRSS), -1 when unreadable.
    long residentKb() const;
    // What the process wrote to standard output so far.
    std::string standardOutput() const;

  private:
    std::string directory_;
    pid_t pid_ = -1;
};

}  // namespace ORVEX::hostile
