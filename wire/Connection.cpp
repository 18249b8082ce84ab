/*
 * Moves bytes between one socket and a fixed inbox, cuts the inbox into length-prefixed messages
 * and runs the chunked transfers carried by type 0 messages. poll reads once, then lets
 * nextMessage take a control message off the front; handleControlMessage may answer it with a
 * send, so reading can cause writing. A failed send or an impossible length can end in lose, which
 * may close the connection in the middle of a call, so poll tests the socket again between its
 * steps. close resets the receive state but leaves the transfer lists to releaseTransfers.
 */
#include "wire/Connection.h"

#include <atomic>
#include <cstring>

#include "util/NextId.h"
#include "wire/ControlMessage.h"
#include "wire/SocketLayer.h"

namespace ORVEX::wire {

namespace {

uint32_t declaredLength(const uint8_t* header) {
    // Each byte is widened to unsigned before the shift, so a first byte of 128 or more cannot
    // overflow a signed int. Bytes 00 00 01 2C give 256 + 44 = 300.
    return static_cast<uint32_t>(header[1]) << 24 | static_cast<uint32_t>(header[2]) << 16 |
           static_cast<uint32_t>(header[3]) << 8 | static_cast<uint32_t>(header[4]);
}

bool isCuttableLength(uint32_t length) {
    // The comparison is unsigned, so FF FF FF FF counts as a huge length and is refused instead of
    // passing as -1. Above kInboxSize the message could never be whole in the inbox.
    return length >= static_cast<uint32_t>(NetMessage::kHeaderSize) &&
           length <= static_cast<uint32_t>(Connection::kInboxSize);
}

}  // namespace

Connection::~Connection() {
    close();
}

uint64_t Connection::newSession() {
    // Not nextId(): that counter numbers the sensors, whose ids controllers see.
    static std::atomic<uint64_t> last{0};
    return ++last;
}

bool Connection::send(NetMessage& message) {
    if (socket == -1) {
        return false;
    }
    const int32_t length = message.length;
    if (length >= NetMessage::kHeaderSize) {
        const uint32_t bits = static_cast<uint32_t>(length);
        message.data[1] = static_cast<uint8_t>(bits >> 24);
        message.data[2] = static_cast<uint8_t>(bits >> 16);
        message.data[3] = static_cast<uint8_t>(bits >> 8);
        message.data[4] = static_cast<uint8_t>(bits);
    }
    const size_t total = length > 0 ? static_cast<size_t>(length) : 0;
    const size_t sent = sockets::sendBounded(socket, message.data, total, sendTimeoutMs);
    if (sent == total) {
        return true;
    }
    // Once part of a message is out, the peer would read the next message as the rest of this one,
    // so the connection cannot be kept.
    if (observer != nullptr || sent > 0) {
        lose();
    }
    return false;
}

void Connection::receive() {
    // A full inbox must stop here: a read of size 0 could return 0 and be taken for end of stream.
    if (buffered >= kInboxSize || socket == -1) {
        return;
    }
    if (!sockets::waitReadable(socket, 0)) {
        return;
    }
    const long n =
        sockets::receiveSome(socket, inbox + buffered, static_cast<size_t>(kInboxSize - buffered));
    if (n > 0) {
        buffered += static_cast<int32_t>(n);
        bytesReceived += static_cast<uint64_t>(n);
    } else if (n == 0) {
        endOfStream = true;
    } else {
        readFailed = true;
    }
}

bool Connection::hasCompleteMessage() const {
    if (buffered < NetMessage::kHeaderSize) {
        return false;
    }
    const uint32_t length = declaredLength(inbox);
    // An impossible length counts as complete so that the caller goes on to nextMessage, which
    // then gives the connection up.
    return !isCuttableLength(length) || static_cast<uint32_t>(buffered) >= length;
}

int Connection::nextMessage(NetMessage& out) {
    if (buffered < NetMessage::kHeaderSize) {
        return -1;
    }
    const uint32_t declared = declaredLength(inbox);
    if (!isCuttableLength(declared)) {
        // Such a message can never be cut out, and the stream cannot be resynchronised.
        lose();
        return -1;
    }
    const int32_t length = static_cast<int32_t>(declared);
    if (buffered < length) {
        return -1;
    }
    const int type = static_cast<int8_t>(inbox[0]);
    out.clear();
    // A message may be longer than a NetMessage holds. With a declared length of 600, the first
    // 500 bytes are kept but all 600 leave the inbox, so the next message still starts at
    // inbox[0].
    const int32_t kept = length < NetMessage::kCapacity ? length : NetMessage::kCapacity;
    std::memcpy(out.data, inbox, static_cast<size_t>(kept));
    out.length = kept;
    std::memmove(inbox, inbox + length, static_cast<size_t>(buffered - length));
    buffered -= length;
    incompleteSince = -1;  // the next message starts its own count
    if (type != 0) {
        return type;
    }
    handleControlMessage(out);
    out.clear();
    // The caller sees the same -1 as for an empty inbox; hasCompleteMessage tells whether another
    // message is already waiting.
    return -1;
}

void Connection::handleControlMessage(NetMessage& message) {
    const auto kind = static_cast<ControlKind>(static_cast<int8_t>(message.popByte()));
    switch (kind) {
        case ControlKind::Announce: {
            Transfer transfer;  // draws its provisional id
            // Fields come off in the reverse of the order announceMessage pushed them: id, chunk
            // count, announced value.
            transfer.id = message.popInt();
            transfer.counter = message.popInt();
            transfer.announcedValue = message.popInt();
            if (transferBytes + kTransferRecordBytes <= kTransferBudget) {
                transferBytes += kTransferRecordBytes;
                incoming.push_back(std::move(transfer));
            }
            break;
        }
        case ControlKind::NextChunkRequest: {
            nextId();  // drawn by every transfer message, unused here
            const int32_t id = message.popInt();
            for (Transfer& transfer : outgoing) {
                if (transfer.id == id) {
                    sendNextChunk(transfer);
                    // The loop must end here, because sendNextChunk may have erased the element it
                    // stands on.
                    break;
                }
            }
            break;
        }
        case ControlKind::Chunk: {
            nextId();
            const int32_t id = message.popInt();
            Transfer* target = nullptr;
            for (Transfer& transfer : incoming) {
                if (transfer.id == id) {
                    target = &transfer;
                    break;
                }
            }
            if (target == nullptr) {
                return;
            }
            storeChunk(*target, message);
            break;
        }
        case ControlKind::Lockstep:
            peerInLockstep = true;
            break;
        default:
            break;  // keep-alive and unknown kinds: nothing to do
    }
}

// The chunk is what remains of `message` after its five header bytes, once the id and the
// tail were taken. A chunk past the budget is dropped and not answered, which stalls that
// transfer for good: no peer of this system sends transfers that large.
void Connection::storeChunk(Transfer& target, const NetMessage& message) {
    if (transferBytes + kChunkBytes > kTransferBudget) {
        return;
    }
    transferBytes += kChunkBytes;
    NetMessage chunk;
    const int32_t size = message.length - NetMessage::kHeaderSize;
    if (size > 0) {
        std::memcpy(chunk.data, message.data + NetMessage::kHeaderSize, static_cast<size_t>(size));
        chunk.length = size;
    }
    target.chunks.push_back(chunk);
    // For incoming transfers the counter holds the chunks still missing. Announced with 3, it goes
    // 2, 1, 0: the first two chunks each trigger a request, the third completes the transfer.
    --target.counter;
    if (target.counter == 0) {
        target.complete = true;
        ++completedTransfers;
    } else {
        NetMessage request = nextChunkRequestMessage(target.id);
        send(request);
    }
}

int32_t Connection::incompleteFor(int32_t now) {
    if (buffered == 0 || hasCompleteMessage()) {
        incompleteSince = -1;
        return 0;
    }
    // The first call that sees the partial message only sets the mark and gives 0; if that was at
    // 5000, a call at 5200 gives 200.
    if (incompleteSince < 0) {
        incompleteSince = now;
    }
    return now - incompleteSince;
}

void Connection::releaseTransfers() {
    incoming.clear();
    outgoing.clear();
    transferBytes = 0;
    completedTransfers = 0;
}

void Connection::poll() {
    receive();
    if (socket == -1) {
        return;
    }
    if (buffered != 0 && inbox[0] == 0) {
        NetMessage scratch;
        // The scratch content is not needed, since nextMessage has already acted on the control
        // message. At most one is consumed per poll.
        nextMessage(scratch);
    }
    // Only the first chunk is sent unasked; later ones wait for the peer's requests. The socket is
    // tested again because nextMessage may have closed it.
    if (socket != -1 && !outgoing.empty() && outgoing.front().counter == 0) {
        sendNextChunk(outgoing.front());
    }
}

void Connection::close() {
    buffered = 0;
    endOfStream = false;
    peerInLockstep = false;
    incompleteSince = -1;
    readFailed = false;
    bytesReceived = 0;
    // Drawn even when no socket is open, so a repeated close changes the session again but writes
    // no diagnostic.
    session = newSession();
    if (socket != -1) {
        sockets::writeDiagnostic("closing socket.\n");
        sockets::shutdownAndClose(socket);
        socket = -1;
    }
}

void Connection::sendNextChunk(Transfer& transfer) {
    // For outgoing transfers the counter is the index of the next chunk, counting up. With 2
    // chunks it goes 0, 1, 2, and reaching 2 removes the transfer.
    const int32_t index = transfer.counter;
    const int32_t count = static_cast<int32_t>(transfer.chunks.size());
    NetMessage empty;
    const NetMessage& chunk = (index >= 0 && index < count) ? transfer.chunks[index] : empty;
    ++transfer.counter;
    NetMessage message = chunkMessage(chunk, transfer.id);
    if (socket != -1) {
        send(message);
    }
    if (transfer.counter == count) {
        outgoing.remove_if([&transfer](const Transfer& t) { return &t == &transfer; });
    }
}

void Connection::lose() {
    if (observer != nullptr) {
        observer->connectionLost(*this);
    } else {
        close();
    }
}

}  // namespace ORVEX::wire
