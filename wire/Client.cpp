#include "wire/Client.h"

#include "util/DeadlineTimer.h"
#include "wire/SocketLayer.h"

namespace ORVEX::wire {

namespace {

// The client end's own count of socket-library start-ups, one per process.
sockets::LibraryUsers& clientLibrary() {
    static sockets::LibraryUsers users;
    return users;
}

}  // namespace

bool connect(Connection& connection, const std::string& address, int port,
             sockets::ConnectFailure* failure) {
    if (failure != nullptr) {
        *failure = sockets::ConnectFailure::NoSocket;
    }
    if (!sockets::startLibrary(clientLibrary())) {
        return false;
    }
    connection.close();
    const int fd = sockets::openStream();
    if (fd < 0) {
        return false;
    }
    connection.socket = fd;
    if (!sockets::connectIPv4(fd, address, port, failure)) {
        connection.close();
        return false;
    }
    return true;
}

void close(Connection& connection) {
    connection.close();
}

void poll(Connection& connection) {
    connection.poll();
}

bool awaitReply(Connection& connection, NetMessage& out, int expectedType) {
    DeadlineTimer timer(connection.replyWaitMs);
    timer.start();
    int type = -1;
    for (;;) {
        if (timer.expired()) {
            return false;
        }
        connection.poll();
        type = connection.nextMessage(out);
        if (type != -1) {
            break;
        }
        if (connection.hasCompleteMessage()) {
            continue;  // more messages (keep-alives, say) are already buffered
        }
        if (!connection.isOpen() || connection.endOfStream) {
            return false;  // nothing more can arrive before the deadline
        }
        // Sleep until bytes arrive or the wait is over.
        const int32_t remaining = timer.deadline - processClockMs();
        if (remaining > 0) {
            sockets::waitReadable(connection.socket, remaining);
        }
    }
    if (type != expectedType) {
        return false;
    }
    if (out.length == 0) {
        return false;
    }
    return out.popByte() == NetMessage::kTail;
}

}  // namespace ORVEX::wire
