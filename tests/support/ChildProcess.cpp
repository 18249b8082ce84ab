/*
 * Runs programs as child processes whose standard streams are files, so a test can feed input and
 * read output without pipes that could fill up and block. The constructor prepares the files and
 * forks; running() is the one place that reaps the child and records its exit code, and waitExit
 * and the destructor go through it. runProgram wraps one such process from start to end and
 * collects the result.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace ORVEX::support {

namespace {

std::string readFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// In the child: makes `file` descriptor `target`; exits the child on failure.
void redirect(int target, const char* file, int flags) {
    const int fd = ::open(file, flags, 0644);
    if (fd < 0 || ::dup2(fd, target) < 0) {
        ::_exit(127);
    }
    // The spare descriptor would otherwise stay open in the started program. When open() already
    // returned the target number, closing it would undo the redirection.
    if (fd != target) {
        ::close(fd);
    }
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::string& workingDirectory, const std::string& name,
                           const std::string& input, int statusDescriptor)
    : logPrefix_(workingDirectory + "/" +
                 (name.empty() ? std::filesystem::path(argv.at(0)).filename().string() : name)) {
    // Everything the child needs is made before fork: after it only async-signal-safe calls.
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    const std::string in = logPrefix_ + ".in";
    const std::string out = logPrefix_ + ".out";
    const std::string err = logPrefix_ + ".err";
    const std::string status = logPrefix_ + ".status";
    // The stream is closed at the end of this statement, so the child finds the whole input and
    // then end of file.
    std::ofstream(in, std::ios::binary) << input;
    // Emptied before the start too, so that a reader never takes what an earlier run of the
    // same name left for this one's.
    std::ofstream(out, std::ios::binary | std::ios::trunc);
    std::ofstream(err, std::ios::binary | std::ios::trunc);
    // Descriptors 0 to 2 are left out here and in the child, so a status file cannot take the
    // place of a standard stream.
    if (statusDescriptor > STDERR_FILENO) {
        std::ofstream(status, std::ios::binary | std::ios::trunc);
    }
    // A failed fork leaves pid_ at -1, which running() reports as not running and waitExit as -1.
    pid_ = ::fork();
    if (pid_ == 0) {
        if (::chdir(workingDirectory.c_str()) != 0) {
            ::_exit(127);
        }
        redirect(STDIN_FILENO, in.c_str(), O_RDONLY);
        redirect(STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        redirect(STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        if (statusDescriptor > STDERR_FILENO) {
            redirect(statusDescriptor, status.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
        }
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
}

ChildProcess::~ChildProcess() {
    if (running()) {
        ::kill(pid_, SIGKILL);
        waitExit(5000);
    }
}

int ChildProcess::waitExit(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Checking the process before the deadline means a child that has ended is reaped even when
    // the time is already up.
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exitStatus_;
}

bool ChildProcess::running() {
    if (pid_ <= 0) {
        return false;
    }
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0) {
        return true;
    }
    exitStatus_ = (r == pid_ && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    // Forgetting the id keeps a later kill or wait from reaching another process that was given
    // the same number.
    pid_ = -1;
    return false;
}

std::string ChildProcess::standardOutput() const {
    return readFile(logPrefix_ + ".out");
}

std::string ChildProcess::standardError() const {
    return readFile(logPrefix_ + ".err");
}

std::string ChildProcess::statusOutput() const {
    return readFile(logPrefix_ + ".status");
}

ProgramRun runProgram(const std::vector<std::string>& argv, const std::string& directory,
                      const std::string& input, int timeoutMs, const std::string& name) {
    ProgramRun run;
    const auto started = std::chrono::steady_clock::now();
    {
        ChildProcess process(argv, directory, name, input);
        run.exitCode = process.waitExit(timeoutMs);
        // waitExit returns -1 both for a time-out and for a death by signal; asking again whether
        // the process runs tells the two apart.
        run.hung = process.running();
        // Leaving the block kills a hung process.
    }
    // Taken after the block, so for a hung process the time includes killing and reaping it.
    run.elapsedMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - started)
                                         .count());
    run.output = readFile(directory + "/" + name + ".out");
    return run;
}

int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code: on Linux an exit code of 3 arrives as
    // 768 and is decoded here.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace ORVEX::support
