// The socket layer on Windows Sockets 2. A SOCKET handle is carried as the layer's int (the
// system hands out small handle values; INVALID_SOCKET becomes -1). Every socket is switched
// to non-blocking mode when it is made, so a read or a send never waits by itself: the waits
// are the bounded `select` calls below.

#include "wire/SocketLayer.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>

#include "util/DeadlineTimer.h"

namespace ORVEX::wire::sockets {

namespace {

SOCKET handleOf(int fd) {
    return fd < 0 ? INVALID_SOCKET : static_cast<SOCKET>(fd);
}

int fdOf(SOCKET socket) {
    return socket == INVALID_SOCKET ? -1 : static_cast<int>(socket);
}

// The ends that started the library; each is released once at process exit.
constexpr int kMaxEnds = 4;
LibraryUsers* startedEnds[kMaxEnds] = {};
int startedEndCount = 0;

void releaseLibraries() {
    for (int i = 0; i < startedEndCount; ++i) {
        if (startedEnds[i]->startups > 0) {
            ::WSACleanup();
        }
    }
}

void registerRelease(LibraryUsers& users) {
    for (int i = 0; i < startedEndCount; ++i) {
        if (startedEnds[i] == &users) {
            return;
        }
    }
    if (startedEndCount == 0) {
        std::atexit(releaseLibraries);
    }
    if (startedEndCount < kMaxEnds) {
        startedEnds[startedEndCount++] = &users;
    }
}

// Small request/answer messages: sending each one at once matters more than packing them.
void disableNagle(SOCKET socket) {
    const BOOL on = TRUE;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

void makeNonBlocking(SOCKET socket) {
    u_long on = 1;
    ::ioctlsocket(socket, FIONBIO, &on);
}

// Waits up to timeoutMs (negative: without limit) until the socket is readable (or writable
// when `forWriting`) or has an error pending.
bool waitFor(int fd, bool forWriting, int32_t timeoutMs) {
    const SOCKET socket = handleOf(fd);
    if (socket == INVALID_SOCKET) {
        return false;
    }
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(socket, &ready);
    FD_SET(socket, &failed);
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    const int result = ::select(0, forWriting ? nullptr : &ready, forWriting ? &ready : nullptr,
                                &failed, timeoutMs < 0 ? nullptr : &limit);
    return result > 0;
}

}  // namespace

bool startLibrary(LibraryUsers& users) {
    registerRelease(users);
    ++users.startups;
    if (users.startups > 1) {
        return true;
    }
    WSADATA data{};
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        --users.startups;  // a later call tries again
        return false;
    }
    if (data.wVersion != MAKEWORD(2, 2)) {
        ::WSACleanup();
        --users.startups;
        return false;
    }
    return true;
}

int openStream() {
    // Not inherited by programs this one starts, like close-on-exec elsewhere.
    const SOCKET socket =
        ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET) {
        return -1;
    }
    disableNagle(socket);
    makeNonBlocking(socket);
    return fdOf(socket);
}

bool waitReadable(int fd, int32_t timeoutMs) {
    return waitFor(fd, false, timeoutMs);
}

bool waitWritable(int fd, int32_t timeoutMs) {
    return waitFor(fd, true, timeoutMs);
}

bool waitAnyReadable(const std::vector<int>& fds, int32_t timeoutMs) {
    if (timeoutMs < 0) {
        timeoutMs = 0;
    }
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    for (const int fd : fds) {
        if (fd >= 0 && ready.fd_count < FD_SETSIZE) {
            FD_SET(handleOf(fd), &ready);
            FD_SET(handleOf(fd), &failed);
        }
    }
    if (ready.fd_count == 0) {
        // select refuses an empty set.
        ::Sleep(static_cast<DWORD>(timeoutMs));
        return false;
    }
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    return ::select(0, &ready, nullptr, &failed, &limit) > 0;
}

long receiveSome(int fd, uint8_t* buffer, size_t capacity) {
    const int wanted = capacity > 0x7fffffff ? 0x7fffffff : static_cast<int>(capacity);
    const int n = ::recv(handleOf(fd), reinterpret_cast<char*>(buffer), wanted, 0);
    return n == SOCKET_ERROR ? -1 : static_cast<long>(n);
}

size_t sendBounded(int fd, const uint8_t* data, size_t size, int32_t timeoutMs) {
    const int32_t start = processClockMs();
    size_t sent = 0;
    while (sent < size) {
        const size_t left = size - sent;
        const int chunk = left > 0x7fffffff ? 0x7fffffff : static_cast<int>(left);
        const int n = ::send(handleOf(fd), reinterpret_cast<const char*>(data + sent), chunk, 0);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK) {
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
    ::shutdown(handleOf(fd), SD_SEND);
    closeSocket(fd);
}

void closeSocket(int fd) {
    ::closesocket(handleOf(fd));
}

int hostAddressFamily() {
    char name[100] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        return AF_INET;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) {
        return AF_INET;
    }
    const int family = found->ai_family;
    ::freeaddrinfo(found);
    return family;
}

bool bindAndListen(int fd, int family, int port, int backlog, const std::string& bindTo) {
    // No SO_REUSEADDR: on Windows it would let a second server bind a port already in use.
    sockaddr_in address{};
    address.sin_family = static_cast<ADDRESS_FAMILY>(family);
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!bindTo.empty() && ::inet_pton(AF_INET, bindTo.c_str(), &address.sin_addr) != 1) {
        return false;
    }
    if (::bind(handleOf(fd), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return false;
    }
    ::listen(handleOf(fd), backlog);
    return true;
}

int acceptPending(int listenFd) {
    const SOCKET socket = ::accept(handleOf(listenFd), nullptr, nullptr);
    if (socket == INVALID_SOCKET) {
        return -1;
    }
    ::SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
    disableNagle(socket);
    makeNonBlocking(socket);
    return fdOf(socket);
}

void limitBuffers(int fd, int bytes) {
    const char* value = reinterpret_cast<const char*>(&bytes);
    ::setsockopt(handleOf(fd), SOL_SOCKET, SO_SNDBUF, value, sizeof bytes);
    ::setsockopt(handleOf(fd), SOL_SOCKET, SO_RCVBUF, value, sizeof bytes);
}

int localPort(int fd) {
    sockaddr_in address{};
    int size = sizeof address;
    if (fd < 0 || ::getsockname(handleOf(fd), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return -1;
    }
    return ntohs(address.sin_port);
}

namespace {

// The platform-neutral reason for a connect's Winsock error.
ConnectFailure failureOf(int error) {
    switch (error) {
        case WSAECONNREFUSED:
            return ConnectFailure::Refused;
        case WSAETIMEDOUT:
            return ConnectFailure::TimedOut;
        case WSAENETUNREACH:
        case WSAEHOSTUNREACH:
        case WSAEADDRNOTAVAIL:
            return ConnectFailure::Unreachable;
        default:
            return ConnectFailure::Other;
    }
}

}  // namespace

bool connectIPv4(int fd, const std::string& dottedAddress, int port, ConnectFailure* failure) {
    ConnectFailure ignored = ConnectFailure::None;
    ConnectFailure& why = failure != nullptr ? *failure : ignored;
    why = ConnectFailure::None;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    // inet_addr reads the same forms as elsewhere ("127.1" too); its failure value is also
    // the broadcast address, which is therefore taken only when written out.
    address.sin_addr.s_addr = ::inet_addr(dottedAddress.c_str());
    if (address.sin_addr.s_addr == INADDR_NONE && dottedAddress != "255.255.255.255") {
        why = ConnectFailure::NotAnAddress;
        return false;
    }
    if (::connect(handleOf(fd), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return true;
    }
    const int started = ::WSAGetLastError();
    if (started != WSAEWOULDBLOCK) {
        why = failureOf(started);
        return false;
    }
    // The socket does not block: wait for the outcome as a blocking connect would.
    if (!waitWritable(fd, -1)) {
        why = ConnectFailure::Other;
        return false;
    }
    int error = 0;
    int size = sizeof error;
    if (::getsockopt(handleOf(fd), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) !=
        0) {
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
