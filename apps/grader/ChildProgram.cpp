/*
 * Starts a program with its output, and on request its status, on pipes, then collects both
 * without blocking and follows the process to its end. After a successful start the caller
 * alternates waitForOutput, drain, drainStatus and running. The methods share the process id and
 * the ended_ flag: once the process has been reaped, the flag keeps the id from being signalled or
 * waited for again, since the system may give it to another process. Descriptors are set to -1
 * when closed early, so the destructor closes what is left.
 */
#include "apps/grader/ChildProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace ORVEX::grader {

ChildProgram::~ChildProgram() {
    // An ended program that was not yet reaped also gets here; the kill then does nothing and
    // waitpid removes the zombie.
    if (pid_ > 0 && !ended_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) {
        close(output_);
    }
    if (status_ >= 0) {
        close(status_);
    }
    if (endWatch_ >= 0) {
        close(endWatch_);
    }
}

namespace {

// Reads what `fd` holds now into `out` (all of it, or what fits below `limit`, counting the
// rest in `dropped`); closes it and sets it to -1 once every writer has gone.
void readAvailable(int& fd, std::string& out, size_t limit, size_t& dropped) {
    if (fd < 0) {
        return;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            // With a limit of 10, 8 bytes held and 5 read, 2 are kept and 3 counted as dropped.
            // Reading goes on past the limit, because a program whose pipe is full would block in
            // its write.
            const size_t room = out.size() < limit ? limit - out.size() : 0;
            const size_t kept = std::min(room, static_cast<size_t>(n));
            out.append(buffer, kept);
            dropped += static_cast<size_t>(n) - kept;
            continue;
        }
        if (n == 0) {
            close(fd);  // every writer has gone
            fd = -1;
        }
        // A negative count also ends up here, usually because the pipe is empty for now; the
        // descriptor then stays open for the next call.
        return;
    }
}

}  // namespace

bool ChildProgram::start(const std::vector<std::string>& argv, const std::string& directory,
                         const std::vector<std::string>& extraEnv, const std::string& inputFile,
                         std::string& error, int statusDescriptor) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    int statusEnds[2] = {-1, -1};
    if (statusDescriptor > 2) {
        if (pipe2(statusEnds, O_CLOEXEC) != 0) {
            error = std::string("cannot make a pipe: ") + std::strerror(errno);
            close(pipeEnds[0]);
            close(pipeEnds[1]);
            return false;
        }
        // Kept above the descriptor it becomes in the program: a copy onto itself would keep
        // its close-on-exec flag on some systems.
        const int high = fcntl(statusEnds[1], F_DUPFD_CLOEXEC, statusDescriptor + 1);
        // Saved at once, since close may change errno before the message is built.
        const int failure = errno;
        close(statusEnds[1]);
        if (high < 0) {
            error = std::string("cannot make a pipe: ") + std::strerror(failure);
            for (const int fd : {pipeEnds[0], pipeEnds[1], statusEnds[0]}) {
                close(fd);
            }
            return false;
        }
        statusEnds[1] = high;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in this order. The input file is opened before the change of
    // directory, so a relative path to it counts from the grader's directory, whereas a relative
    // argv[0] is looked up from the new one. The copies made by dup2 lose the close-on-exec flag
    // and survive into the program; the originals close.
    posix_spawn_file_actions_addopen(&actions, 0, inputFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    if (statusEnds[1] >= 0) {
        posix_spawn_file_actions_adddup2(&actions, statusEnds[1], statusDescriptor);
    }
    for (const auto& [here, there] : passDescriptors) {
        posix_spawn_file_actions_adddup2(&actions, here, there);
    }
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        bool replaced = false;
        for (const std::string& extra : extraEnv) {
            const size_t equals = extra.find('=');
            // The "=" is part of the comparison, so "PATH=/x" replaces PATH but leaves a variable
            // such as PATHS alone. Entries of extraEnv therefore need their "=".
            replaced = replaced || variable.compare(0, equals + 1, extra, 0, equals + 1) == 0;
        }
        if (!replaced) {
            environment.push_back(variable);
        }
    }
    environment.insert(environment.end(), extraEnv.begin(), extraEnv.end());
    // These pointers lead into the strings of `environment`, which must not change from here until
    // the spawn.
    std::vector<char*> envp;
    for (std::string& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& arg : args) {
        argp.push_back(arg.data());
    }
    argp.push_back(nullptr);

    const int failed = posix_spawn(&pid_, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The grader must give up its own write ends, or its reads would never see the end of the pipe
    // after the program has gone.
    close(pipeEnds[1]);
    if (statusEnds[1] >= 0) {
        close(statusEnds[1]);
    }
    // posix_spawn returns the error number instead of setting errno. The process id is unspecified
    // after a failure, so it is reset for the destructor and running.
    if (failed != 0) {
        close(pipeEnds[0]);
        if (statusEnds[0] >= 0) {
            close(statusEnds[0]);
        }
        pid_ = -1;
        error = "cannot start " + argv[0] + ": " + std::strerror(failed);
        return false;
    }
    output_ = pipeEnds[0];
    // Without it a wait after the pipes closed could only sleep: the pipe closes as the
    // program exits, a moment before it can be reaped.
    endWatch_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    // Only the read end becomes non-blocking; the program's write end is a separate open file and
    // keeps blocking when the pipe is full.
    fcntl(output_, F_SETFL, fcntl(output_, F_GETFL) | O_NONBLOCK);
    status_ = statusEnds[0];
    if (status_ >= 0) {
        fcntl(status_, F_SETFL, fcntl(status_, F_GETFL) | O_NONBLOCK);
    }
    return true;
}

void ChildProgram::drain(std::string& output, size_t limit) {
    readAvailable(output_, output, limit, dropped);
}

std::string ChildProgram::drainStatus() {
    std::string bytes;
    size_t none = 0;
    readAvailable(status_, bytes, std::string::npos, none);
    return bytes;
}

void ChildProgram::waitForOutput(int timeoutMs) const {
    pollfd watch[3];
    nfds_t count = 0;
    for (const int fd : {output_, status_}) {
        if (fd >= 0) {
            watch[count++] = pollfd{fd, POLLIN, 0};
        }
    }
    // Reached with nothing to watch when both pipes have closed but the program has not been
    // reaped. Without a pidfd the wait falls back to sleeping for the whole time-out.
    if (count == 0 && endWatch_ >= 0 && !ended_) {
        watch[count++] = pollfd{endWatch_, POLLIN, 0};
    }
    if (count == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return;
    }
    // The result is not needed: a time-out, a signal or data all send the caller back to drain and
    // running, which find out for themselves.
    poll(watch, count, timeoutMs);
}

bool ChildProgram::running() {
    if (pid_ <= 0 || ended_) {
        return false;
    }
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == 0) {
        return true;
    }
    // An error from waitpid also counts as the end, as there is nothing left to wait for; the exit
    // code then stays -1 and the signal 0.
    ended_ = true;
    if (done == pid_) {
        if (WIFEXITED(status)) {
            exitCode_ = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            endSignal_ = WTERMSIG(status);
        }
    }
    return false;
}

void ChildProgram::signal(int signal) {
    if (running()) {
        kill(pid_, signal);
    }
}

void ChildProgram::stop(int graceMs) {
    if (!running()) {
        return;
    }
    kill(pid_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
    // Calling running in the loop reaps a program that obeys SIGTERM and records its real exit
    // code or signal, so the SIGKILL below is skipped for it.
    while (running() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (running()) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        ended_ = true;
        endSignal_ = SIGKILL;
    }
}

}  // namespace ORVEX::grader
