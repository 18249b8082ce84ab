#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "wire/MessageType.h"
#include "wire/Messages.h"
#include "wire/NetMessage.h"

// What the soak drivers share: raw loopback sockets (so a driver can misbehave as no library
// client would) and the bytes of well-formed requests from the message module.
namespace ORVEX::soak {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// Wall seconds since `start`.
double secondsSince(Clock::time_point start);

// The first byte of a message of `type`.
uint8_t typeByte(wire::MessageType type);

// The bytes of a request as they go on the wire.
template <typename Request>
Bytes wire(const Request& request) {
    wire::NetMessage message;
    wire::encode(request, message);
    return wire::wireBytes(message);
}

// A PollSensors request.
Bytes pollSensors(int32_t robotId, int32_t requestNumber);

// A blocking, close-on-exec TCP socket without Nagle delay connected to 127.0.0.1:`port`, with
// a receive buffer of `receiveBuffer` bytes when that is above 0. -1 when nothing accepted.
int connectLoopback(int port, int receiveBuffer = 0);

// Sends every byte, blocking; false when the connection failed.
bool sendAll(int fd, const Bytes& bytes);

}  // namespace ORVEX::soak
