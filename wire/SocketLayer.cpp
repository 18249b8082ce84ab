/*
 * Puts the layer's socket calls on POSIX and Linux system calls, with plain descriptors and no
 * state of its own between calls. A listener goes through openStream, bindAndListen and
 * acceptPending, a client through openStream and connectIPv4; bytes then move through receiveSome
 * and sendBounded. The streams stay in blocking mode, and reads and sends ask for non-blocking
 * behaviour call by call, so waiting for data or room happens in poll. Failures come back as
 * false, -1 or a short count, and the caller still owns the descriptor.
 */
#include "wire/SocketLayer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

#include "util/DeadlineTimer.h"

namespace ORVEX::wire::sockets {

namespace {

// Small request/answer messages: sending each one at once matters more than packing them.
void disableNagle(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Waits up to timeoutMs for any of `events` (or an error) on fd. A negative timeout waits
// without limit. Interrupted waits go on with the time that remains.
bool waitFor(int fd, short events, int32_t timeoutMs) {
    const int32_t start = processClockMs();
    int32_t remaining = timeoutMs;
    for (;;) {
        pollfd entry{fd, events, 0};
        const int result = ::poll(&entry, 1, remaining < 0 ? -1 : remaining);
        // A positive result also covers POLLERR and POLLHUP, which poll reports unasked. True
        // therefore means the next call will not block, not that it will succeed.
        if (result > 0) {
            return true;
        }
        if (result == 0 || errno != EINTR) {
            return false;
        }
        if (timeoutMs >= 0) {
            // Measured from the first start, so repeated signals cannot stretch the wait: with 500
            // ms given and a signal after 200 ms, 300 ms remain. The clamp below matters because a
            // negative value would turn into poll's unlimited wait.
            remaining = timeoutMs - (processClockMs() - start);
            if (remaining < 0) {
                remaining = 0;
            }
        }
    }
}

}  // namespace

bool waitAnyReadable(const std::vector<int>& fds, int32_t timeoutMs) {
    std::vector<pollfd> entries;
    entries.reserve(fds.size());
    for (const int fd : fds) {
        entries.push_back({fd, POLLIN, 0});
    }
    // A negative timeout only looks here, whereas waitFor would wait without limit.
    const int result = ::poll(entries.data(), entries.size(), timeoutMs < 0 ? 0 : timeoutMs);
    return result > 0;
}

bool startLibrary(LibraryUsers& users) {
    ++users.startups;
    return true;
}

int openStream() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        disableNagle(fd);
    }
    return fd;
}

bool waitReadable(int fd, int32_t timeoutMs) {
    return waitFor(fd, POLLIN, timeoutMs);
}

bool waitWritable(int fd, int32_t timeoutMs) {
    return waitFor(fd, POLLOUT, timeoutMs);
}

long receiveSome(int fd, uint8_t* buffer, size_t capacity) {
    for (;;) {
        // MSG_DONTWAIT affects this one call. Since -1 stands for both an empty socket and an
        // error, a caller that must tell them apart needs errno.
        const ssize_t n = ::recv(fd, buffer, capacity, MSG_DONTWAIT);
        if (n >= 0) {
            return static_cast<long>(n);
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}

size_t sendBounded(int fd, const uint8_t* data, size_t size, int32_t timeoutMs) {
    const int32_t start = processClockMs();
    size_t sent = 0;
    while (sent < size) {
        // The send comes before any look at the clock, so even a timeout of 0 hands over what fits
        // at once. MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE.
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // One budget covers the whole message: if 600 of 1000 bytes go out and the buffer is
            // full after 30 of 100 ms, the wait is at most 70 ms. If no room appears, 600 is
            // returned.
            const int32_t remaining = timeoutMs - (processClockMs() - start);
            if (remaining > 0 && waitWritable(fd, remaining)) {
                continue;
            }
        }
        break;  // peer gone, socket error, or no room in time
    }
    return sent;
}

void shutdownAndClose(int fd) {
    ::shutdown(fd, SHUT_WR);
    closeSocket(fd);
}

void closeSocket(int fd) {
    // Retrying close after EINTR could close a descriptor reused by then; Linux has
    // released it already.
    ::close(fd);
}

int hostAddressFamily() {
    // Zero-filled and passed one byte short, so a truncated name still ends in a null character.
    char name[100] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        return AF_INET;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) {
        return AF_INET;  // the name does not resolve (common in containers)
    }
    // Read before freeaddrinfo releases the list it lives in.
    const int family = found->ai_family;
    ::freeaddrinfo(found);
    return family;
}

bool bindAndListen(int fd, int family, int port, int backlog, const std::string& bindTo) {
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = static_cast<sa_family_t>(family);
    // Port 0 lets the system pick a free port, which localPort can then report.
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // A given address overwrites the wildcard set above. On failure the descriptor stays open for
    // the caller to close.
    if (!bindTo.empty() && ::inet_pton(AF_INET, bindTo.c_str(), &address.sin_addr) != 1) {
        return false;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return false;
    }
    ::listen(fd, backlog);
    // A client that gives up between the readability check and accept must not leave
    // accept waiting for the next one.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return true;
}

int acceptPending(int listenFd) {
    for (;;) {
        // The listener was made non-blocking by bindAndListen, so an empty queue gives -1 at once.
        // The flag sets close-on-exec in the same step, leaving no gap in which another thread's
        // fork and exec could inherit the socket.
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            disableNagle(fd);
            return fd;
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}

void limitBuffers(int fd, int bytes) {
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

int localPort(int fd) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return -1;
    }
    return ntohs(address.sin_port);
}

namespace {

// The platform-neutral reason for a connect's errno.
ConnectFailure failureOf(int error) {
    // Takes errno from connect itself as well as the SO_ERROR value of a connect that finished
    // later.
    switch (error) {
        case ECONNREFUSED:
            return ConnectFailure::Refused;
        case ETIMEDOUT:
            return ConnectFailure::TimedOut;
        case ENETUNREACH:
        case EHOSTUNREACH:
        case EADDRNOTAVAIL:
            return ConnectFailure::Unreachable;
        default:
            return ConnectFailure::Other;
    }
}

}  // namespace

bool connectIPv4(int fd, const std::string& dottedAddress, int port, ConnectFailure* failure) {
    ConnectFailure ignored = ConnectFailure::None;
    // Binding to a local when no pointer is given lets every path below set the reason without a
    // null check.
    ConnectFailure& why = failure != nullptr ? *failure : ignored;
    why = ConnectFailure::None;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_aton(dottedAddress.c_str(), &address.sin_addr) == 0) {
        why = ConnectFailure::NotAnAddress;
        return false;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return true;
    }
    if (errno != EINTR) {
        why = failureOf(errno);
        return false;
    }
    // An interrupted connect goes on in the background: wait for its outcome.
    if (!waitWritable(fd, -1)) {
        why = ConnectFailure::Other;
        return false;
    }
    // A socket turns writable when its connect fails, too, so only SO_ERROR tells the outcome: 0
    // means connected, while ECONNREFUSED, for instance, becomes Refused.
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        why = ConnectFailure::Other;
        return false;
    }
    if (error != 0) {
        why = failureOf(error);
        return false;
    }
    return true;
}

}  // namespace ORVEX::wire::sockets
