#include "tests/support/SimulatorRun.h"

#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace ORVEX::support {

namespace {

constexpr int kPortWaitMs = 90000;  // for another run of the simulator to end
constexpr int kStartMs = 30000;     // generous: sanitizer builds start slowly

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The state column of a listening socket in /proc/net/tcp.
const char* const kListenState = "0A";

// `port` as the socket tables write it: four upper-case hex digits.
std::string hexPort(int port) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", port);
    return text;
}

}  // namespace

const char* const kRoundRobot = "shape = circle, 0, 0, 0.125\n";

void writeTrackFiles(const TempDirectory& directory, const std::string& track,
                     const std::vector<std::string>& robotOutlines) {
    directory.write("Data/Track/track1.txt", track);
    for (size_t type = 0; type < robotOutlines.size(); ++type) {
        directory.write("data/Robot/Robot" + std::to_string(type) + ".txt", robotOutlines[type]);
    }
}

SimulatorRun::SimulatorRun(const std::string& workingDirectory, const std::string& name)
    : directory_(workingDirectory), name_(name) {}

std::string SimulatorRun::program() {
    return std::string(ORVEX_BINARY_DIR) + "/bin/OrvexSimulator";
}

bool SimulatorRun::portFree() {
    // Read from the socket tables rather than found out by connecting: the simulator keeps a
    // closed connection in one of its ten slots until a keep-alive to it fails, which would
    // turn a test's controllers away.
    const std::string port = ":" + hexPort(kSimulatorPort);
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);  // the column names
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            if (state == kListenState && local.size() > port.size() &&
                local.compare(local.size() - port.size(), port.size(), port) == 0) {
                return false;
            }
        }
    }
    return true;
}

bool SimulatorRun::waitForFreePort(int timeoutMs) {
    const int64_t until = nowMs() + timeoutMs;
    while (!portFree()) {
        if (nowMs() >= until) {
            return false;
        }
        sleepMs(200);
    }
    return true;
}

bool SimulatorRun::start(std::string& why) {
    const int64_t until = nowMs() + kPortWaitMs;
    while (nowMs() < until) {
        if (!waitForFreePort(static_cast<int>(until - nowMs()))) {
            break;
        }
        process_ =
            std::make_unique<ChildProcess>(std::vector<std::string>{program()}, directory_, name_);
        const int64_t upBy = nowMs() + kStartMs;
        while (nowMs() < upBy && process_->running()) {
            if (!portFree()) {
                return true;
            }
            sleepMs(50);
        }
        if (process_->running()) {
            why = "the simulator did not open port " + std::to_string(kSimulatorPort);
            return false;
        }
        why =
            "the simulator ended at start-up with status " + std::to_string(process_->waitExit(0));
        const std::string errors = process_->standardError();
        if (!errors.empty()) {
            why += "; it wrote: " + errors;
            return false;  // a real failure, not a busy port
        }
        sleepMs(500);
    }
    if (why.empty()) {
        why = "port " + std::to_string(kSimulatorPort) + " stays in use";
    }
    return false;
}

bool SimulatorRun::startHeadless(std::string& why, const std::vector<std::string>& options) {
    std::vector<std::string> command{program(), "--headless", "--port", "0"};
    command.insert(command.end(), options.begin(), options.end());
    process_ = std::make_unique<ChildProcess>(command, directory_, name_);
    const std::string prefix = "Listening on port ";
    const int64_t upBy = nowMs() + kStartMs;
    while (nowMs() < upBy) {
        const std::string out = process_->standardOutput();
        const size_t end = out.find('\n');
        if (end != std::string::npos) {
            if (out.compare(0, prefix.size(), prefix) != 0) {
                why = "the simulator's first line is not the port: " + out.substr(0, end);
                return false;
            }
            port_ = std::atoi(out.c_str() + prefix.size());
            return port_ > 0;
        }
        if (!process_->running()) {
            why = "the simulator ended at start-up with status " +
                  std::to_string(process_->waitExit(0)) +
                  "; it wrote: " + process_->standardError();
            return false;
        }
        sleepMs(10);
    }
    why = "the simulator did not say its port";
    return false;
}

bool SimulatorRun::running() {
    return process_ != nullptr && process_->running();
}

int SimulatorRun::waitExit(int timeoutMs) {
    return process_ != nullptr ? process_->waitExit(timeoutMs) : -1;
}

pid_t SimulatorRun::pid() const {
    return process_ != nullptr ? process_->pid() : -1;
}

int SimulatorRun::openDescriptors() const {
    const std::string path = "/proc/" + std::to_string(pid()) + "/fd";
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr) {
        return -1;
    }
    int count = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] != '.') {
            ++count;
        }
    }
    ::closedir(folder);
    return count;
}

std::string SimulatorRun::standardOutput() const {
    return process_ != nullptr ? process_->standardOutput() : "";
}

std::string SimulatorRun::standardError() const {
    return process_ != nullptr ? process_->standardError() : "";
}

}  // namespace ORVEX::support
