/*
 * Builds poll requests and carries bytes over blocking loopback TCP sockets. The caller owns the
 * descriptor that connectLoopback returns, hands it to sendAll with encoded bytes and must close
 * it; no state is kept between calls.
 */
#include "bench/soak/SoakWire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace ORVEX::soak {

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

uint8_t typeByte(wire::MessageType type) {
    return static_cast<uint8_t>(wire::toInt(type));
}

Bytes pollSensors(int32_t robotId, int32_t requestNumber) {
    wire::NetMessage message;
    wire::encode(wire::MessageType::PollSensors, wire::PollRequest{robotId, requestNumber},
                 message);
    return wire::wireBytes(message);
}

int connectLoopback(int port, int receiveBuffer) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Has to come before connect, because the TCP handshake fixes the window scale from the buffer
    // size.
    if (receiveBuffer > 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const Bytes& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // With MSG_NOSIGNAL a closed peer gives an EPIPE error here instead of a SIGPIPE that
        // would by default end the process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0 && errno != EINTR) {
            return false;
        }
        // If 30 of 100 bytes went out, the next pass sends the other 70; an interrupted call adds
        // 0 and retries.
        sent += n > 0 ? static_cast<size_t>(n) : 0;
    }
    return true;
}

}  // namespace ORVEX::soak
