#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace ORVEX::support {

// A program started in a working directory. Its standard input is the file <name>.in there
// (holding `input`, empty by default), its standard output and error go to the files
// <name>.out and <name>.err there; <name> defaults to the program's file name. Killed
// (SIGKILL, by its process id) on destruction if it is still running.
class ChildProcess {
  public:
    // Starts argv[0], looked up in PATH when it holds no slash. When the program cannot be
    // started, the child exits with status 127. With `statusDescriptor` 3 or above, that
    // descriptor of the child writes to the file <name>.status (for the simulator's --status).
    ChildProcess(const std::vector<std::string>& argv, const std::string& workingDirectory,
                 const std::string& name = "", const std::string& input = "",
                 int statusDescriptor = -1);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits up to `timeoutMs` for the process to end. Returns its exit code, or -1 when it is
    // still running (see running()) or was ended by a signal.
    int waitExit(int timeoutMs);
    // Whether the process is still alive; reaps it (keeping its exit code) once it has ended.
    bool running();
    // The process id while it runs, -1 after it was reaped.
    pid_t pid() const { return pid_; }

    // What the process wrote to standard output / standard error so far.
    std::string standardOutput() const;
    std::string standardError() const;
    // What it wrote to its status descriptor so far.
    std::string statusOutput() const;

  private:
    std::string logPrefix_;  // <working directory>/<name>
    pid_t pid_ = -1;
    int exitStatus_ = -1;
};

// What a program run to its end printed.
struct ProgramRun {
    int exitCode = -1;   // -1 when it did not end in time (it is then killed) or was signalled
    bool hung = false;   // it did not end within the time-out
    std::string output;  // standard output
    int elapsedMs = 0;
};

// Runs `argv` as a ChildProcess named `name` in `directory` with `input` as its standard
// input, until it ends or `timeoutMs` passed (then it is killed).
ProgramRun runProgram(const std::vector<std::string>& argv, const std::string& directory,
                      const std::string& input, int timeoutMs, const std::string& name);

// Runs `command` through /bin/sh and returns its exit code (-1 when it was signalled).
int shell(const std::string& command);

}  // namespace ORVEX::support
