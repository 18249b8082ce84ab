/*
 * Talks to the simulator over a plain TCP socket, so a test can send any bytes, whole or in part,
 * and see how the connection ends. A client holds one descriptor and the bytes received but not
 * yet handed out; connect, startConnect and close drop both first. The clients share one target
 * port, read at each connection attempt. Waits for input are measured against a deadline on the
 * steady clock, so several short reads together keep to one limit.
 */
#include "RawClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "tests/support/SimulatorRun.h"

namespace ORVEX::hostile {

namespace {

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int targetPort = support::kSimulatorPort;

sockaddr_in simulatorAddress() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(targetPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Waits until `deadline` (nowMs) for bytes on `fd` and reads up to `size` of them into
// `buffer`. Returns how many were read, 0 when the deadline passed first, -1 when the peer
// closed or reset the connection.
long readBefore(int fd, int64_t deadline, uint8_t* buffer, size_t size) {
    for (;;) {
        // Worked out anew each round, so a poll cut short by a signal does not lengthen the wait.
        const int64_t left = deadline - nowMs();
        if (left <= 0) {
            return 0;
        }
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(left)) <= 0) {
            continue;
        }
        // Not blocking, because a socket reported ready may still have nothing to read; that gives
        // EAGAIN and another round of poll.
        const ssize_t n = ::recv(fd, buffer, size, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            return -1;
        }
        if (n > 0) {
            return n;
        }
    }
}

}  // namespace

void RawClient::setSimulatorPort(int port) {
    targetPort = port;
}

RawClient::~RawClient() {
    close();
}

bool RawClient::connect(int timeoutMs, int receiveBuffer) {
    close();
    const int64_t deadline = nowMs() + timeoutMs;
    for (;;) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) {
            return false;
        }
        // Set before connecting, as TCP agrees on window scaling in the handshake; a small buffer
        // makes an unread stream back up sooner.
        if (receiveBuffer > 0) {
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        }
        const sockaddr_in address = simulatorAddress();
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            return true;
        }
        close();
        if (nowMs() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool RawClient::startConnect() {
    close();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) {
        return false;
    }
    // The socket does not block, so connect can return while the handshake is still under way; its
    // result is not looked at, and true only means that a socket was made.
    const sockaddr_in address = simulatorAddress();
    ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return true;
}

bool RawClient::sendAll(const std::vector<uint8_t>& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE would by default end the test process.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

long RawClient::sendSome(const std::vector<uint8_t>& bytes) {
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) {
        return n;
    }
    // A full send buffer counts as 0 bytes sent, which leaves -1 for a connection that failed.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

bool RawClient::receiveMessage(std::vector<uint8_t>& message, int timeoutMs) {
    const int64_t deadline = nowMs() + timeoutMs;
    for (;;) {
        while (received_.size() >= 5) {
            const uint32_t length = uint32_t{received_[1]} << 24 | uint32_t{received_[2]} << 16 |
                                    uint32_t{received_[3]} << 8 | uint32_t{received_[4]};
            // The length counts the whole message, header included: with 10 declared and 7
            // received, the loop reads on. Bytes after the message stay for the next call.
            if (length < 5 || received_.size() < length) {
                break;
            }
            // Messages of type 0 are taken off the buffer but not returned.
            const bool control = received_[0] == 0;
            message.assign(received_.begin(), received_.begin() + length);
            received_.erase(received_.begin(), received_.begin() + length);
            if (!control) {
                return true;
            }
        }
        uint8_t buffer[4096];
        const long n = readBefore(fd_, deadline, buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        received_.insert(received_.end(), buffer, buffer + n);
    }
}

bool RawClient::peerGone() const {
    pollfd entry{fd_, POLLRDHUP, 0};
    // Asks without waiting or reading, so unread answers stay in the socket.
    return ::poll(&entry, 1, 0) == 1 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool RawClient::waitClosed(int timeoutMs) {
    const int64_t deadline = nowMs() + timeoutMs;
    uint8_t buffer[4096];
    for (;;) {
        const long n = readBefore(fd_, deadline, buffer, sizeof buffer);
        if (n < 0) {
            return true;
        }
        if (n == 0) {
            return false;
        }
        // What came meanwhile is dropped.
    }
}

void RawClient::close() {
    received_.clear();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

std::vector<uint8_t> intField(int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    return {static_cast<uint8_t>(bits >> 24), static_cast<uint8_t>(bits >> 16),
            static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
}

std::vector<uint8_t> wireMessage(int8_t type, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> bytes{static_cast<uint8_t>(type)};
    // 6 is the type byte, the four length bytes and the tail: a 4-byte payload gives 10, an empty
    // one 6.
    const std::vector<uint8_t> length = intField(static_cast<int32_t>(payload.size() + 6));
    bytes.insert(bytes.end(), length.begin(), length.end());
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    bytes.push_back(2);
    return bytes;
}

}  // namespace ORVEX::hostile
