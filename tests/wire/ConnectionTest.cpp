/*
 * Tests how a Connection frames what it sends, cuts received bytes into messages and runs chunked
 * transfers. In most tests the raw peer writes bytes, receiveAtLeast gathers them in the
 * connection's buffer, and nextMessage takes one message from the front or returns -1. Messages of
 * type 0 are control messages: the connection handles them itself, in nextMessage or poll, and
 * does not hand them to the caller. A transfer is announced first, then each stored chunk is
 * answered by a request for the next one until the last has come.
 */
#include "wire/Connection.h"

#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/wire/ConnectionFixture.h"
#include "wire/ControlMessage.h"

namespace ORVEX::wire::testing {
namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

const std::vector<uint8_t> kKeepAlive = {0, 0, 0, 0, 6, 0};

// The first argument is taken by value, so the bytes are appended to a copy and the caller's
// vector stays as it was.
std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

using ConnectionTest = ConnectionFixture;

TEST_F(ConnectionTest, SendWritesTheLengthField) {
    NetMessage empty;
    empty.begin(9);
    ASSERT_TRUE(connection.send(empty));
    // The length field counts the header too, so a message without payload says 5.
    EXPECT_EQ(peer.read(5), (std::vector<uint8_t>{9, 0, 0, 0, 5}));

    NetMessage m;
    m.begin(MessageType::CreateRobot);
    m.pushInt(0x0A0B0C0D);
    m.pushByte(NetMessage::kTail);
    ASSERT_TRUE(connection.send(m));
    // Integers go out with the highest byte first. The length is 5 header bytes + 4 for the
    // integer + 1 for the tail = 10.
    EXPECT_EQ(peer.read(10), (std::vector<uint8_t>{1, 0, 0, 0, 10, 0x0A, 0x0B, 0x0C, 0x0D, 2}));
    // send writes the length into the message itself, not just into the bytes on the wire.
    EXPECT_EQ(m.data[4], 10);
}

TEST_F(ConnectionTest, CutsTwoMessagesArrivingInOneRead) {
    ASSERT_TRUE(peer.write(concat(frame(1, {0, 0, 0, 7, 2}), frame(3, {1, 2}))));
    // 10 bytes for the first message and 7 for the second.
    ASSERT_TRUE(receiveAtLeast(17));

    NetMessage out;
    ASSERT_EQ(connection.nextMessage(out), 1);
    EXPECT_EQ(out.length, 10);
    // Values come off the end of a message, so the tail byte has to be taken before the integer in
    // front of it.
    EXPECT_EQ(out.popByte(), 2);
    EXPECT_EQ(out.popInt(), 7);
    ASSERT_EQ(connection.nextMessage(out), 3);
    EXPECT_EQ(out.length, 7);
    EXPECT_EQ(connection.nextMessage(out), -1);
    EXPECT_EQ(connection.buffered, 0);
}

TEST_F(ConnectionTest, ReturnsASplitMessageOnlyWhenComplete) {
    const std::vector<uint8_t> whole = frame(11, {9, 8, 7, 6, 5, 4, 2});
    NetMessage out;
    const size_t cuts[] = {3, 6, 11};  // inside the header, inside the payload, the last byte
    size_t sent = 0;
    for (size_t cut : cuts) {
        ASSERT_TRUE(peer.write(std::vector<uint8_t>(whole.begin() + sent, whole.begin() + cut)));
        // The count is the total so far, not the size of the new piece. It is reached only if the
        // failed nextMessage calls left the earlier bytes in the buffer.
        ASSERT_TRUE(receiveAtLeast(static_cast<int>(cut)));
        sent = cut;
        EXPECT_EQ(connection.nextMessage(out), -1) << "after " << cut << " bytes";
    }
    ASSERT_TRUE(peer.write(std::vector<uint8_t>(whole.begin() + sent, whole.end())));
    ASSERT_TRUE(receiveAtLeast(static_cast<int>(whole.size())));
    EXPECT_EQ(connection.nextMessage(out), 11);
    EXPECT_EQ(std::vector<uint8_t>(out.data, out.data + out.length), whole);
}

TEST_F(ConnectionTest, PollConsumesAKeepAliveAtTheFront) {
    const std::vector<uint8_t> reply = frame(2, {0, 0, 0, 1, 2});
    ASSERT_TRUE(peer.write(concat(kKeepAlive, reply)));
    // 6 + 10 = 16 bytes arrive. poll takes the 6 of the keep-alive but leaves an application
    // message for nextMessage, so the buffer settles at 10.
    for (int i = 0; i < 2000 && connection.buffered != 10; ++i) {
        connection.poll();
        sleepMs(1);
    }
    ASSERT_EQ(connection.buffered, 10);  // the keep-alive is gone, the reply waits
    NetMessage out;
    EXPECT_EQ(connection.nextMessage(out), 2);
    EXPECT_EQ(connection.nextMessage(out), -1);
}

TEST_F(ConnectionTest, KeepsTheFirst500BytesOfALongerMessage) {
    // With the 5 header bytes this makes a message of 600 bytes.
    std::vector<uint8_t> payload(595, 0x55);
    payload.back() = 2;
    ASSERT_TRUE(peer.write(frame(4, payload)));
    ASSERT_TRUE(receiveAtLeast(600));
    NetMessage out;
    EXPECT_EQ(connection.nextMessage(out), 4);
    EXPECT_EQ(out.length, 500);
    EXPECT_EQ(out.popByte(), 0x55);  // the real tail byte is lost
    // The 100 bytes that were not kept are removed as well; otherwise they would be read as the
    // header of the next message.
    EXPECT_EQ(connection.buffered, 0);
}

TEST_F(ConnectionTest, TypeBytesAbove127ComeBackNegative) {
    // The type is returned as a signed byte: 0x80 gives -128 and 0xFF gives -1. As -1 also means
    // that no message is ready, only the empty buffer shows that the second one was taken.
    ASSERT_TRUE(peer.write(concat(frame(0x80, {2}), frame(0xFF, {2}))));
    ASSERT_TRUE(receiveAtLeast(12));
    NetMessage out;
    EXPECT_EQ(connection.nextMessage(out), -128);
    EXPECT_EQ(connection.nextMessage(out), -1);  // 255 reads like "no message", but is cut
    EXPECT_EQ(connection.buffered, 0);
}

TEST_F(ConnectionTest, CloseEmptiesTheInboxAndLaterSendsFail) {
    ASSERT_TRUE(peer.write({1, 0}));
    ASSERT_TRUE(receiveAtLeast(2));
    CaptureStdout();
    connection.close();
    // Closing twice is allowed; the second call prints nothing.
    connection.close();
    EXPECT_EQ(GetCapturedStdout(), "closing socket.\n");
    EXPECT_EQ(connection.buffered, 0);
    NetMessage m;
    m.begin(1);
    EXPECT_FALSE(connection.send(m));
    EXPECT_TRUE(peer.peerClosed());
}

TEST_F(ConnectionTest, SendingToAVanishedPeerFailsWithoutKillingTheProcess) {
    peer.close();
    NetMessage m;
    bool failed = false;
    // The first send may still be taken by the kernel; one of the next ones must fail, and
    // none may raise SIGPIPE.
    for (int i = 0; i < 50 && !failed; ++i) {
        m.begin(1);
        m.pushByte(2);
        failed = !connection.send(m);
        // Gives the reset from the closed peer time to arrive before the next send.
        sleepMs(2);
    }
    EXPECT_TRUE(failed);
}

// A declared length that can never be cut closes the connection instead of stalling it.
TEST(ConnectionLengths, ImpossibleDeclaredLengthClosesTheConnection) {
    // 0 and 4 are smaller than the header itself, 0x0401 is 1025, tried with an application type
    // and with type 0, and four 0xFF bytes are -1 as a signed 32-bit number.
    const std::vector<uint8_t> headers[] = {
        {1, 0, 0, 0, 0},
        {1, 0, 0, 0, 4},
        {1, 0, 0, 4, 1},
        {0, 0, 0, 4, 1},
        {1, 0xFF, 0xFF, 0xFF, 0xFF},
    };
    for (const auto& header : headers) {
        // Each header needs a new connection, because the one before it ends up closed.
        RawSocket listener = RawSocket::listenOnLoopback();
        Connection connection;
        ASSERT_TRUE(connect(connection, "127.0.0.1", listener.port()));
        RawSocket peer = listener.accept();
        ASSERT_TRUE(peer.write(header));
        for (int i = 0; i < 2000 && connection.buffered < 5; ++i) {
            connection.receive();
            sleepMs(1);
        }
        CaptureStdout();
        NetMessage out;
        EXPECT_EQ(connection.nextMessage(out), -1);
        EXPECT_EQ(GetCapturedStdout(), "closing socket.\n");
        EXPECT_FALSE(connection.isOpen()) << int(header[3]) << " " << int(header[4]);
        EXPECT_EQ(connection.buffered, 0);
        EXPECT_TRUE(peer.peerClosed());
    }
}

TEST_F(ConnectionTest, StoresTheChunksOfAnAnnouncedTransfer) {
    NetMessage announce = announceMessage(99, 2, 42);
    EXPECT_EQ(announce.length, 18);
    NetMessage chunkPayload;
    chunkPayload.pushByte('h');
    chunkPayload.pushByte('i');
    NetMessage chunk = chunkMessage(chunkPayload, 42);
    // Only the bytes after the 5-byte header are taken from the built messages, since frame puts
    // its own header with type and length in front.
    std::vector<uint8_t> bytes =
        frame(0, std::vector<uint8_t>(announce.data + 5, announce.data + 18));
    bytes =
        concat(bytes, frame(0, std::vector<uint8_t>(chunk.data + 5, chunk.data + chunk.length)));
    ASSERT_TRUE(peer.write(bytes));
    ASSERT_TRUE(receiveAtLeast(static_cast<int>(bytes.size())));
    NetMessage out;
    // The announcement is consumed here, yet the result is -1: a caller cannot tell a handled
    // control message from an empty buffer by the result alone.
    EXPECT_EQ(connection.nextMessage(out), -1);
    ASSERT_EQ(connection.incoming.size(), 1u);
    EXPECT_EQ(connection.incoming.front().id, 42);
    EXPECT_EQ(connection.incoming.front().announcedValue, 99);
    EXPECT_EQ(connection.incoming.front().counter, 2);

    EXPECT_EQ(connection.nextMessage(out), -1);
    // This reference is read again after the last chunk, so a completed transfer has to stay in
    // the incoming list.
    const Transfer& transfer = connection.incoming.front();
    ASSERT_EQ(transfer.chunks.size(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(transfer.chunks[0].data, transfer.chunks[0].data + 2),
              (std::vector<uint8_t>{'h', 'i'}));
    // Two chunks were announced and one is stored.
    EXPECT_FALSE(transfer.complete);
    // The next-chunk request for transfer 42.
    EXPECT_EQ(peer.read(10), (std::vector<uint8_t>{0, 0, 0, 0, 10, 0, 0, 0, 42, 2}));

    ASSERT_TRUE(
        peer.write(frame(0, std::vector<uint8_t>(chunk.data + 5, chunk.data + chunk.length))));
    ASSERT_TRUE(receiveAtLeast(chunk.length));
    EXPECT_EQ(connection.nextMessage(out), -1);
    EXPECT_TRUE(transfer.complete);
    EXPECT_EQ(connection.completedTransfers, 1);
    EXPECT_TRUE(peer.readFor(50).empty());  // nothing answers the last chunk
}

// A peer announcing transfers without end and streaming chunks into them gets no more than
// kTransferBudget stored; chunks past it are neither stored nor asked for.
TEST_F(ConnectionTest, IncomingTransfersStayWithinTheirBudget) {
    NetMessage payload;
    for (int i = 0; i < 400; ++i) {
        payload.pushByte(static_cast<uint8_t>(i));
    }
    auto control = [](const NetMessage& m) {
        return frame(0, std::vector<uint8_t>(m.data + 5, m.data + m.length));
    };
    // 400 payload bytes, 5 of header, 4 for the transfer id and 1 closing byte make 410 bytes per
    // chunk.
    const std::vector<uint8_t> chunk = control(chunkMessage(payload, 7));
    std::vector<uint8_t> bytes = control(announceMessage(0, 1 << 30, 7));
    // These transfers never get a chunk. They check that the mere entries count against the budget
    // too.
    for (int i = 0; i < 200; ++i) {
        bytes = concat(bytes, control(announceMessage(0, 5, 1000 + i)));
    }
    for (int i = 0; i < 300; ++i) {
        bytes = concat(bytes, chunk);
    }
    // About 126,000 bytes are written. From this thread the write could block with nobody reading,
    // so a second thread writes while this one polls.
    std::thread writer([&] { peer.write(bytes); });
    for (int quiet = 0; quiet < 200;) {
        const int32_t before = connection.buffered;
        connection.poll();
        // One empty buffer may just mean that the writer is behind, so the loop ends only after
        // 200 quiet rounds in a row.
        quiet = connection.buffered == 0 && before == 0 ? quiet + 1 : 0;
        sleepMs(1);
    }
    writer.join();
    EXPECT_LE(connection.transferBytes, Connection::kTransferBudget);
    size_t chunks = 0;
    for (const Transfer& transfer : connection.incoming) {
        chunks += transfer.chunks.size();
    }
    // Worked out from the stored objects themselves, so that a wrong transferBytes count cannot
    // hide an overrun.
    const size_t held = connection.incoming.size() * sizeof(Transfer) + chunks * sizeof(NetMessage);
    EXPECT_LE(held, static_cast<size_t>(Connection::kTransferBudget));
    EXPECT_GT(chunks, 0u);
    // Fewer than the 300 chunks sent, which shows that the budget was really reached.
    EXPECT_LT(chunks, 300u);
    // Each stored chunk (and only those) was asked to be followed.
    EXPECT_EQ(peer.readFor(100).size(), chunks * 10);

    connection.releaseTransfers();
    EXPECT_TRUE(connection.incoming.empty());
    EXPECT_EQ(connection.transferBytes, 0);
}

TEST_F(ConnectionTest, SendsAnOutgoingTransferChunkByChunk) {
    Transfer transfer;
    transfer.id = 77;
    NetMessage chunk;
    chunk.pushByte(0xAB);
    transfer.chunks = {chunk, chunk};
    connection.outgoing.push_back(transfer);

    // The length is 5 + 1 payload byte + 4 for id 77 + 1 closing byte = 11. The closing byte is 3
    // for a chunk and 2 for a request.
    const std::vector<uint8_t> expectedChunk = {0, 0, 0, 0, 11, 0xAB, 0, 0, 0, 77, 3};
    connection.poll();  // starts the transfer
    EXPECT_EQ(peer.read(11), expectedChunk);
    connection.poll();  // sends nothing more until asked
    EXPECT_TRUE(peer.readFor(50).empty());

    NetMessage request = nextChunkRequestMessage(77);
    ASSERT_TRUE(peer.write(frame(0, std::vector<uint8_t>(request.data + 5, request.data + 10))));
    // One request is enough for two chunks: the first goes out unasked, and the transfer leaves
    // the list once the second is sent, with no further request.
    for (int i = 0; i < 2000 && !connection.outgoing.empty(); ++i) {
        connection.poll();
        sleepMs(1);
    }
    EXPECT_EQ(peer.read(11), expectedChunk);
    EXPECT_TRUE(connection.outgoing.empty());
}

}  // namespace
}  // namespace ORVEX::wire::testing
