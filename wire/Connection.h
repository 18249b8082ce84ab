#pragma once

#include <cstdint>
#include <list>

#include "wire/NetMessage.h"
#include "wire/Transfer.h"

namespace ORVEX::wire {

class Connection;

// Told when a Connection has become unusable: a send failed or could not complete in time,
// or the peer declared an impossible message length. The observer must close the
// connection. Without an observer the connection handles this itself (see Connection).
class ConnectionObserver {
  public:
    virtual void connectionLost(Connection& connection) = 0;

  protected:
    ~ConnectionObserver() = default;
};

// One TCP socket and its receive state. Owned by the endpoint that holds it, never copied.
// Destroying it closes the socket.
class Connection {
  public:
    static constexpr int32_t kInboxSize = 1024;
    // A send that cannot hand over all its bytes within this time fails.
    static constexpr int32_t kSendTimeoutMs = 100;
    // How long awaitReply waits for an answer.
    static constexpr int32_t kReplyWaitMs = 10000;
    // Most bytes the incoming transfers of one connection may hold (each announced transfer
    // counts kTransferRecordBytes, each stored chunk kChunkBytes). An announcement or a chunk
    // beyond it is not stored, and a chunk that is not stored is not asked to be followed.
    static constexpr int32_t kTransferBudget = 64 * 1024;
    static constexpr int32_t kTransferRecordBytes = static_cast<int32_t>(sizeof(Transfer));
    static constexpr int32_t kChunkBytes = static_cast<int32_t>(sizeof(NetMessage));

    int socket = -1;                 // connected or listening socket; -1 when none
    uint8_t inbox[kInboxSize] = {};  // received bytes not yet cut into messages, oldest first
    int32_t buffered = 0;            // valid bytes in inbox, 0 .. kInboxSize
    std::list<Transfer> incoming;    // chunked transfers announced by the peer
    std::list<Transfer> outgoing;    // chunked transfers to the peer
    int32_t completedTransfers = 0;  // incoming transfers that received all their chunks
    int32_t transferBytes = 0;       // what `incoming` holds, counted against kTransferBudget

    bool endOfStream = false;     // the peer has closed its sending side (a read returned 0)
    bool readFailed = false;      // a read reported an error: nothing more will arrive
    uint64_t bytesReceived = 0;   // every byte read since the socket was opened
    bool peerInLockstep = false;  // the peer (a server) announced lockstep on this socket
    int32_t sendTimeoutMs = kSendTimeoutMs;
    int32_t replyWaitMs = kReplyWaitMs;  // used by awaitReply; tests shorten it
    // Set by the server for its client slots; null on the client end. Not owned.
    ConnectionObserver* observer = nullptr;
    // Process clock when incompleteFor first saw the message now at the front of inbox
    // incomplete; -1 while there is none.
    int32_t incompleteSince = -1;
    // Tells the peers of this connection apart: a process-wide number, never 0, drawn when
    // the connection is made and again by every close, so two peers that use one server slot
    // one after the other never share it.
    uint64_t session = newSession();

    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool isOpen() const { return socket != -1; }
    // True when the peer can send nothing more: end of stream or a read error was seen.
    bool peerGone() const { return endOfStream || readFailed; }

    // Writes message.length big-endian into bytes 1-4 (when length >= 5) and sends all
    // length bytes. True exactly when every byte was handed to the socket within
    // sendTimeoutMs. False at once on a closed connection. Any other failure reports the
    // connection as lost to the observer; without one, a message that went out only in
    // part closes the connection (the stream would be out of step), while a message of
    // which nothing went out just fails.
    bool send(NetMessage& message);
    // One non-blocking read of whatever has arrived, appended to inbox. End of stream and
    // read errors are not reported; endOfStream and readFailed record them.
    void receive();
    // Cuts the next complete message out of inbox into `out`.
    // Returns its type (signed byte), or -1 when no application message is complete yet.
    // Control messages (type 0) are handled here and never returned. A declared length
    // below 5 or above 1024 can never be cut: the connection is treated as lost.
    int nextMessage(NetMessage& out);
    // receive, then handle a control message waiting at the front of inbox and start the
    // first queued outgoing transfer if nothing of it has been sent yet.
    void poll();
    // Empties inbox; if a socket is open, writes "closing socket.\n", shuts the socket down
    // for sending and closes it. The transfer lists are kept.
    void close();
    // Sends the next chunk of `transfer`, an element of outgoing, and removes it from
    // outgoing (invalidating the reference) after its last chunk.
    void sendNextChunk(Transfer& transfer);

    // True when inbox holds the whole of the message at its front (or a declared length
    // that can never complete, which nextMessage turns into a lost connection).
    bool hasCompleteMessage() const;
    // How long, in milliseconds of the process clock up to `now`, the front of inbox has held
    // the beginning of a message that is not complete yet; 0 when inbox is empty or its front
    // message is complete. Counted from the first call that saw it incomplete, so the caller
    // asks once per poll.
    int32_t incompleteFor(int32_t now);
    // Frees both transfer lists and their count: the peer that announced them is gone.
    void releaseTransfers();

    // A session number no connection of this process has had (1, 2, ...); thread-safe.
    static uint64_t newSession();

  private:
    void handleControlMessage(NetMessage& message);
    void storeChunk(Transfer& target, const NetMessage& message);
    // Reports the connection as lost to the observer, or closes it when there is none.
    void lose();
};

}  // namespace ORVEX::wire
