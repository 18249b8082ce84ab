#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "util/DeadlineTimer.h"
#include "wire/Connection.h"
#include "wire/Port.h"

namespace ORVEX::wire {

// Told when a client takes a slot and when it leaves one, whether or not the connection lines
// are written.
class SlotListener {
  public:
    virtual void slotOpened(int slot) = 0;
    // The client in `slot` has gone or was dropped. Not called for the slots closeAll closes.
    virtual void slotClosed(int slot) = 0;

  protected:
    ~SlotListener() = default;
};

// The server end: one listening socket and ten client slots. A client's identifier is its
// slot number, 0 .. 9; the lowest free slot is taken first. Every open slot gets a
// keep-alive each keepAliveInterval; a client that has closed its end (or whose socket
// reports a read error) is dropped as soon as no complete message of it is left to serve; a
// client whose send fails (keep-alive or answer),
// cannot take a send within kClientSendTimeoutMs, or declares an impossible message
// length is dropped at once ("Client disconnected, ID = <slot>" then "closing socket.").
// Nothing here blocks for longer than one bounded send.
class TcpServer : public ConnectionObserver {
  public:
    static constexpr int kSlotCount = 10;
    static constexpr int kSimulatorPort = kDefaultPort;
    static constexpr int32_t kKeepAliveIntervalMs = 2000;
    // Send and receive buffer of every client socket. A controller reads each answer as it
    // comes and runs at most a kilobyte ahead, so this is plenty; left to itself the system
    // would let megabytes of answers pile up for a client that stopped reading before a send
    // fails, and take in megabytes of requests from one that floods.
    static constexpr int kClientSocketBuffer = 4096;
    // How long a send to a client may wait for room in that buffer. Only a client that has
    // stopped reading fills it, and the frame waits this long for it once, before it is
    // dropped.
    static constexpr int32_t kClientSendTimeoutMs = 25;
    // A client whose inbox has held the start of a message that is not complete for longer
    // than this is dropped: it holds a slot without ever sending a request. A client that
    // sends nothing at all keeps its slot.
    static constexpr int32_t kIncompleteMessageLimitMs = 10000;

    Connection listener;                         // only socket and buffered are used
    std::array<Connection, kSlotCount> clients;  // slots 0 .. 9
    DeadlineTimer keepAliveTimer;
    int32_t keepAliveInterval = kKeepAliveIntervalMs;  // milliseconds
    bool logConnections = true;                        // write the connect and disconnect lines
    int32_t incompleteMessageLimitMs = kIncompleteMessageLimitMs;  // tests shorten it
    SlotListener* slotListener = nullptr;                          // not owned; none when null
    // Send every accepted client the lockstep announcement first (ControlKind::Lockstep).
    bool announceLockstep = false;
    // The local address start binds to, dotted IPv4 ("127.0.0.1": this machine only); empty:
    // every interface, so that controllers on other machines can connect.
    std::string bindAddress;

    TcpServer();
    // Closes every open socket (one "closing socket." line each).
    ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    // The simulator's one server.
    static TcpServer& instance();

    // Closes everything, then listens on `port` (0 picks a free port, see localPort) on
    // bindAddress (empty: every local interface). keepAliveInterval becomes `keepAliveIntervalMs`
    // and its timer starts. False when the socket cannot be created or bound (for example a port on
    // which another program listens); the only line written then is the listening socket's "closing
    // socket.".
    bool start(int port, int32_t keepAliveIntervalMs = kKeepAliveIntervalMs);
    // Accepts at most one new client, reads what has arrived on every slot, drops the clients
    // that have gone and left nothing to serve and those that have held an incomplete message
    // past incompleteMessageLimitMs (wall-clock time), handles control messages at the front
    // of each inbox, and sends the keep-alives when they are due on `clock` (the process clock
    // in the first form). Never waits for traffic.
    void poll(const Clock& clock);
    void poll();
    // Waits up to `timeoutMs` for a new client or bytes from one (or a slot's end), so an idle
    // loop can sleep without missing traffic. True when something is waiting.
    bool waitForTraffic(int32_t timeoutMs) const;
    // Number of open client slots.
    int openClients() const;
    // Closes the listening socket and every client slot, slot 0 first.
    void closeAll();
    // The port the listening socket is bound to, or -1 when it is closed.
    int localPort() const;

    // Drops a client slot: writes the disconnect line (if logConnections), closes it, frees
    // the transfers its peer announced and tells the slot listener.
    void connectionLost(Connection& connection) override;

  private:
    void acceptClient();
};

}  // namespace ORVEX::wire
