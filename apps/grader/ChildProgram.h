#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace ORVEX::grader {

// A program the grader starts: standard input from a file, standard output and error
// together into a pipe the grader reads. Safe to use from several threads at once (the
// program is started with posix_spawn, and every descriptor the grader opens is closed on
// exec, so no child holds another's pipe). Killed by its process id on destruction if it
// still runs.
class ChildProgram {
  public:
    ChildProgram() = default;
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // Starts argv[0] (a path) in `directory` with the grader's environment plus `extraEnv`
    // ("NAME=value" each). With `statusDescriptor` 3 or above the program also gets a second
    // pipe as that descriptor (a simulator's --status), read with drainStatus. False with one
    // line in `error` when it cannot be started.
    bool start(const std::vector<std::string>& argv, const std::string& directory,
               const std::vector<std::string>& extraEnv, const std::string& inputFile,
               std::string& error, int statusDescriptor = -1);

    // Moves what the program has written since into `output`, keeping at most `limit` bytes
    // there; later bytes are counted in `dropped` and thrown away. Never blocks.
    void drain(std::string& output, size_t limit);
    // Returns what the program has written to its status pipe since; never blocks. Read it
    // as often as the output: a program whose pipe is full waits for it.
    std::string drainStatus();
    // Waits up to `timeoutMs` for output or status from the program, or for its end: once
    // both pipes have closed the wait ends as soon as the program has ended, not at the
    // time-out.
    void waitForOutput(int timeoutMs) const;

    // Whether the program still runs; reaps it once it has ended.
    bool running();
    // Sends `signal` to the program if it still runs.
    void signal(int signal);
    // SIGTERM, then SIGKILL when it has not ended after `graceMs`; then reaps it.
    void stop(int graceMs);

    bool started() const { return pid_ > 0 || ended_; }
    bool ended() const { return ended_; }
    // After the end: the exit code, or -1 when a signal ended it.
    int exitCode() const { return exitCode_; }
    // After the end: the signal that ended it, or 0.
    int endSignal() const { return endSignal_; }
    size_t dropped = 0;
    // Descriptors the program inherits: (descriptor here, number in the program), set before
    // start. The descriptors here stay open and belong to the caller.
    std::vector<std::pair<int, int>> passDescriptors;

  private:
    pid_t pid_ = -1;
    int output_ = -1;    // read end of the output pipe
    int status_ = -1;    // read end of the status pipe
    int endWatch_ = -1;  // a pidfd that becomes readable when the program ends; -1: none
    bool ended_ = false;
    int exitCode_ = -1;
    int endSignal_ = 0;
};

}  // namespace ORVEX::grader
