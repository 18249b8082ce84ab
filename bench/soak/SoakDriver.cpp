// Load and soak of a running OrvexSimulator: ten controllers poll their robots' sensors as
// fast as the simulator serves them, then a client floods requests without ever reading.
// Prints the figures; run it through bench/soak/soak.sh, which starts the simulator.
//
//   soak_driver PID [SOAK_SECONDS] [WARMUP_SECONDS] [FLOOD_SECONDS]
//
// PID is the simulator's process id (for its memory and descriptors in /proc). Defaults:
// 60 s soak after 5 s of warm-up; then five floods, each given at most 30 s to be dropped
// and compared with the second before it (the machine's load varies, so one comparison
// alone says little).
//
// Each controller keeps two requests outstanding, so a request of its is waiting in every
// frame: the simulator serves one request per controller per frame, so a controller's answer
// rate is the frame rate, and the gap between two of its answers is the length of a frame
// (plus the driver's own scheduling delay, so it is an upper bound). Frames per second are
// therefore read from outside as the best controller's answer rate, and the longest frame as
// the longest such gap.

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/soak/SoakWire.h"
#include "wire/MessageType.h"
#include "wire/Messages.h"
#include "wire/NetMessage.h"
#include "wire/Port.h"

namespace {

using ORVEX::wire::MessageType;
using ORVEX::wire::NetMessage;

using ORVEX::soak::Bytes;
using ORVEX::soak::Clock;
using ORVEX::soak::pollSensors;
using ORVEX::soak::secondsSince;
using ORVEX::soak::sendAll;
using ORVEX::soak::typeByte;
using ORVEX::soak::wire;

constexpr int kControllers = 10;
constexpr int kPort = ORVEX::wire::kDefaultPort;
constexpr int kPipelineDepth = 2;
constexpr int kFloodRounds = 5;

int connectToSimulator(int receiveBuffer = 0) {
    return ORVEX::soak::connectLoopback(kPort, receiveBuffer);
}

struct Controller {
    int fd = -1;
    int32_t robotId = -1;
    Bytes inbox;
    int32_t nextNumber = 1;
    int outstanding = 0;
    long answers = 0;  // counted while measuring
    long served = 0;   // all reports, for the motion changes
    Clock::time_point lastAnswer;
    double longestGap = 0;  // seconds
    long gapsOver100ms = 0;
    bool measuring = false;

    // Reads what has arrived and returns the application messages complete in it.
    std::vector<Bytes> take() {
        uint8_t buffer[16384];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0) {
                break;
            }
            inbox.insert(inbox.end(), buffer, buffer + n);
        }
        std::vector<Bytes> messages;
        size_t at = 0;
        while (inbox.size() - at >= 5) {
            const uint32_t length = uint32_t{inbox[at + 1]} << 24 | uint32_t{inbox[at + 2]} << 16 |
                                    uint32_t{inbox[at + 3]} << 8 | uint32_t{inbox[at + 4]};
            if (length < 5 || inbox.size() - at < length) {
                break;
            }
            if (inbox[at] != 0) {
                messages.emplace_back(inbox.begin() + static_cast<long>(at),
                                      inbox.begin() + static_cast<long>(at + length));
            }
            at += length;
        }
        inbox.erase(inbox.begin(), inbox.begin() + static_cast<long>(at));
        return messages;
    }

    // Sends `request` and waits up to 10 s for the answer of `type`.
    bool ask(const Bytes& request, MessageType type, Bytes& answer) {
        if (!sendAll(fd, request)) {
            return false;
        }
        const Clock::time_point start = Clock::now();
        while (secondsSince(start) < 10) {
            pollfd entry{fd, POLLIN, 0};
            ::poll(&entry, 1, 100);
            for (Bytes& m : take()) {
                if (m[0] == typeByte(type)) {
                    answer = std::move(m);
                    return true;
                }
            }
        }
        return false;
    }

    bool sendPoll() {
        ++outstanding;
        return sendAll(fd, pollSensors(robotId, nextNumber++));
    }

    // Counts the reports that came and keeps kPipelineDepth polls outstanding; every 64th
    // answer also changes the robot's motion, so the robots keep moving over the track.
    bool serve() {
        for (const Bytes& m : take()) {
            if (m[0] != typeByte(MessageType::PollSensors)) {
                continue;
            }
            --outstanding;
            const Clock::time_point now = Clock::now();
            if (measuring) {
                ++answers;
                const double gap = std::chrono::duration<double>(now - lastAnswer).count();
                longestGap = std::max(longestGap, gap);
                gapsOver100ms += gap > 0.1 ? 1 : 0;
            }
            lastAnswer = now;
            if (++served % 64 == 0) {
                const int8_t code = served % 128 == 0 ? 1 : 3;  // forward, or turn left
                if (!sendAll(fd, wire(ORVEX::wire::MoveRequest{robotId, code, 0}))) {
                    return false;
                }
            }
        }
        while (outstanding < kPipelineDepth) {
            if (!sendPoll()) {
                return false;
            }
        }
        return true;
    }

    void startMeasuring() {
        measuring = true;
        answers = 0;
        longestGap = 0;
        gapsOver100ms = 0;
        lastAnswer = Clock::now();
    }
};

// Connects a controller and gives it a robot with four sensors (IR, sweeping IR360,
// proximity, line).
bool setUp(Controller& c, int type) {
    c.fd = connectToSimulator();
    if (c.fd < 0) {
        return false;
    }
    using ORVEX::wire::AddSensorRequest;
    using ORVEX::wire::SensorKind;
    Bytes answer;
    NetMessage received;
    ORVEX::wire::CreateRobotAnswer robot;
    if (!c.ask(wire(ORVEX::wire::CreateRobotRequest{static_cast<int8_t>(type)}),
               MessageType::CreateRobot, answer) ||
        !ORVEX::wire::fromWireBytes(answer, received)) {
        return false;
    }
    ORVEX::wire::decode(received, robot);
    c.robotId = robot.robotId;
    AddSensorRequest ir;
    ir.kind = SensorKind::IR;
    ir.angle = 20;
    ir.range = 0.5f;
    AddSensorRequest sweep;
    sweep.kind = SensorKind::IR360;
    sweep.sweeping = true;
    sweep.angle = 0;
    sweep.range = 0.75f;
    AddSensorRequest proximity;
    proximity.kind = SensorKind::Proximity;
    proximity.range = 1;
    proximity.sector = 4;
    AddSensorRequest line;
    line.kind = SensorKind::Line;
    line.distance = 0.1f;
    line.angle = 0;
    for (AddSensorRequest sensor : {ir, sweep, proximity, line}) {
        sensor.robotId = c.robotId;
        if (!c.ask(wire(sensor), MessageType::AddSensor, answer)) {
            return false;
        }
    }
    return true;
}

// Serves the controllers for `seconds`; false when one of them lost its connection.
bool run(std::vector<Controller*>& controllers, double seconds) {
    const Clock::time_point start = Clock::now();
    std::vector<pollfd> entries(controllers.size());
    while (secondsSince(start) < seconds) {
        for (size_t i = 0; i < controllers.size(); ++i) {
            entries[i] = {controllers[i]->fd, POLLIN, 0};
        }
        ::poll(entries.data(), entries.size(), 10);
        for (Controller* c : controllers) {
            if (!c->serve()) {
                return false;
            }
        }
    }
    return true;
}

struct ProcessFigures {
    long residentKb = -1;
    int descriptors = -1;
};

ProcessFigures readProcess(int pid) {
    ProcessFigures figures;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            figures.residentKb = std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    if (DIR* dir = opendir(folder.c_str())) {
        figures.descriptors = 0;
        while (const dirent* entry = readdir(dir)) {
            figures.descriptors += entry->d_name[0] != '.' ? 1 : 0;
        }
        closedir(dir);
    }
    return figures;
}

struct Rates {
    double min = 0, mean = 0, max = 0, longestGapMs = 0;
    long gapsOver100ms = 0;
};

Rates ratesOf(const std::vector<Controller*>& controllers, double seconds) {
    Rates r;
    r.min = 1e18;
    for (const Controller* c : controllers) {
        const double rate = static_cast<double>(c->answers) / seconds;
        r.min = std::min(r.min, rate);
        r.max = std::max(r.max, rate);
        r.mean += rate / static_cast<double>(controllers.size());
        r.longestGapMs = std::max(r.longestGapMs, c->longestGap * 1000);
        r.gapsOver100ms += c->gapsOver100ms;
    }
    return r;
}

void printRates(const char* phase, const Rates& r) {
    std::printf("%s: answers/s per controller min %.1f mean %.1f max %.1f\n", phase, r.min, r.mean,
                r.max);
    std::printf("%s: frames/s %.1f, longest frame %.1f ms, frames over 100 ms %ld\n", phase, r.max,
                r.longestGapMs, r.gapsOver100ms);
}

// Connects a client in the slot that `others` leave free; -1 when the server keeps turning
// it away (the slot's previous client not noticed as gone yet) for 15 s.
int connectInFreeSlot(std::vector<Controller*>& others) {
    const Clock::time_point start = Clock::now();
    while (secondsSince(start) < 15) {
        const int fd = connectToSimulator();
        if (fd < 0) {
            return -1;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        if (!run(others, 0.3)) {
            ::close(fd);
            return -1;
        }
        pollfd entry{fd, POLLRDHUP, 0};
        if (::poll(&entry, 1, 0) == 0) {
            return fd;
        }
        ::close(fd);  // turned away: all slots still taken
        if (!run(others, 0.5)) {
            return -1;
        }
    }
    return -1;
}

// One flood: `flooder` asks for sensor reports of robot `robotId` as fast as it can send and
// never reads, while the others go on; they are measured for one second from its start (or
// until it is dropped, if later), so the frame in which it is dropped is included.
struct FloodResult {
    double droppedAt = -1;  // seconds from the start; -1 when it was not dropped
    double beforeRate = 0;  // the others' mean answer rate in the second before
    Rates during;
};

bool floodOnce(std::vector<Controller*>& others, int flooder, int32_t robotId, double maxSeconds,
               FloodResult& result) {
    for (Controller* c : others) {
        c->startMeasuring();
    }
    if (!run(others, 1)) {
        return false;
    }
    result.beforeRate = ratesOf(others, 1).mean;
    Bytes burst;
    for (int i = 0; i < 64; ++i) {
        const Bytes one = pollSensors(robotId, i);
        burst.insert(burst.end(), one.begin(), one.end());
    }
    for (Controller* c : others) {
        c->startMeasuring();
    }
    const Clock::time_point start = Clock::now();
    std::vector<pollfd> entries(others.size());
    while (secondsSince(start) < maxSeconds &&
           (result.droppedAt < 0 || secondsSince(start) < 1.0)) {
        if (result.droppedAt < 0) {
            const ssize_t n =
                ::send(flooder, burst.data(), burst.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            pollfd peer{flooder, POLLRDHUP, 0};
            if ((n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) ||
                (::poll(&peer, 1, 0) == 1 && (peer.revents & (POLLRDHUP | POLLHUP | POLLERR)))) {
                result.droppedAt = secondsSince(start);
            }
        }
        for (size_t i = 0; i < others.size(); ++i) {
            entries[i] = {others[i]->fd, POLLIN, 0};
        }
        ::poll(entries.data(), entries.size(), 1);
        for (Controller* c : others) {
            if (!c->serve()) {
                return false;
            }
        }
    }
    result.during = ratesOf(others, secondsSince(start));
    return true;
}

// The flood phase: controller `gone` leaves; `rounds` times a client takes its slot that
// floods requests and never reads, each compared with the second before it.
int flood(std::vector<Controller*>& others, Controller& gone, int rounds, double maxSeconds) {
    const int32_t robotId = gone.robotId;
    ::close(gone.fd);
    std::vector<double> ratios;
    double slowestDrop = 0;
    double longestFrame = 0;
    long framesOver100ms = 0;
    int notDropped = 0;
    for (int round = 0; round < rounds; ++round) {
        const int flooder = connectInFreeSlot(others);
        if (flooder < 0) {
            std::printf("flood: no slot came free for the flooder\n");
            return 1;
        }
        FloodResult r;
        const bool ok = floodOnce(others, flooder, robotId, maxSeconds, r);
        ::close(flooder);
        if (!ok) {
            std::printf("flood: a controller lost its connection\n");
            return 1;
        }
        const double ratio = 100.0 * r.during.mean / r.beforeRate;
        ratios.push_back(ratio);
        std::printf(
            "flood %d: dropped after %.3f s; the others %.1f answers/s before, %.1f in the first "
            "%.1f s (%.1f%%), longest frame %.1f ms\n",
            round + 1, r.droppedAt, r.beforeRate, r.during.mean, std::max(1.0, r.droppedAt), ratio,
            r.during.longestGapMs);
        if (r.droppedAt < 0) {
            ++notDropped;
        }
        slowestDrop = std::max(slowestDrop, r.droppedAt);
        longestFrame = std::max(longestFrame, r.during.longestGapMs);
        framesOver100ms += r.during.gapsOver100ms;
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf(
        "flood: %d rounds, %d flooders not dropped, slowest drop %.3f s, others kept %.1f%% "
        "(worst) / %.1f%% (median) of their answer rate, longest frame %.1f ms, frames over "
        "100 ms %ld\n",
        rounds, notDropped, slowestDrop, ratios.front(), ratios[ratios.size() / 2], longestFrame,
        framesOver100ms);
    return notDropped == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: soak_driver PID [SOAK_SECONDS] [WARMUP_SECONDS] [FLOOD_SECONDS]\n");
        return 2;
    }
    const int pid = std::atoi(argv[1]);
    const double soakSeconds = argc > 2 ? std::atof(argv[2]) : 60;
    const double warmupSeconds = argc > 3 ? std::atof(argv[3]) : 5;
    const double floodSeconds = argc > 4 ? std::atof(argv[4]) : 30;

    std::array<Controller, kControllers> controllers;
    std::vector<Controller*> all;
    for (int i = 0; i < kControllers; ++i) {
        if (!setUp(controllers[i], i % 4)) {
            std::printf("controller %d could not connect or set up its robot\n", i);
            return 1;
        }
        all.push_back(&controllers[i]);
    }
    if (!run(all, warmupSeconds)) {
        std::printf("a controller lost its connection during warm-up\n");
        return 1;
    }
    const ProcessFigures start = readProcess(pid);
    for (Controller* c : all) {
        c->startMeasuring();
    }
    if (!run(all, soakSeconds)) {
        std::printf("a controller lost its connection during the soak\n");
        return 1;
    }
    const ProcessFigures end = readProcess(pid);

    std::printf(
        "soak: %d controllers, %.0f s after %.0f s of warm-up, %d requests outstanding each\n",
        kControllers, soakSeconds, warmupSeconds, kPipelineDepth);
    std::printf("soak: answers/s per controller:");
    for (const Controller* c : all) {
        std::printf(" %.1f", static_cast<double>(c->answers) / soakSeconds);
    }
    std::printf("\n");
    printRates("soak", ratesOf(all, soakSeconds));
    std::printf("soak: resident memory %ld KiB after warm-up, %ld KiB at the end (%+ld KiB)\n",
                start.residentKb, end.residentKb, end.residentKb - start.residentKb);
    std::printf("soak: open descriptors %d after warm-up, %d at the end\n", start.descriptors,
                end.descriptors);
    std::fflush(stdout);

    std::vector<Controller*> others(all.begin(), all.end() - 1);
    return flood(others, *all.back(), kFloodRounds, floodSeconds);
}
