#pragma once

#include <string>

#include "wire/Connection.h"
#include "wire/MessageType.h"
#include "wire/NetMessage.h"
#include "wire/SocketLayer.h"

namespace ORVEX::wire {

// The client end, working on a Connection owned by the caller.

// Opens `connection` to the IPv4 address in dotted-decimal text (no name lookup) and port.
// An open socket is closed first ("closing socket."). On a failed connect the new socket is
// closed ("closing socket.") and false returned; `failure`, when given, then says why.
bool connect(Connection& connection, const std::string& address, int port,
             sockets::ConnectFailure* failure = nullptr);
// Connection::close: writes "closing socket." if the socket was open.
void close(Connection& connection);
// Connection::poll: reads what has arrived and consumes a control message at the front.
void poll(Connection& connection);
// Waits up to connection.replyWaitMs (10000 ms unless shortened) for the next application
// message and cuts it into `out`, consuming keep-alives on the way. True when it has the
// expected type and its tail byte (taken off here) is 2. A message of another type is
// consumed and gives false at once. Sleeps in the socket layer while nothing arrives; gives
// up early when nothing more can arrive (connection closed, or the peer closed its side
// with no complete message left).
bool awaitReply(Connection& connection, NetMessage& out, int expectedType);
inline bool awaitReply(Connection& connection, NetMessage& out, MessageType expectedType) {
    return awaitReply(connection, out, toInt(expectedType));
}

}  // namespace ORVEX::wire
