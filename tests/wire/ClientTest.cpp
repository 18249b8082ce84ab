/*
 * Tests connect and awaitReply over loopback, with a raw socket playing the peer. The connect
 * tests capture standard output, because closing a connection's socket prints a line there, and
 * they check which failure is reported. The awaitReply tests have the peer write whole frames,
 * then look at the result, at what is left of the reply and at the connection's buffer. Some also
 * measure wall and processor time, to tell a sleeping wait from a busy one and an early end from a
 * timeout.
 */
#include "wire/Client.h"

#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/wire/ConnectionFixture.h"

namespace ORVEX::wire::testing {
namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// Type 0, the total length 6 as four bytes with the highest first, and one payload byte.
const std::vector<uint8_t> kKeepAlive = {0, 0, 0, 0, 6, 0};

// Wall-clock and processor time of one call, in milliseconds.
struct Timing {
    double wallMs = 0;
    double cpuMs = 0;
};

// Processor time is that of the calling thread alone, so work done by a helper thread does not
// count. What the call returns is dropped; callers capture a variable to keep it.
template <typename F>
Timing timeCall(F&& call) {
    const auto wallStart = std::chrono::steady_clock::now();
    timespec cpuStart{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuStart);
    call();
    timespec cpuEnd{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuEnd);
    Timing t;
    t.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart)
            .count();
    // The nanosecond difference may be negative, and the sum still holds: 1 s and -900,000,000 ns
    // give 1000 - 900 = 100 ms.
    t.cpuMs = (cpuEnd.tv_sec - cpuStart.tv_sec) * 1e3 + (cpuEnd.tv_nsec - cpuStart.tv_nsec) / 1e6;
    return t;
}

TEST(ClientConnect, FailsWhenNothingListens) {
    const int port = RawSocket::unusedPort();
    Connection connection;
    sockets::ConnectFailure failure = sockets::ConnectFailure::None;
    CaptureStdout();
    EXPECT_FALSE(connect(connection, "127.0.0.1", port, &failure));
    // The failed attempt closes the socket it had opened, which prints this line once.
    EXPECT_EQ(GetCapturedStdout(), "closing socket.\n");
    EXPECT_FALSE(connection.isOpen());
    EXPECT_EQ(failure, sockets::ConnectFailure::Refused);
}

TEST(ClientConnect, RejectsAddressTextThatIsNoIPv4Address) {
    Connection connection;
    sockets::ConnectFailure failure = sockets::ConnectFailure::None;
    CaptureStdout();
    EXPECT_FALSE(connect(connection, "localhost", RawSocket::unusedPort(), &failure));
    EXPECT_EQ(GetCapturedStdout(), "closing socket.\n");
    EXPECT_FALSE(connection.isOpen());
    // A host name is not looked up. Had a connection been tried on this port, the failure would be
    // Refused instead.
    EXPECT_EQ(failure, sockets::ConnectFailure::NotAnAddress);
}

TEST(ClientConnect, SecondConnectClosesTheFirstSocket) {
    RawSocket listener = RawSocket::listenOnLoopback();
    Connection connection;
    ASSERT_TRUE(connect(connection, "127.0.0.1", listener.port()));
    RawSocket first = listener.accept();
    ASSERT_TRUE(first.write(kKeepAlive));
    ASSERT_TRUE(first.valid());

    // Capturing starts after the first connect, so the one line expected can only come from
    // closing the first socket.
    CaptureStdout();
    ASSERT_TRUE(connect(connection, "127.0.0.1", listener.port()));
    EXPECT_EQ(GetCapturedStdout(), "closing socket.\n");
    EXPECT_EQ(connection.buffered, 0);
    EXPECT_TRUE(first.peerClosed());
    // The second connect could succeed before this accept, because the kernel completes the
    // handshake for a listening socket by itself.
    RawSocket second = listener.accept();
    ASSERT_TRUE(second.valid());
    NetMessage m;
    m.begin(5);
    ASSERT_TRUE(connection.send(m));
    EXPECT_EQ(second.read(5), (std::vector<uint8_t>{5, 0, 0, 0, 5}));
}

using AwaitReplyTest = ConnectionFixture;

TEST_F(AwaitReplyTest, TakesTheNextApplicationMessage) {
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> arriving;
        int expectedType;
        bool result;
        int32_t lengthLeft;  // of the reply, after the tail byte was taken
    };
    // All lengths include the 5 header bytes. The first reply has 5 + 5 = 10 bytes, and 9 remain
    // once its tail is taken. A reply of another type keeps all 7, so the type is checked before
    // the tail is touched. With a header only, the byte taken as tail is the last header byte,
    // which leaves 4.
    const Case cases[] = {
        {"keep-alives before the reply",
         {kKeepAlive, kKeepAlive, frame(1, {0, 0, 0, 4, 2})},
         1,
         true,
         9},
        {"another type", {frame(3, {1, 2})}, 1, false, 7},
        {"wrong tail byte", {frame(1, {0, 0, 0, 4, 9})}, 1, false, 9},
        {"header only", {frame(1, {})}, 1, false, 4},
        {"named type", {frame(21, {2})}, toInt(MessageType::PollEvents), true, 5},
    };
    connection.replyWaitMs = 2000;
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        for (const auto& part : c.arriving) {
            bytes.insert(bytes.end(), part.begin(), part.end());
        }
        // The cases share one connection, so bytes left over from one would be read as the start
        // of the next.
        ASSERT_TRUE(peer.write(bytes));
        NetMessage out;
        EXPECT_EQ(awaitReply(connection, out, c.expectedType), c.result) << c.name;
        EXPECT_EQ(out.length, c.lengthLeft) << c.name;
        EXPECT_EQ(connection.buffered, 0) << c.name << ": the message is consumed";
    }
}

TEST_F(AwaitReplyTest, MismatchedReplyIsGoneAndTheNextOneIsTaken) {
    ASSERT_TRUE(peer.write(frame(3, {1, 2})));
    ASSERT_TRUE(peer.write(frame(2, {0, 0, 0, 9, 2})));
    NetMessage out;
    // Unlike a keep-alive, a message of another type ends the wait: this call fails although the
    // wanted reply is right behind it.
    EXPECT_FALSE(awaitReply(connection, out, MessageType::AddSensor));
    ASSERT_TRUE(awaitReply(connection, out, MessageType::AddSensor));
    EXPECT_EQ(out.popInt(), 9);
}

TEST_F(AwaitReplyTest, TimesOutWithoutSpinning) {
    connection.replyWaitMs = 300;
    ASSERT_TRUE(peer.write(kKeepAlive));
    NetMessage out;
    bool result = true;
    const Timing t = timeCall([&] { result = awaitReply(connection, out, 1); });
    EXPECT_FALSE(result);
    // The 5 ms below the limit allow for timer rounding.
    EXPECT_GE(t.wallMs, 295);
    // A busy wait would burn about the whole 300 ms.
    EXPECT_LT(t.cpuMs, 100) << "awaitReply spins instead of waiting";
    EXPECT_EQ(connection.buffered, 0);  // the keep-alive was consumed
}

TEST_F(AwaitReplyTest, WakesWhenALateReplyArrives) {
    std::thread answer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        peer.write(kKeepAlive);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        peer.write(frame(11, {0, 0, 0, 3, 2}));
    });
    NetMessage out;
    bool result = false;
    // The keep-alive comes at about 150 ms and the reply at about 200 ms. A wait of at least 190
    // ms therefore shows that the keep-alive did not end it.
    const Timing t = timeCall([&] { result = awaitReply(connection, out, 11); });
    answer.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(out.popInt(), 3);
    EXPECT_GE(t.wallMs, 190);
}

TEST_F(AwaitReplyTest, GivesUpWhenThePeerHasClosed) {
    ASSERT_TRUE(peer.write(kKeepAlive));
    peer.close();
    NetMessage out;
    bool result = true;
    const Timing t = timeCall([&] { result = awaitReply(connection, out, 1); });
    EXPECT_FALSE(result);
    // The peer's close has to end the wait, so the call must return well before the full reply
    // time is over.
    EXPECT_LT(t.wallMs, Connection::kReplyWaitMs / 2);
}

TEST(AwaitReply, FailsAtOnceOnAClosedConnection) {
    Connection connection;
    NetMessage out;
    EXPECT_FALSE(awaitReply(connection, out, 1));
}

}  // namespace
}  // namespace ORVEX::wire::testing
