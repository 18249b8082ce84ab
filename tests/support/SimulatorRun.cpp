/*
 * Runs the simulator as a child process and learns from its status channel whether it came up.
 * Both ways of starting go through launch, which sets process_, and then awaitEvent, which rereads
 * the status log until the wanted event, an end or the time limit. The window run also has to win
 * the fixed port, so it waits for it and retries, while the headless run takes its port number
 * from the log. The queries read through process_ and give -1, false or an empty result before the
 * first launch.
 */
#include "tests/support/SimulatorRun.h"

#include <dirent.h>

#include <chrono>
#include <cstdio>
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
    // The steady clock keeps the deadlines right when the system time is changed.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The state column of a listening socket in /proc/net/tcp.
const char* const kListenState = "0A";

// `port` as the socket tables write it: four upper-case hex digits.
std::string hexPort(int port) {
    char text[8];
    // Ports reach 65535, so the text has at most four digits: 50010 becomes C35A.
    std::snprintf(text, sizeof text, "%04X", port);
    return text;
}

}  // namespace

const char* const kRoundRobot = "shape = circle, 0, 0, 0.125\n";

void writeTrackFiles(const TempDirectory& directory, const std::string& track,
                     const std::vector<std::string>& robotOutlines) {
    directory.write("Data/Track/track1.txt", track);
    // Types count from 0: the first outline becomes Robot0.txt, the second Robot1.txt.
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
    // A socket listening on an IPv6 address is listed in tcp6 alone, so both tables are read. A
    // table that cannot be opened yields no lines and so counts as having no listener.
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);  // the column names
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            // The local column is address:port in hex, as in 0100007F:C35A, so the port is
            // compared with its end, colon included. The size check comes first because the
            // subtraction in compare would wrap around on a shorter text.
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
        // The time is looked at after the port, so even a timeout of 0 checks the port once.
        if (nowMs() >= until) {
            return false;
        }
        sleepMs(200);
    }
    return true;
}

void SimulatorRun::launch(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{program()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // The program is told the same descriptor number that ChildProcess gets below; the two must
    // agree for status() to see any events.
    command.insert(command.end(), {"--status", std::to_string(kStatusDescriptor)});
    process_ = std::make_unique<ChildProcess>(command, directory_, name_, "", kStatusDescriptor);
}

bool SimulatorRun::awaitEvent(const std::string& event, std::string& why) {
    const int64_t upBy = nowMs() + kStartMs;
    for (;;) {
        // Looked at before the file is read, so that a line written just before the end is
        // read.
        const bool alive = process_->running();
        const service::StatusLog log = status();
        // Searched before the end is considered, so a simulator that reached the event and ended
        // right afterwards still counts as having come up.
        for (const service::StatusEvent& seen : log.events()) {
            if (seen.event == event) {
                return true;
            }
        }
        if (log.ended()) {
            why = "the simulator ended at start-up with status " + std::to_string(log.end().code) +
                  " (" + log.end().reason + "): " + log.end().message;
            return false;
        }
        // The process is gone without an end event, as after a crash, so the reason is put
        // together from its exit code and standard error. waitExit(0) has nothing left to wait for
        // here.
        if (!alive) {
            why = "the simulator ended at start-up with status " +
                  std::to_string(process_->waitExit(0)) +
                  " and no end event; it wrote: " + process_->standardError();
            return false;
        }
        if (nowMs() >= upBy) {
            why = "the simulator did not say " + event + " in time";
            return false;
        }
        sleepMs(10);
    }
}

bool SimulatorRun::start(std::string& why, const std::vector<std::string>& options) {
    // Compared word for word with the message of the simulator's end event; if the two texts
    // differ, a lost race for the port is no longer retried.
    const std::string busy = "Port " + std::to_string(kSimulatorPort) + " is in use";
    const int64_t until = nowMs() + kPortWaitMs;
    // One deadline covers all rounds, and waitForFreePort gets what is left of it. A launch made
    // shortly before the deadline still has its full kStartMs in awaitEvent, so the call can last
    // longer than kPortWaitMs.
    while (nowMs() < until) {
        if (!waitForFreePort(static_cast<int>(until - nowMs()))) {
            break;
        }
        launch(options);
        if (awaitEvent("ready", why)) {
            return true;
        }
        if (status().end().message != busy) {
            return false;  // a real failure, not a port another run took first
        }
        sleepMs(500);
    }
    // After a lost race `why` already holds the message of that launch; it is filled in here when
    // the port did not become free for even one.
    if (why.empty()) {
        why = "port " + std::to_string(kSimulatorPort) + " stays in use";
    }
    return false;
}

bool SimulatorRun::startHeadless(std::string& why, const std::vector<std::string>& options) {
    std::vector<std::string> arguments{"--headless", "--port", "0"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    launch(arguments);
    if (!awaitEvent("listening", why)) {
        return false;
    }
    // The number is known once the listening event is in the log, so it is read after the wait;
    // until then port() returns kSimulatorPort.
    port_ = status().port();
    return port_ > 0;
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
    // Without a process pid() is -1, and /proc/-1/fd does not exist, so the result is -1 as well.
    const std::string path = "/proc/" + std::to_string(pid()) + "/fd";
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr) {
        return -1;
    }
    int count = 0;
    while (const dirent* entry = ::readdir(folder)) {
        // Leaves out "." and ".."; the descriptors themselves are named by their numbers.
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

// Parses the whole text anew on every call. The result is a snapshot that does not grow, so a
// caller that waits for something has to ask again.
service::StatusLog SimulatorRun::status() const {
    service::StatusLog log;
    log.add(statusText());
    return log;
}

std::string SimulatorRun::statusText() const {
    return process_ != nullptr ? process_->statusOutput() : "";
}

}  // namespace ORVEX::support
