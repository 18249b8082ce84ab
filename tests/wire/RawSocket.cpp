/*
 * Gives the tests IPv4 loopback sockets that each own one descriptor, plus a helper that frames
 * message bytes by hand. A listener binds to port 0, and port() reads back the number the system
 * chose. Timed reads fix a deadline once and poll for the time still left before each recv.
 * Failures show as an invalid socket, false, -1 or a short result.
 */
#include "tests/wire/RawSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace ORVEX::wire::testing {

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The steady clock keeps deadlines unaffected by changes to the system time.
int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Poll also reports a hangup or error here, so true means recv will not block, not that data is
// waiting.
bool readable(int fd, int timeoutMs) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, timeoutMs) > 0;
}

}  // namespace

RawSocket& RawSocket::operator=(RawSocket&& other) noexcept {
    // Without this check a self-move would close the socket it is meant to keep.
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

RawSocket::~RawSocket() {
    close();
}

// Hands the descriptor to the caller, who must close it; the -1 left behind keeps the destructor
// away from it.
int RawSocket::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void RawSocket::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

RawSocket RawSocket::listenOnLoopback() {
    RawSocket s(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address = loopback(0);
    if (::bind(s.fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s.fd_, 16) != 0) {
        s.close();
    }
    return s;
}

RawSocket RawSocket::connectTo(int port, int receiveBuffer) {
    RawSocket s(::socket(AF_INET, SOCK_STREAM, 0));
    // The size is set before connect because TCP settles its window scaling during the handshake.
    if (receiveBuffer > 0) {
        ::setsockopt(s.fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    sockaddr_in address = loopback(port);
    if (::connect(s.fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        s.close();
    }
    return s;
}

// The number is read before the listener is destroyed on return; a failed listener gives -1.
int RawSocket::unusedPort() {
    RawSocket s = listenOnLoopback();
    return s.port();
}

int RawSocket::port() const {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return -1;
    }
    return ntohs(address.sin_port);
}

RawSocket RawSocket::accept(int timeoutMs) const {
    if (!readable(fd_, timeoutMs)) {
        return RawSocket();
    }
    return RawSocket(::accept(fd_, nullptr, nullptr));
}

bool RawSocket::write(const std::vector<uint8_t>& bytes) const {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the test process. A send may take only part, hence the loop.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

std::vector<uint8_t> RawSocket::read(size_t count, int timeoutMs) const {
    std::vector<uint8_t> bytes;
    const int64_t end = nowMs() + timeoutMs;
    while (bytes.size() < count) {
        const int64_t left = end - nowMs();
        if (left <= 0 || !readable(fd_, static_cast<int>(left))) {
            break;
        }
        uint8_t buffer[4096];
        // Never asks for more than is missing, so later bytes stay in the socket for the next
        // read: for 5000 bytes, a full first 4096 leaves 904 to ask for.
        const size_t want =
            count - bytes.size() < sizeof buffer ? count - bytes.size() : sizeof buffer;
        const ssize_t n = ::recv(fd_, buffer, want, 0);
        if (n <= 0) {
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

std::vector<uint8_t> RawSocket::readFor(int timeoutMs) const {
    // The count is out of reach, so reading ends at the timeout, a close or an error.
    return read(SIZE_MAX, timeoutMs);
}

bool RawSocket::peerClosed(int timeoutMs) const {
    const int64_t end = nowMs() + timeoutMs;
    for (;;) {
        const int64_t left = end - nowMs();
        if (left <= 0 || !readable(fd_, static_cast<int>(left))) {
            return false;
        }
        uint8_t buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        // Data that arrives ahead of the close is read and discarded; only end of stream or a
        // reset counts.
        if (n == 0 || (n < 0 && errno == ECONNRESET)) {
            return true;
        }
        if (n < 0) {
            return false;
        }
    }
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::vector<uint8_t> frame(uint8_t type, const std::vector<uint8_t>& rest) {
    // The length counts the five header bytes too: type 1 with rest {5, 2} gives 1 0 0 0 7 5 2.
    const uint32_t length = static_cast<uint32_t>(5 + rest.size());
    std::vector<uint8_t> bytes(length);
    bytes[0] = type;
    for (int i = 0; i < 4; ++i) {
        bytes[1 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
    }
    std::copy(rest.begin(), rest.end(), bytes.begin() + 5);
    return bytes;
}

}  // namespace ORVEX::wire::testing
