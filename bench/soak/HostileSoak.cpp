// Floods of hostile controllers against a running OrvexSimulator, one kind per run, while a
// tenth controller polls its robot's sensors. Prints what the simulator's resident memory did
// (at the start, at its highest during the flood, after the flooders left), the poller's
// answer rate before and during the flood, and the longest gap between two of its answers
// (an upper bound of the longest frame, since the poller keeps two requests waiting).
// Run it through bench/soak/hostile.sh, which starts the simulator.
//
//   hostile_soak PID PORT MODE [FLOOD_SECONDS] [FLOODERS]
//
// MODE is one of
//   signal     each flooder makes 22 robots, then sends Signal with reach -1 without end,
//              so every robot's event queue fills (nobody polls them)
//   say        each flooder sends Say for its robot as fast as it is served
//   transfer   each flooder announces a transfer of 2^30 chunks and streams chunks into it
//   slowloris  each flooder sends the first bytes of a message, then one byte a second
//   nan        each flooder sends SetDrive, SetSensorTarget, Signal and AddSensor with NaN and
//              infinite numbers for the poller's robot, whose pose must stay finite
//   robotfile  each flooder sends CreateRobot for type 5 (hostile.sh gives that type a
//              robot file of 50 MB)
// Defaults: 60 s of flood from 9 flooders, after 5 s of baseline; 10 s after the flood the
// memory is read again.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "bench/soak/SoakWire.h"
#include "wire/ControlMessage.h"
#include "wire/MessageType.h"
#include "wire/Messages.h"
#include "wire/NetMessage.h"
#include "wire/Port.h"

namespace {

namespace msg = ORVEX::wire;
using msg::MessageType;
using msg::NetMessage;
using ORVEX::soak::Bytes;
using ORVEX::soak::Clock;
using ORVEX::soak::pollSensors;
using ORVEX::soak::secondsSince;
using ORVEX::soak::sendAll;
using ORVEX::soak::typeByte;
using ORVEX::soak::wire;

int gPort = ORVEX::wire::kDefaultPort;
int32_t gPollerRobot = -1;  // the nan flood aims at the poller's own robot

Bytes createRobotRequest(int type) {
    return wire(msg::CreateRobotRequest{static_cast<int8_t>(type)});
}

// An AddSensor request for an IR sensor.
Bytes irRequest(int32_t robotId, float angle, float range) {
    msg::AddSensorRequest request;
    request.robotId = robotId;
    request.kind = msg::SensorKind::IR;
    request.angle = angle;
    request.range = range;
    return wire(request);
}

int connectToSimulator() {
    return ORVEX::soak::connectLoopback(gPort);
}

bool readSome(int fd, Bytes& inbox, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) {
        return true;
    }
    uint8_t buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
        return false;
    }
    inbox.insert(inbox.end(), buffer, buffer + n);
    return true;
}

// Cuts the next complete application message out of `inbox` (keep-alives are skipped).
bool nextMessage(Bytes& inbox, Bytes& out) {
    for (;;) {
        if (inbox.size() < 5) {
            return false;
        }
        const uint32_t length = static_cast<uint32_t>(inbox[1]) << 24 |
                                static_cast<uint32_t>(inbox[2]) << 16 |
                                static_cast<uint32_t>(inbox[3]) << 8 | inbox[4];
        if (length < 5 || inbox.size() < length) {
            return false;
        }
        out.assign(inbox.begin(), inbox.begin() + length);
        inbox.erase(inbox.begin(), inbox.begin() + length);
        if (out[0] != 0) {
            return true;
        }
    }
}

// Sends `request` and waits up to five seconds for the next application message.
bool ask(int fd, Bytes& inbox, const Bytes& request, Bytes& answer) {
    if (!sendAll(fd, request)) {
        return false;
    }
    const auto start = Clock::now();
    while (secondsSince(start) < 5) {
        if (nextMessage(inbox, answer)) {
            return true;
        }
        if (!readSome(fd, inbox, 50)) {
            return false;
        }
    }
    return false;
}

// CreateRobot of `type`: the new id, or -1.
int32_t createRobot(int fd, Bytes& inbox, int type) {
    Bytes answer;
    NetMessage received;
    if (!ask(fd, inbox, createRobotRequest(type), answer) ||
        answer[0] != typeByte(MessageType::CreateRobot) || answer.size() != 10 ||
        !msg::fromWireBytes(answer, received)) {
        return -1;
    }
    msg::CreateRobotAnswer robot;
    msg::decode(received, robot);
    return robot.robotId;
}

long residentKb(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// The polling controller: two PollSensors outstanding at all times; counts answers and the
// longest gap between two of them while `measuring` is set.
struct Poller {
    int fd = -1;
    int32_t robotId = -1;
    Bytes inbox;
    std::atomic<bool> stop{false};
    std::atomic<long> answers{0};
    std::atomic<double> longestGapMs{0};
    std::atomic<bool> measuring{false};
    float x = 0, y = 0, heading = 0;  // the latest pose reported
    bool lost = false;

    void run() {
        int32_t number = 1;
        for (int i = 0; i < 2; ++i) {
            sendAll(fd, pollSensors(robotId, number++));
        }
        Clock::time_point last = Clock::now();
        Bytes answer;
        NetMessage received;
        msg::SensorReport report;
        while (!stop) {
            if (!readSome(fd, inbox, 20)) {
                lost = true;
                return;
            }
            while (nextMessage(inbox, answer)) {
                const auto now = Clock::now();
                if (answer[0] == typeByte(MessageType::PollSensors) && answer.size() >= 26 &&
                    msg::fromWireBytes(answer, received) && msg::decode(received, report)) {
                    heading = report.heading;
                    y = report.y;
                    x = report.x;
                }
                if (measuring) {
                    ++answers;
                    const double gap =
                        std::chrono::duration<double, std::milli>(now - last).count();
                    if (gap > longestGapMs) {
                        longestGapMs = gap;
                    }
                }
                last = now;
                sendAll(fd, pollSensors(robotId, number++));
            }
        }
    }
};

// One hostile controller of `mode`; runs until `stop`, reading and dropping every answer so
// it is never dropped for not reading.
void flood(const std::string& mode, int index, const std::atomic<bool>& stop,
           std::atomic<long>& sent) {
    const int fd = connectToSimulator();
    if (fd < 0) {
        return;
    }
    Bytes inbox;
    std::vector<int32_t> robots;
    const int robotCount = mode == "signal" ? 22 : mode == "slowloris" ? 0 : 1;
    for (int i = 0; i < robotCount; ++i) {
        const int32_t id = createRobot(fd, inbox, index % 4);
        if (id >= 0) {
            robots.push_back(id);
        }
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    size_t turn = 0;
    auto drain = [&] {
        Bytes dropped;
        readSome(fd, inbox, 0);
        while (nextMessage(inbox, dropped)) {
        }
    };
    if (mode == "slowloris") {
        sendAll(fd, {11, 0, 0, 0, 0x80});  // the header of a 128-byte PollSensors
        while (!stop) {
            if (!sendAll(fd, {0})) {
                break;
            }
            ++sent;
            for (int i = 0; i < 10 && !stop; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                drain();
            }
        }
        ::close(fd);
        return;
    }
    if (mode == "transfer") {
        sendAll(fd, msg::wireBytes(msg::announceMessage(0, 1 << 30, 4242 + index)));
    }
    NetMessage chunkPayload;
    chunkPayload.length = 400;
    std::memset(chunkPayload.data, 0x55, 400);
    const Bytes chunk = msg::wireBytes(msg::chunkMessage(chunkPayload, 4242 + index));
    while (!stop) {
        Bytes request;
        const int32_t robot = mode == "nan"    ? gPollerRobot
                              : robots.empty() ? 0
                                               : robots[turn % robots.size()];
        if (mode == "signal") {
            // Red, reaching every robot (reach -1), code 7, from the keyboard.
            request = wire(msg::SignalRequest{robot, 1, 0, 0, 7, -1, 0});
        } else if (mode == "say") {
            request = wire(msg::SayRequest{robot, "flood " + std::to_string(turn)});
        } else if (mode == "transfer") {
            request = chunk;
        } else if (mode == "nan") {
            const float bad = turn % 2 == 0 ? nan : inf;
            switch (turn % 4) {
                case 0:
                    request = wire(msg::SetDriveRequest{robot, bad, bad});
                    break;
                case 1:
                    request = wire(msg::SetSensorTargetRequest{robot, 1, bad, 0});
                    break;
                case 2:
                    request = wire(msg::SignalRequest{robot, 1, 1, 1, 1, bad, 0});
                    break;
                default:
                    request = irRequest(robot, bad, bad);
                    break;
            }
        } else if (mode == "robotfile") {
            request = createRobotRequest(5);
        } else {
            break;
        }
        if (!sendAll(fd, request)) {
            break;
        }
        ++sent;
        ++turn;
        drain();
    }
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: hostile_soak PID PORT MODE [FLOOD_SECONDS] [FLOODERS]\n");
        return 2;
    }
    const int pid = std::atoi(argv[1]);
    gPort = std::atoi(argv[2]);
    const std::string mode = argv[3];
    const double floodSeconds = argc > 4 ? std::atof(argv[4]) : 60;
    const int flooders = argc > 5 ? std::atoi(argv[5]) : 9;
    constexpr double kBaselineSeconds = 5;
    constexpr double kRecoverySeconds = 10;

    Poller poller;
    poller.fd = connectToSimulator();
    if (poller.fd < 0) {
        std::fprintf(stderr, "hostile_soak: cannot connect to port %d\n", gPort);
        return 1;
    }
    poller.robotId = createRobot(poller.fd, poller.inbox, 0);
    for (int i = 0; i < 2 && poller.robotId >= 0; ++i) {
        Bytes answer;
        ask(poller.fd, poller.inbox, irRequest(poller.robotId, i == 0 ? 0.0f : 90.0f, 1.0f),
            answer);
    }
    if (poller.robotId < 0) {
        std::fprintf(stderr, "hostile_soak: the poller got no robot\n");
        return 1;
    }
    gPollerRobot = poller.robotId;
    std::thread pollThread([&] { poller.run(); });

    const long startKb = residentKb(pid);
    poller.measuring = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(kBaselineSeconds));
    poller.measuring = false;
    const double baseRate = static_cast<double>(poller.answers.exchange(0)) / kBaselineSeconds;
    const double baseGap = poller.longestGapMs.exchange(0);

    std::atomic<bool> stop{false};
    std::atomic<long> sent{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < flooders; ++i) {
        threads.emplace_back([&, i] { flood(mode, i, stop, sent); });
    }
    const auto floodStart = Clock::now();
    poller.measuring = true;
    long peakKb = startKb;
    double servedAfter = -1;  // seconds into the flood when a new controller was first served
    while (secondsSince(floodStart) < floodSeconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        peakKb = std::max(peakKb, residentKb(pid));
        if (mode == "slowloris" && servedAfter < 0 && secondsSince(floodStart) > 1) {
            const int probe = connectToSimulator();
            Bytes probeInbox;
            Bytes answer;
            if (probe >= 0 && ask(probe, probeInbox, createRobotRequest(0), answer) &&
                answer[0] == typeByte(MessageType::CreateRobot)) {
                servedAfter = secondsSince(floodStart);
            }
            if (probe >= 0) {
                ::close(probe);
            }
        }
    }
    poller.measuring = false;
    const double floodRate = static_cast<double>(poller.answers.exchange(0)) / floodSeconds;
    const double floodGap = poller.longestGapMs.exchange(0);
    stop = true;
    for (std::thread& t : threads) {
        t.join();
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(kRecoverySeconds));
    const long endKb = residentKb(pid);
    poller.stop = true;
    pollThread.join();

    // After a slowloris flood a new controller must get a slot and an answer.
    int fresh = connectToSimulator();
    Bytes freshInbox;
    const bool freshServed = fresh >= 0 && createRobot(fresh, freshInbox, 0) >= 0;
    if (fresh >= 0) {
        ::close(fresh);
    }

    std::printf("mode %s: %d flooders for %.0f s, %ld flood messages sent\n", mode.c_str(),
                flooders, floodSeconds, sent.load());
    std::printf(
        "  RSS: start %.1f MB, peak %.1f MB (+%.1f), %.0f s after the flood %.1f MB "
        "(%+.1f from start)\n",
        startKb / 1024.0, peakKb / 1024.0, (peakKb - startKb) / 1024.0, kRecoverySeconds,
        endKb / 1024.0, (endKb - startKb) / 1024.0);
    std::printf(
        "  poller: %.1f answers/s before, %.1f during (%.0f%%); longest gap %.1f ms "
        "before, %.1f ms during%s\n",
        baseRate, floodRate, baseRate > 0 ? 100.0 * floodRate / baseRate : 0.0, baseGap, floodGap,
        poller.lost ? "; the poller was disconnected" : "");
    std::printf("  poller pose at the end: %g, %g, heading %g (%s)\n", poller.x, poller.y,
                poller.heading,
                std::isfinite(poller.x) && std::isfinite(poller.y) && std::isfinite(poller.heading)
                    ? "finite"
                    : "NOT FINITE");
    if (mode == "slowloris") {
        std::printf("  a new controller during the flood: %s",
                    servedAfter < 0 ? "never served\n" : "");
        if (servedAfter >= 0) {
            std::printf("first served %.1f s into the flood\n", servedAfter);
        }
    }
    std::printf("  a new controller after the flood: %s\n",
                freshServed ? "connected and served" : "NOT SERVED");
    return 0;
}
