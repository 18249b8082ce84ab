#include "wire/TcpServer.h"

#include <string>
#include <vector>

#include "wire/ControlMessage.h"
#include "wire/SocketLayer.h"

namespace ORVEX::wire {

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
    closeAll();
    const int fd = sockets::openStream();
    if (fd < 0) {
        return false;
    }
    listener.socket = fd;
    // The host name only picks the address family; the socket listens on bindAddress, or on
    // every interface.
    const int family = sockets::hostAddressFamily();
    if (!sockets::bindAndListen(fd, family, port, kListenBacklog, bindAddress)) {
        closeAll();
        return false;
    }
    keepAliveTimer.interval = keepAliveInterval;
    keepAliveTimer.start();
    return true;
}

void TcpServer::acceptClient() {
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
            if (slotListener != nullptr) {
                slotListener->slotOpened(slot);
            }
            if (announceLockstep) {
                NetMessage announcement = lockstepMessage();
                client.send(announcement);  // a failed send drops the client
            }
            return;
        }
    }
    sockets::closeSocket(fd);  // all slots taken: closed at once, nothing written
}

void TcpServer::poll() {
    poll(ProcessClock::instance());
}

void TcpServer::poll(const Clock& clock) {
    acceptClient();
    for (Connection& client : clients) {
        client.receive();
        // A client that ended its side is served what it sent first, then freed, so its
        // slot is free for the next controller at once.
        if (client.isOpen() && client.peerGone() && !client.hasCompleteMessage()) {
            connectionLost(client);
        }
    }
    const bool keepAliveDue = keepAliveTimer.expired(clock);
    // A network time-out: wall-clock time whatever clock paces the keep-alives.
    const int32_t now = processClockMs();
    for (Connection& client : clients) {
        if (client.isOpen() && client.incompleteFor(now) > incompleteMessageLimitMs) {
            connectionLost(client);
        }
        if (client.isOpen()) {
            if (client.buffered != 0 && client.inbox[0] == 0) {
                NetMessage scratch;
                client.nextMessage(scratch);
            }
            if (client.isOpen() && !client.outgoing.empty() &&
                client.outgoing.front().counter == 0) {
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
        keepAliveTimer.interval = keepAliveInterval;
        keepAliveTimer.start(clock);
    }
}

bool TcpServer::waitForTraffic(int32_t timeoutMs) const {
    std::vector<int> sockets;
    sockets.reserve(kSlotCount + 1);
    if (listener.socket != -1) {
        sockets.push_back(listener.socket);
    }
    for (const Connection& client : clients) {
        // A slot with a message ready, or a gone peer, would wake the wait at once without
        // news; the caller serves those without waiting.
        if (client.isOpen() && !client.peerGone() && !client.hasCompleteMessage()) {
            sockets.push_back(client.socket);
        }
    }
    return sockets::waitAnyReadable(sockets, timeoutMs);
}

int TcpServer::openClients() const {
    int open = 0;
    for (const Connection& client : clients) {
        open += client.isOpen() ? 1 : 0;
    }
    return open;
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
    const int slot = static_cast<int>(&connection - clients.data());
    if (logConnections && slot >= 0 && slot < kSlotCount) {
        sockets::writeDiagnostic("Client disconnected, ID = " + std::to_string(slot) + "\n");
    }
    connection.close();
    connection.releaseTransfers();
    if (slotListener != nullptr && slot >= 0 && slot < kSlotCount) {
        slotListener->slotClosed(slot);
    }
}

}  // namespace ORVEX::wire
