/*
 * Serves a fixed set of client slots without a thread of its own: `start` opens the listener, and
 * each `poll` accepts at most one client, lets every connection receive, drops those stuck on an
 * incomplete message, moves queued transfers on and sends keep-alives when due. Nothing happens
 * between polls, so the owner has to keep calling it. A slot is free while its socket is -1, and
 * its index is the client's ID in the log.
 */
#include "net/TcpServer.h"

#include <string>

#include "net/ControlMessage.h"
#include "net/SocketLayer.h"

namespace ORVEX::net {

namespace {

constexpr int kListenBacklog = 5;

// The server end's own count of socket-library start-ups, shared by every start.
sockets::LibraryUsers& serverLibrary() {
    static sockets::LibraryUsers users;
    return users;
}

}  // namespace

TcpServer::TcpServer() {
    for (Connection& client : clients) {
        client.observer = this;
        client.sendTimeoutMs = kClientSendTimeoutMs;
    }
}

TcpServer::~TcpServer() {
    closeAll();
}

TcpServer& TcpServer::instance() {
    static TcpServer server;
    return server;
}

bool TcpServer::start(int port, int32_t keepAliveIntervalMs) {
    if (!sockets::startLibrary(serverLibrary())) {
        return false;
    }
    keepAliveInterval = keepAliveIntervalMs;
    // A restart drops the old listener and all clients before binding, so it does not collide with
    // its own earlier port. When the library start-up above fails, they are left as they were.
    closeAll();
    const int fd = sockets::openStream();
    if (fd < 0) {
        return false;
    }
    // Stored before binding, so that closeAll can release the descriptor when bindAndListen fails.
    listener.socket = fd;
    // The host name only picks the address family; the socket listens on every interface.
    const int family = sockets::hostAddressFamily();
    if (!sockets::bindAndListen(fd, family, port, kListenBacklog)) {
        closeAll();
        return false;
    }
    keepAliveTimer.interval = keepAliveInterval;
    keepAliveTimer.start();
    return true;
}

void TcpServer::acceptClient() {
    // The zero timeout makes this a check and not a wait; otherwise `poll` would stall whenever
    // nobody is connecting.
    if (listener.socket == -1 || !sockets::waitReadable(listener.socket, 0)) {
        return;
    }
    const int fd = sockets::acceptPending(listener.socket);
    if (fd < 0) {
        return;
    }
    sockets::limitBuffers(fd, kClientSocketBuffer);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        Connection& client = clients[slot];
        if (client.socket == -1) {
            client.socket = fd;
            client.buffered = 0;
            client.endOfStream = false;
            client.releaseTransfers();  // nothing of an earlier peer reaches this one
            if (logConnections) {
                sockets::writeDiagnostic("Client connected, ID = " + std::to_string(slot) + "\n");
            }
            return;
        }
    }
    sockets::closeSocket(fd);  // all slots taken: closed at once, nothing written
}

void TcpServer::poll() {
    acceptClient();
    for (Connection& client : clients) {
        client.receive();
    }
    // Asked once, ahead of the loop, so that every client gets the same answer in this round.
    const bool keepAliveDue = keepAliveTimer.expired();
    const int32_t now = processClockMs();
    for (Connection& client : clients) {
        if (client.isOpen() && client.incompleteFor(now) > incompleteMessageLimitMs) {
            connectionLost(client);
        }
        // Asked again after each step that may lose the client, since connectionLost closes the
        // slot in the middle of this pass.
        if (client.isOpen()) {
            // A message starting with byte 0 is taken into `scratch` and discarded; with any other
            // first byte this loop leaves the inbox alone.
            if (client.buffered != 0 && client.inbox[0] == 0) {
                NetMessage scratch;
                client.nextMessage(scratch);
            }
            if (client.isOpen() && !client.outgoing.empty() &&
                client.outgoing.front().counter == 0) {
                // One call per client and poll, so a long transfer is spread over many polls and
                // the other clients get their turn.
                client.sendNextChunk(client.outgoing.front());
            }
        }
        if (keepAliveDue && client.isOpen()) {
            // A failed send drops the client through connectionLost.
            NetMessage keepAlive = keepAliveMessage();
            client.send(keepAlive);
        }
    }
    if (keepAliveDue) {
        // Copied again at each restart, so a changed keepAliveInterval takes effect from the next
        // round.
        keepAliveTimer.interval = keepAliveInterval;
        keepAliveTimer.start();
    }
}

void TcpServer::closeAll() {
    listener.close();
    for (Connection& client : clients) {
        client.close();
    }
}

int TcpServer::localPort() const {
    return sockets::localPort(listener.socket);
}

void TcpServer::connectionLost(Connection& connection) {
    // Pointer subtraction counts elements: the third client gives 2, the same ID acceptClient
    // logged. This holds only for connections stored in `clients`.
    const int slot = static_cast<int>(&connection - clients.data());
    if (logConnections && slot >= 0 && slot < kSlotCount) {
        sockets::writeDiagnostic("Client disconnected, ID = " + std::to_string(slot) + "\n");
    }
    connection.close();
    connection.releaseTransfers();
}

}  // namespace ORVEX::net
