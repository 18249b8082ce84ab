// Hostile and faulty clients against the real OrvexSimulator, without a window on a free port.
// After each of them a well-behaved probe controller must still be served, the simulator must still
// run, and no slot or file descriptor may stay taken: once dead connections are noticed (by
// the keep-alive, every 2 s) the descriptor count is back to what it was, nine more clients
// can connect and are served, and an eleventh is turned away without a line.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "RawClient.h"
#include "tests/support/Controller.h"
#include "tests/support/SimulatorRun.h"
#include "tests/support/TempDirectory.h"
#include "wire/Messages.h"

namespace ORVEX::hostile {
namespace {

using support::SimulatorRun;
// A well-behaved controller: the witness that the simulator still serves its other clients.
using Probe = support::Controller;

constexpr int kStartMs = 30000;   // generous: sanitizer builds start slowly
constexpr int kAnswerMs = 5000;   // longest wait for any one answer
constexpr int kNoticeMs = 15000;  // longest wait for dead connections to be noticed
constexpr int kSlots = 10;

using Bytes = std::vector<uint8_t>;

// Walls around the view, one start point; robots of type 0 are circles of radius 0.125.
const char* kTrack =
    "shape = line, -2.4, -1.9, 2.4, -1.9\n"
    "shape = line, 2.4, -1.9, 2.4, 1.9\n"
    "shape = line, 2.4, 1.9, -2.4, 1.9\n"
    "shape = line, -2.4, 1.9, -2.4, -1.9\n"
    "Light = 1, 1, 0.5\n"
    "create = 0, 0\n"
    "EOF\n";

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

Bytes pollSensorsRequest(int32_t robotId, int32_t requestNumber) {
    wire::NetMessage message;
    wire::encode(wire::MessageType::PollSensors, wire::PollRequest{robotId, requestNumber},
                 message);
    return wire::wireBytes(message);
}

Bytes scanStatusRequest(int32_t robotId) {
    wire::NetMessage message;
    wire::encode(wire::MessageType::GetScanStatus, wire::RobotRequest{robotId}, message);
    return wire::wireBytes(message);
}

// The request number a sensor report echoes; -1 for bytes that are no whole message.
int32_t trailingRequestNumber(const Bytes& answer) {
    wire::NetMessage message;
    return wire::fromWireBytes(answer, message) ? wire::answerRequestNumber(message) : -1;
}

class HostileClients : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(directory.path().empty());
        support::writeTrackFiles(directory, kTrack, {support::kRoundRobot});
        std::string why;
        ASSERT_TRUE(simulator.startHeadless(why)) << why;
        RawClient::setSimulatorPort(simulator.port());
        ASSERT_TRUE(probe.connect(kStartMs, simulator.port())) << "the simulator never listened";
        ASSERT_TRUE(simulator.running()) << "the simulator ended at start-up";
        probe.connection.replyWaitMs = kStartMs;
        robot = probe.createRobot(0);
        ASSERT_GE(robot, 0) << "the simulator never served a first request";
        probe.connection.replyWaitMs = kAnswerMs;
        baselineDescriptors = simulator.openDescriptors();
        ASSERT_GT(baselineDescriptors, 0);
    }

    // Waits until the simulator holds no more descriptors than at the start.
    bool descriptorsBackToBaseline() {
        for (int waited = 0; waited < kNoticeMs; waited += 100) {
            if (simulator.openDescriptors() <= baselineDescriptors) {
                return true;
            }
            sleepMs(100);
        }
        return false;
    }

    // The checks after every hostile client (see the top of the file).
    void expectUnharmed() {
        ASSERT_TRUE(simulator.running()) << "the simulator ended";
        EXPECT_TRUE(probe.pollPose(robot)) << "the probe is no longer served";
        ASSERT_TRUE(descriptorsBackToBaseline())
            << simulator.openDescriptors() << " descriptors open, " << baselineDescriptors
            << " at the start";
        // Connections a churning client closed while still in the listening backlog are
        // accepted (and, being closed, freed at once) over the next frames: let them pass.
        size_t connections = simulator.status().connections();
        for (int quiet = 0; quiet < 5; sleepMs(100)) {
            const size_t now = simulator.status().connections();
            quiet = now == connections ? quiet + 1 : 0;
            connections = now;
        }
        std::array<Probe, kSlots - 1> others;
        for (Probe& other : others) {
            ASSERT_TRUE(other.connect(kAnswerMs, simulator.port()));
            other.connection.replyWaitMs = kAnswerMs;
            EXPECT_TRUE(other.scanStatus(robot)) << "a free slot did not serve its client";
        }
        RawClient eleventh;
        ASSERT_TRUE(eleventh.connect(kAnswerMs));
        EXPECT_TRUE(eleventh.waitClosed(kAnswerMs)) << "an eleventh client was kept";
        EXPECT_TRUE(probe.pollPose(robot));
        EXPECT_EQ(simulator.status().connections(), connections + others.size());
        for (Probe& other : others) {
            other.connection.close();
        }
        eleventh.close();
        EXPECT_TRUE(descriptorsBackToBaseline());
        EXPECT_TRUE(simulator.running());
    }

    support::TempDirectory directory;
    SimulatorRun simulator{directory.path()};
    Probe probe;
    int robot = -1;
    int baselineDescriptors = -1;
};

TEST_F(HostileClients, DeclaredLengthsOutsideTheFramingCloseOnlyThatClient) {
    struct Case {
        uint32_t length;
        bool closed;  // dropped by the server, else still served
    };
    const Case cases[] = {{0, true}, {4, true}, {501, false}, {1025, true}, {0xFFFFFFFF, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("declared length " + std::to_string(c.length));
        RawClient client;
        ASSERT_TRUE(client.connect(kAnswerMs));
        // A PollSensors header with that length; a 501-byte message is sent whole (the server
        // keeps its first 500 bytes, whose last is no tail byte 2, and drops it).
        Bytes bytes = {11, static_cast<uint8_t>(c.length >> 24),
                       static_cast<uint8_t>(c.length >> 16), static_cast<uint8_t>(c.length >> 8),
                       static_cast<uint8_t>(c.length)};
        bytes.resize(c.length == 501 ? 501 : 16, 0);
        ASSERT_TRUE(client.sendAll(bytes));
        if (c.closed) {
            EXPECT_TRUE(client.waitClosed(kAnswerMs));
        } else {
            ASSERT_TRUE(client.sendAll(pollSensorsRequest(robot, 501)));
            Bytes answer;
            ASSERT_TRUE(client.receiveMessage(answer, kAnswerMs));
            EXPECT_EQ(answer[0], 11);
            EXPECT_EQ(trailingRequestNumber(answer), 501);
        }
        EXPECT_TRUE(probe.pollPose(robot));
    }
    expectUnharmed();
}

TEST_F(HostileClients, BadMessagesAreDroppedWithoutAnswerAndTheClientStaysServed) {
    RawClient client;
    ASSERT_TRUE(client.connect(kAnswerMs));
    Bytes wrongTail = scanStatusRequest(robot);
    wrongTail.back() = 3;
    const Bytes bad[] = {wrongTail,
                         wireMessage(99, intField(robot)),
                         wireMessage(3, {1}),
                         wireMessage(-1, intField(robot)),
                         wireMessage(0x7F, {}),
                         wireMessage(11, {})};
    for (const Bytes& message : bad) {
        ASSERT_TRUE(client.sendAll(message));
    }
    ASSERT_TRUE(client.sendAll(pollSensorsRequest(robot, 77)));
    // Only the PollSensors without fields is served: taking fields off goes on into the
    // header, so it reads request number 6 (the length field) and robot 0 (nothing left).
    Bytes answer;
    ASSERT_TRUE(client.receiveMessage(answer, kAnswerMs));
    EXPECT_EQ(answer[0], 11);
    EXPECT_EQ(trailingRequestNumber(answer), 6);
    ASSERT_TRUE(client.receiveMessage(answer, kAnswerMs));
    EXPECT_EQ(answer[0], 11);
    EXPECT_EQ(trailingRequestNumber(answer), 77);
    client.close();
    expectUnharmed();
}

TEST_F(HostileClients, AKilobyteOfGarbage) {
    RawClient client;
    ASSERT_TRUE(client.connect(kAnswerMs));
    Bytes garbage(1024);
    uint32_t state = 12345;
    for (uint8_t& b : garbage) {
        state = state * 1103515245u + 12345u;
        b = static_cast<uint8_t>(state >> 16);
    }
    client.sendAll(garbage);  // the server may close the connection at any point
    EXPECT_TRUE(probe.pollPose(robot));
    client.close();
    expectUnharmed();
}

TEST_F(HostileClients, OneFrameSentAByteAtATime) {
    RawClient client;
    ASSERT_TRUE(client.connect(kAnswerMs));
    const Bytes request = pollSensorsRequest(robot, 4242);
    for (uint8_t b : request) {
        ASSERT_TRUE(client.sendAll({b}));
        EXPECT_TRUE(probe.pollPose(robot));
        sleepMs(20);
    }
    Bytes answer;
    ASSERT_TRUE(client.receiveMessage(answer, kAnswerMs));
    EXPECT_EQ(answer[0], 11);
    EXPECT_EQ(trailingRequestNumber(answer), 4242);
    client.close();
    expectUnharmed();
}

TEST_F(HostileClients, FloodingClientThatNeverReadsIsDroppedWhileOthersAreServed) {
    RawClient flooder;
    ASSERT_TRUE(flooder.connect(kAnswerMs, 4096));
    Bytes burst;
    for (int i = 0; i < 64; ++i) {
        const Bytes one = pollSensorsRequest(robot, i);
        burst.insert(burst.end(), one.begin(), one.end());
    }
    int probeAnswers = 0;
    bool dropped = false;
    for (int waited = 0; waited < 60000 && !dropped; waited += 10) {
        if (flooder.sendSome(burst) < 0 || flooder.peerGone()) {
            dropped = true;
            break;
        }
        if (waited % 100 == 0) {
            probeAnswers += probe.pollPose(robot) ? 1 : 0;
        } else {
            sleepMs(10);
        }
    }
    EXPECT_TRUE(dropped) << "the flooding client was never dropped";
    EXPECT_GT(probeAnswers, 0);
    flooder.close();
    expectUnharmed();
}

TEST_F(HostileClients, ClientKilledMidAnswer) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Asks for many reports, takes three bytes of the first and waits to be killed.
        RawClient client;
        if (client.connect(kAnswerMs)) {
            for (int i = 0; i < 50; ++i) {
                client.sendAll(pollSensorsRequest(robot, i));
            }
            uint8_t part[3];
            if (::recv(client.socket(), part, sizeof part, MSG_WAITALL) == 3) {
                (void)::write(ready[1], "r", 1);
            }
        }
        for (;;) {
            pause();
        }
    }
    ::close(ready[1]);
    char signal = 0;
    pollfd entry{ready[0], POLLIN, 0};
    ASSERT_EQ(::poll(&entry, 1, kAnswerMs), 1);
    EXPECT_EQ(::read(ready[0], &signal, 1), 1) << "the child got no answer";
    ::close(ready[0]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(probe.pollPose(robot));
    expectUnharmed();
}

TEST_F(HostileClients, EleventhClientIsTurnedAwayWithoutALine) {
    expectUnharmed();
}

TEST_F(HostileClients, TenClientsConnectingAndDisconnectingAThousandTimes) {
    constexpr int kRounds = 1000;
    int probeAnswers = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Connections are started all at once and closed whether or not they got through:
        // the listening backlog is small, and a blocking connect beyond it waits a second.
        std::array<RawClient, kSlots> clients;
        for (RawClient& client : clients) {
            ASSERT_TRUE(client.startConnect());
        }
        // A few frames for the server to accept some of them before they go.
        sleepMs(2);
        if (round % 100 == 0) {
            probeAnswers += probe.pollPose(robot) ? 1 : 0;
        }
    }
    EXPECT_EQ(probeAnswers, kRounds / 100);
    expectUnharmed();
}

}  // namespace
}  // namespace ORVEX::hostile
