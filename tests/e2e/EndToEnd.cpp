/*
 * Runs programs as child processes for the tests and observes them through files, a TCP port and
 * messages. A child's standard streams are files, so the parent has no pipe to serve: it polls for
 * the end of the process and then reads the output. The simulator's life is tied to `pid_`, which
 * start() sets and which returns to -1 once the process has been collected. Port 50010 is shared
 * by the whole machine, so start() waits for it and may try several times.
 */
#include "tests/e2e/EndToEnd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "net/Client.h"
#include "net/MessageType.h"
#include "net/NetMessage.h"

namespace ORVEX::e2e {

namespace {

constexpr int kSimulatorPort = 50010;

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Redirects descriptor `target` to `file` in the child; exits the child on failure.
void redirect(int target, const std::string& file, int flags) {
    const int fd = ::open(file.c_str(), flags, 0644);
    if (fd < 0 || ::dup2(fd, target) < 0) {
        ::_exit(127);
    }
    ::close(fd);
}

// Forks and runs `program` in `directory` with its standard streams redirected.
pid_t spawn(const std::string& program, const std::string& directory, const std::string& input,
            const std::string& output, const std::string& error) {
    const pid_t pid = ::fork();
    // The parent (with the child's pid) and a failed fork (with -1) both return here. Only the
    // child goes on, and it must leave through exec or _exit.
    if (pid != 0) {
        return pid;
    }
    // Changing directory first means that relative paths of the program and of the stream files
    // are looked up in `directory`.
    if (::chdir(directory.c_str()) != 0) {
        ::_exit(127);
    }
    redirect(STDIN_FILENO, input, O_RDONLY);
    redirect(STDOUT_FILENO, output, O_WRONLY | O_CREAT | O_TRUNC);
    redirect(STDERR_FILENO, error, O_WRONLY | O_CREAT | O_TRUNC);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
}

// Waits up to `timeoutMs` for `pid`; its exit code, -1 when signalled, -2 when still running.
int waitFor(pid_t pid, int timeoutMs) {
    const int64_t until = nowMs() + timeoutMs;
    for (;;) {
        int status = 0;
        // WNOHANG gives 0 while the child runs. This look comes before the deadline test, so a
        // timeout of 0 still checks once. After the child has been collected, asking for the same
        // pid again gives -1.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (done < 0 || nowMs() >= until) {
            return done < 0 ? -1 : -2;
        }
        sleepMs(10);
    }
}

}  // namespace

TempDirectory::TempDirectory() {
    // mkdtemp replaces the X's in place, so it needs a writable array. On failure `path_` stays
    // empty and the destructor removes nothing.
    char pattern[] = "/tmp/orvex-e2e-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    path_ = made != nullptr ? made : "";
}

TempDirectory::~TempDirectory() {
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

void TempDirectory::write(const std::string& name, const std::string& text) const {
    const std::filesystem::path file = std::filesystem::path(path_) / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

std::string TempDirectory::read(const std::string& name) const {
    std::ifstream in(std::filesystem::path(path_) / name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

RunResult runProgram(const std::string& program, const std::string& directory,
                     const std::string& input, int timeoutMs, const std::string& name) {
    const std::string base = directory + "/" + name;
    // The unnamed stream closes at the end of the statement, so the whole input is in the file
    // before the child opens it.
    std::ofstream(base + ".stdin") << input;
    RunResult result;
    const int64_t started = nowMs();
    const pid_t pid =
        spawn(program, directory, base + ".stdin", base + ".stdout", base + ".stderr");
    if (pid < 0) {
        return result;
    }
    result.exitCode = waitFor(pid, timeoutMs);
    if (result.exitCode == -2) {
        ::kill(pid, SIGKILL);
        // Collects the killed child, so that no zombie stays behind and nothing more is written to
        // its output before it is read.
        waitFor(pid, 5000);
        result.exitCode = -1;
    }
    result.elapsedMs = static_cast<int>(nowMs() - started);
    std::ifstream in(base + ".stdout");
    std::ostringstream text;
    text << in.rdbuf();
    result.output = text.str();
    return result;
}

bool simulatorPortFree() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kSimulatorPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A successful connect means that something is listening. The listener sees each such probe as
    // a connection that closes at once.
    const bool accepted = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return !accepted;
}

bool waitForFreePort(int timeoutMs) {
    const int64_t until = nowMs() + timeoutMs;
    while (!simulatorPortFree()) {
        if (nowMs() >= until) {
            return false;
        }
        sleepMs(200);
    }
    return true;
}

SimulatorRun::SimulatorRun(const std::string& directory) : directory_(directory) {}

SimulatorRun::~SimulatorRun() {
    stop();
}

bool SimulatorRun::start(std::string& why) {
    const std::string program = std::string(ORVEX_BINARY_DIR) + "/bin/OrvexSimulator";
    // Another run (of this or another build on the machine) may hold the port, or take it
    // between the check and the start; the simulator then ends at once, and is started anew.
    const int64_t until = nowMs() + 90000;
    while (nowMs() < until) {
        if (!waitForFreePort(static_cast<int>(until - nowMs()))) {
            break;
        }
        pid_ = spawn(program, directory_, "/dev/null", directory_ + "/simulator.stdout",
                     directory_ + "/simulator.stderr");
        const int64_t upBy = nowMs() + 20000;
        while (nowMs() < upBy) {
            // A timeout of 0 is a single look. Any status but -2 means the process is gone, so
            // `pid_` is cleared: the system may reuse the number, and stop() would then signal a
            // stranger.
            const int status = waitFor(pid_, 0);
            if (status != -2) {
                pid_ = -1;
                why = "the simulator ended at start-up with status " + std::to_string(status);
                break;
            }
            if (!simulatorPortFree()) {
                return true;
            }
            sleepMs(50);
        }
        // Still set only when the 20 seconds ran out with the process alive; it is left for stop()
        // to end.
        if (pid_ > 0) {
            why = "the simulator did not open port 50010";
            return false;
        }
        // Each attempt truncates this file, so its text comes from the latest one. A silent end is
        // taken for a busy port and tried again while the 90 seconds last.
        std::ifstream errors(directory_ + "/simulator.stderr");
        std::ostringstream text;
        text << errors.rdbuf();
        if (!text.str().empty()) {
            why += "; it wrote: " + text.str();
            return false;  // a real failure, not a busy port
        }
        sleepMs(500);
    }
    // A reason from an earlier attempt is kept. It also remains when a later attempt succeeds, so
    // `why` has a meaning only after false.
    if (why.empty()) {
        why = "port 50010 stays in use";
    }
    return false;
}

void SimulatorRun::stop() {
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGTERM);
    if (waitFor(pid_, 5000) == -2) {
        ::kill(pid_, SIGKILL);
        waitFor(pid_, 5000);
    }
    pid_ = -1;
}

bool pollPose(net::Connection& connection, int robotId, Pose& pose) {
    constexpr int32_t kRequestNumber = 0x51E5;
    net::NetMessage message;
    message.begin(net::MessageType::PollSensors);
    message.pushInt(robotId);
    message.pushInt(kRequestNumber);
    message.pushByte(net::NetMessage::kTail);
    // The chain stops at the first failure, so the number is read only from a reply that came, and
    // `pose` is unchanged on false.
    if (!connection.send(message) ||
        !net::awaitReply(connection, message, net::MessageType::PollSensors) ||
        message.popInt() != kRequestNumber) {
        return false;
    }
    pose.heading = message.popFloat();
    pose.y = message.popFloat();
    pose.x = message.popFloat();
    return true;
}

void writeTestTrack(const TempDirectory& directory) {
    directory.write("Data/Track/track1.txt",
                    "comment: a walled square with one start point per robot type\n"
                    "create = -1, -0.5\n"
                    "create = 1, 0.5\n"
                    "shape = line, -2, -2, 2, -2\n"
                    "shape = line, 2, -2, 2, 2\n"
                    "shape = line, 2, 2, -2, 2\n"
                    "shape = line, -2, 2, -2, -2\n"
                    "EOF\n");
    const std::string outline =
        "shape = circle, 0, 0, 0.125\n"
        "shape = tri, 0, 0, 0.15, 0.2\n";
    // "Data" and "data" are two folders where file names are case-sensitive, so the spelling of
    // each path matters.
    directory.write("data/Robot/Robot0.txt", outline);
    directory.write("data/Robot/Robot1.txt", outline);
}

std::vector<std::string> splitAtPrompts(const std::string& output) {
    static const std::string kPrompt = "ORVEX > ";
    std::vector<std::string> parts;
    // Text before the first prompt is dropped, and without a prompt the result is empty. For
    // "hiORVEX > 1ORVEX > " the first part starts at 10 and ends at 11, giving "1"; the second
    // starts at 19, the end, giving "".
    size_t start = output.find(kPrompt);
    while (start != std::string::npos) {
        start += kPrompt.size();
        const size_t next = output.find(kPrompt, start);
        parts.push_back(
            output.substr(start, next == std::string::npos ? std::string::npos : next - start));
        start = next;
    }
    return parts;
}

}  // namespace ORVEX::e2e
