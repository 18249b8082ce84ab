/*
 * Runs a real TcpServer against loopback clients and checks its slots, keep-alives, dropped
 * clients and restarts. Each test drives the server itself by calling poll in the thread that also
 * plays the clients, so steps that depend on the network wait in pollUntil for a visible state
 * such as an open slot. Application messages are taken with nextMessage, and some drops happen
 * only there or in send. Captured output is shared state: takeOutput empties it, so tests call it
 * before the step whose lines they want to compare.
 */
#include "wire/TcpServer.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/wire/RawSocket.h"
#include "wire/Client.h"
#include "wire/ControlMessage.h"

namespace ORVEX::wire::testing {
namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// A control message: type 0, length 6 big-endian, then one body byte and no tail.
const std::vector<uint8_t> kKeepAlive = {0, 0, 0, 0, 6, 0};

std::string connectedLine(int slot) {
    return "Client connected, ID = " + std::to_string(slot) + "\n";
}
std::string disconnectedLines(int slot) {
    return "Client disconnected, ID = " + std::to_string(slot) + "\nclosing socket.\n";
}

// A server on a free loopback port with a short keep-alive interval; its lines are captured
// from construction to the end of each test.
class TcpServerTest : public ::testing::Test {
  protected:
    static constexpr int32_t kKeepAliveMs = 100;

    void SetUp() override {
        CaptureStdout();
        capturing = true;
        // Port 0 lets the system choose, so the real number has to be read back for the clients to
        // connect to.
        ASSERT_TRUE(server.start(0, kKeepAliveMs));
        port = server.localPort();
        ASSERT_GT(port, 0);
    }
    void TearDown() override { takeOutput(); }

    // The lines written since the last call.
    std::string takeOutput() {
        if (!capturing) {
            return "";
        }
        const std::string text = GetCapturedStdout();
        CaptureStdout();
        return text;
    }

    // Polls the server (as the frame loop does) until `done` holds; false after 3 s.
    bool pollUntil(const std::function<bool()>& done) {
        // Polling comes before the check, so the condition sees fresh state and the server is
        // polled at least once. The sleeps alone add up to 3 s; slow polls make the wait longer.
        for (int i = 0; i < 3000; ++i) {
            server.poll();
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Connects a raw client and waits until the server has given it a slot.
    RawSocket connectClient(int slot) {
        // The slot is what the test expects, not a request: the server chooses, and a wrong guess
        // fails after the wait. The check is an EXPECT because gtest's fatal asserts cannot be
        // used in a function that returns a value.
        RawSocket client = RawSocket::connectTo(port);
        EXPECT_TRUE(pollUntil([&] { return server.clients[slot].isOpen(); }));
        return client;
    }

    TcpServer server;
    int port = 0;
    bool capturing = false;
};

TEST_F(TcpServerTest, GivesTheLowestFreeSlotAndReusesIt) {
    RawSocket a = connectClient(0);
    RawSocket b = connectClient(1);
    EXPECT_EQ(takeOutput(), connectedLine(0) + connectedLine(1));

    a.close();
    ASSERT_TRUE(pollUntil([&] { return !server.clients[0].isOpen(); }));
    EXPECT_EQ(takeOutput(), disconnectedLines(0));
    EXPECT_TRUE(server.clients[1].isOpen());

    RawSocket c = connectClient(0);
    EXPECT_EQ(takeOutput(), connectedLine(0));
    // The new client really is slot 0: what it sends arrives there.
    ASSERT_TRUE(c.write(frame(1, {5, 2})));
    NetMessage out;
    ASSERT_TRUE(pollUntil([&] { return server.clients[0].nextMessage(out) == 1; }));
    EXPECT_EQ(server.clients[1].buffered % 6, 0);  // only keep-alive traffic elsewhere
}

TEST_F(TcpServerTest, ClosesTheEleventhClientWithoutAWord) {
    // The vector keeps the sockets open; a client destroyed inside the loop would free its slot
    // for the next one.
    std::vector<RawSocket> clients;
    std::string expected;
    for (int slot = 0; slot < TcpServer::kSlotCount; ++slot) {
        clients.push_back(connectClient(slot));
        expected += connectedLine(slot);
    }
    // Connecting succeeds even with all slots taken, because the system completes the handshake
    // before the server accepts.
    RawSocket eleventh = RawSocket::connectTo(port);
    ASSERT_TRUE(eleventh.valid());
    // A turned-away client changes no slot, so there is no state to wait for and a fixed number of
    // polls is used.
    for (int i = 0; i < 20; ++i) {
        server.poll();
    }
    EXPECT_TRUE(eleventh.peerClosed());
    EXPECT_EQ(takeOutput(), expected);
}

TEST_F(TcpServerTest, SendsOneKeepAliveAtEachExpiry) {
    server.closeAll();
    // Restarts on the same port with a 200 ms interval, long enough to count expiries one by one.
    ASSERT_TRUE(server.start(port, 200));
    RawSocket client = connectClient(0);
    EXPECT_TRUE(client.readFor(0).empty()) << "no keep-alive at once on connecting";

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1100);
    while (std::chrono::steady_clock::now() < end) {
        server.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::vector<uint8_t> bytes = client.readFor(50);
    ASSERT_EQ(bytes.size() % 6, 0u);
    const size_t count = bytes.size() / 6;
    // 1100 ms holds five expiries of 200 ms; one more or less is allowed for timing. Two messages
    // per expiry would give about ten and fail.
    EXPECT_GE(count, 4u);
    EXPECT_LE(count, 6u);
    for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 6 * i, bytes.begin() + 6 * i + 6),
                  kKeepAlive);
    }
}

TEST_F(TcpServerTest, NoticesAClientThatClosedWithoutSending) {
    RawSocket a = connectClient(0);
    RawSocket b = connectClient(1);
    takeOutput();
    // The client has sent nothing, so the server can learn of the close only from the socket
    // itself while polling.
    b.close();
    ASSERT_TRUE(pollUntil([&] { return !server.clients[1].isOpen(); }));
    EXPECT_EQ(takeOutput(), disconnectedLines(1));
    EXPECT_TRUE(server.clients[0].isOpen());
}

TEST_F(TcpServerTest, DropsAClientThatNeverReadsWithoutStallingTheFrame) {
    // The small receive buffer fills soon, so the server's sends back up early. connectClient
    // would leave the system's default size.
    RawSocket stuck = RawSocket::connectTo(port, 4096);
    ASSERT_TRUE(pollUntil([&] { return server.clients[0].isOpen(); }));
    RawSocket healthy = connectClient(1);
    takeOutput();

    NetMessage answer;
    double slowestMs = 0;
    bool failed = false;
    // The bound only ends the test if no send ever fails.
    for (int i = 0; i < 100000 && !failed; ++i) {
        answer.begin(MessageType::PollSensors);
        // Fills the message until an int is refused: 123 ints after the header make 497 bytes,
        // which still leaves room for the tail.
        while (answer.pushInt(i)) {
        }
        answer.pushByte(NetMessage::kTail);
        const auto start = std::chrono::steady_clock::now();
        // The loop never polls, so both the failure and the closing of the slot come from send
        // itself.
        failed = !server.clients[0].send(answer);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        // The slowest single send is what matters, since one blocked call would hold the whole
        // frame loop however quick the others are.
        slowestMs = ms > slowestMs ? ms : slowestMs;
    }
    ASSERT_TRUE(failed);
    EXPECT_LT(slowestMs, 1000) << "a send held the frame";
    EXPECT_FALSE(server.clients[0].isOpen());
    EXPECT_EQ(takeOutput(), disconnectedLines(0));

    // The other client is still served.
    ASSERT_TRUE(pollUntil([&] { return !healthy.readFor(1).empty(); }));
    EXPECT_TRUE(server.clients[1].isOpen());
}

TEST_F(TcpServerTest, KeepsLittleForAClientThatStoppedReading) {
    // A client with the system's own buffer sizes that never reads: the answers pending for
    // it stay within a few kilobytes before a send fails and it is dropped.
    RawSocket stuck = connectClient(0);
    takeOutput();
    NetMessage answer;
    int sent = 0;
    while (sent < 20000) {
        answer.begin(MessageType::PollSensors);
        // Twelve ints make an answer of 54 bytes: 5 of header, 48 of ints and the tail.
        for (int i = 0; i < 12; ++i) {
            answer.pushInt(i);
        }
        answer.pushByte(NetMessage::kTail);
        if (!server.clients[0].send(answer)) {
            break;
        }
        ++sent;
    }
    // At 54 bytes each, at most 4854 answers may be taken before a send fails. The system's socket
    // buffers count towards this as well, since the test sees only what send accepted. The loop's
    // cap of 20000 is far above that, so a server that keeps accepting fails here.
    EXPECT_LT(sent * answer.length, 256 * 1024) << sent << " answers were taken";
    EXPECT_FALSE(server.clients[0].isOpen());
    EXPECT_EQ(takeOutput(), disconnectedLines(0));
}

TEST_F(TcpServerTest, DropsAClientThatDeclaresAnImpossibleLength) {
    struct Case {
        const char* name;
        std::vector<uint8_t> header;
        bool readByApplication;  // an application message is cut by the command handler
    };
    // The declared lengths are 3, less than the five header bytes, and 0x1000, which is 4096.
    const Case cases[] = {
        {"application message shorter than its header", {1, 0, 0, 0, 3}, true},
        {"application message beyond the inbox", {1, 0, 0, 0x10, 0}, true},
        {"control message beyond the inbox", {0, 0, 0, 0x10, 0}, false},
    };
    for (const Case& c : cases) {
        // Each round needs the previous client gone, or the new one would not get slot 0.
        RawSocket client = connectClient(0);
        takeOutput();
        ASSERT_TRUE(client.write(c.header));
        ASSERT_TRUE(pollUntil([&] {
            NetMessage out;
            // An application header is judged when nextMessage looks at it; for the control
            // message poll alone must drop the client.
            if (c.readByApplication) {
                server.clients[0].nextMessage(out);
            }
            return !server.clients[0].isOpen();
        })) << c.name;
        EXPECT_EQ(takeOutput(), disconnectedLines(0)) << c.name;
        EXPECT_TRUE(client.peerClosed()) << c.name;
    }
}

// A client that holds the start of a message past the limit is dropped, whether it sent a
// few bytes and stopped or trickles a byte at a time; one that sends nothing keeps its slot,
// and so does one whose messages complete.
TEST_F(TcpServerTest, DropsClientsThatNeverFinishAMessage) {
    server.incompleteMessageLimitMs = 300;
    RawSocket stalled = connectClient(0);
    RawSocket idle = connectClient(1);
    RawSocket trickling = connectClient(2);
    RawSocket talking = connectClient(3);
    takeOutput();
    ASSERT_TRUE(stalled.write({11, 0, 0}));
    // Ten bytes in all, sent below in two pieces so that this client also holds an unfinished
    // message for a while.
    const std::vector<uint8_t> request = frame(54, {0, 0, 0, 1, 2});
    NetMessage out;
    int served = 0;
    // Sixty ticks of 20 sleeps last at least 1.2 s, four times the limit.
    for (int tick = 0; tick < 60; ++tick) {
        // The first five bytes are 11 0 0 0 0x80, a valid header declaring 128 bytes. Only 60 are
        // ever sent, so the message cannot complete, and steady progress must not restart the
        // limit. Writes after the drop may fail, which is why the result is ignored.
        trickling.write({static_cast<uint8_t>(tick == 0 ? 11 : tick == 4 ? 0x80 : 0)});
        // The first four bytes go out at ticks 0, 5, 10 and so on, the rest two ticks later. That
        // gap is nominally 40 ms, well inside the 300 ms limit.
        if (tick % 5 == 0) {
            talking.write(std::vector<uint8_t>(request.begin(), request.begin() + 4));
        } else if (tick % 5 == 2) {
            talking.write(std::vector<uint8_t>(request.begin() + 4, request.end()));
        }
        for (int i = 0; i < 20; ++i) {
            server.poll();
            served += server.clients[3].nextMessage(out) == 54 ? 1 : 0;
            sleepMs(1);
        }
    }
    EXPECT_FALSE(server.clients[0].isOpen());
    EXPECT_TRUE(server.clients[1].isOpen());
    EXPECT_FALSE(server.clients[2].isOpen());
    EXPECT_TRUE(server.clients[3].isOpen());
    // Sixty ticks hold twelve rounds of five; the last request is completed at tick 57, which
    // leaves time to receive it.
    EXPECT_EQ(served, 12);
    // The stalled client began its message first, so its lines come first.
    EXPECT_EQ(takeOutput(), disconnectedLines(0) + disconnectedLines(2));
}

// The transfers a client announced go with it.
TEST_F(TcpServerTest, FreesTheTransfersOfADroppedClient) {
    RawSocket client = connectClient(0);
    // Only the 13 bytes after the header are reused below, since frame writes a type and length of
    // its own.
    NetMessage announce = announceMessage(0, 1000, 5);
    ASSERT_TRUE(
        client.write(frame(0, std::vector<uint8_t>(announce.data + 5, announce.data + 18))));
    // The announcement must have been taken in before the client is dropped, or the empty list at
    // the end would prove nothing.
    ASSERT_TRUE(pollUntil([&] { return !server.clients[0].incoming.empty(); }));
    ASSERT_TRUE(client.write({1, 0, 0, 0, 3}));  // an impossible length drops the client
    NetMessage out;
    ASSERT_TRUE(pollUntil([&] {
        server.clients[0].nextMessage(out);
        return !server.clients[0].isOpen();
    }));
    EXPECT_TRUE(server.clients[0].incoming.empty());
    EXPECT_EQ(server.clients[0].transferBytes, 0);
}

TEST_F(TcpServerTest, AnswersReachAWaitingClientPastKeepAlives) {
    Connection controller;
    // Returns before the server has accepted, as the server is polled only afterwards in this same
    // thread.
    ASSERT_TRUE(connect(controller, "127.0.0.1", port));
    ASSERT_TRUE(pollUntil([&] { return server.clients[0].isOpen(); }));
    // Let a few keep-alives pile up on the controller's side first.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(350);
    // At a 100 ms interval about three keep-alives are sent, and the controller reads none of them
    // yet.
    while (std::chrono::steady_clock::now() < end) {
        server.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    NetMessage request;
    request.begin(MessageType::CreateRobot);
    request.pushByte(4);
    request.pushByte(NetMessage::kTail);
    ASSERT_TRUE(controller.send(request));

    NetMessage work;
    ASSERT_TRUE(pollUntil([&] { return server.clients[0].nextMessage(work) == 1; }));
    // nextMessage leaves the tail on, so it comes off before the body byte 4.
    EXPECT_EQ(work.popByte(), 2);
    EXPECT_EQ(work.popByte(), 4);
    // Reuses the message for the answer; begin starts it afresh with a new header.
    work.begin(MessageType::CreateRobot);
    work.pushInt(17);
    work.pushByte(NetMessage::kTail);
    ASSERT_TRUE(server.clients[0].send(work));

    controller.replyWaitMs = 2000;
    NetMessage reply;
    // The answer was sent before this wait begins, so nothing has to poll the server meanwhile.
    ASSERT_TRUE(awaitReply(controller, reply, MessageType::CreateRobot));
    // The int comes off first, so awaitReply has already removed the tail.
    EXPECT_EQ(reply.popInt(), 17);
    controller.close();
}

// The listener hears of every slot taken and freed, in order, whether or not the lines are
// written; neither the turned-away eleventh client nor closeAll is reported.
TEST_F(TcpServerTest, TellsItsSlotListenerOfClientsThatComeAndGo) {
    struct Heard final : SlotListener {
        std::vector<std::string> events;
        void slotOpened(int slot) override { events.push_back("+" + std::to_string(slot)); }
        void slotClosed(int slot) override { events.push_back("-" + std::to_string(slot)); }
    } heard;
    server.slotListener = &heard;
    // Set before any client connects, so that no line is written and the events can come only from
    // the listener.
    server.logConnections = false;
    RawSocket a = connectClient(0);
    RawSocket b = connectClient(1);
    b.close();
    ASSERT_TRUE(pollUntil([&] { return !server.clients[1].isOpen(); }));
    std::vector<RawSocket> others;
    // Starts at 1 because the closed client freed that slot, while slot 0 is still held.
    for (int slot = 1; slot < TcpServer::kSlotCount; ++slot) {
        others.push_back(connectClient(slot));
    }
    RawSocket eleventh = RawSocket::connectTo(port);
    // Each try waits at most 1 ms for the close, so the server is polled again in between.
    ASSERT_TRUE(pollUntil([&] { return eleventh.peerClosed(1); }));
    ASSERT_TRUE(a.write({1, 0, 0, 0, 3}));  // an impossible length: dropped at once
    ASSERT_TRUE(pollUntil([&] {
        NetMessage out;
        server.clients[0].nextMessage(out);
        return !server.clients[0].isOpen();
    }));
    // Closing comes before the listener is removed, otherwise the absence of further events would
    // prove nothing. The pointer must then be cleared because the listener is local to this test
    // and the server outlives it.
    server.closeAll();
    server.slotListener = nullptr;
    // With the loop below this gives +0 +1 -1, then an opening for each slot from 1 up, then -0.
    // The slots still open at closeAll add nothing.
    std::vector<std::string> expected = {"+0", "+1", "-1"};
    for (int slot = 1; slot < TcpServer::kSlotCount; ++slot) {
        expected.push_back("+" + std::to_string(slot));
    }
    expected.push_back("-0");
    EXPECT_EQ(heard.events, expected);
    EXPECT_EQ(takeOutput().find("Client"), std::string::npos);
}

TEST_F(TcpServerTest, StartFailsOnAPortWhereAnotherProgramListens) {
    RawSocket other = RawSocket::listenOnLoopback();
    TcpServer second;
    EXPECT_FALSE(second.start(other.port()));
    // A failed start leaves no port behind, and -1 tells that apart from a real one.
    EXPECT_EQ(second.localPort(), -1);
}

TEST_F(TcpServerTest, RestartsAtOnceOnItsOwnRecentPort) {
    RawSocket client = connectClient(0);
    // Waits for a keep-alive, so the connection has carried data before the server closes it.
    ASSERT_TRUE(pollUntil([&] { return !client.readFor(1).empty(); }));
    server.closeAll();  // the server closes first, so its side of the pair lingers
    EXPECT_TRUE(client.peerClosed());
    // Binding must succeed although the old connection may still be in TCP's TIME_WAIT state on
    // this port.
    EXPECT_TRUE(server.start(port, kKeepAliveMs));
    EXPECT_EQ(server.localPort(), port);
    RawSocket again = connectClient(0);
    EXPECT_TRUE(again.valid());
}

// The fixture uses servers of its own; this looks at the shared one without starting it, so the
// interval is the value it holds before any start here.
TEST(TcpServerInstance, IsOneServerForTheProcess) {
    EXPECT_EQ(&TcpServer::instance(), &TcpServer::instance());
    EXPECT_EQ(TcpServer::instance().keepAliveInterval, 2000);
    EXPECT_EQ(TcpServer::kSimulatorPort, 50010);
}

}  // namespace
}  // namespace ORVEX::wire::testing
