// The socket layer in a web page: the programs of one page (the simulator on the page's main
// thread, interpreters in Web Workers) reach each other through the in-page network of
// SocketLayerWeb.js, which the build puts into each program's JavaScript. A socket is a
// descriptor of that network. Buffers, their limits and the back pressure of a peer that stops
// reading behave as they do over TCP (see SocketLayerWeb.js).
//
// Calls that wait sleep in a worker (the interpreter is built with ASYNCIFY, and the imports
// below that wait are listed in its ASYNCIFY_IMPORTS); on the page's main thread nothing may
// block, so there every wait only looks and returns. An import that slept is called again when
// the program resumes; it must then only hand back the sleep's result, before anything else.
//
// A page has no network: a connection reaches only a listener of the same page, at a loopback
// address; anything else fails with a line that says so.

#include <arpa/inet.h>
#include <emscripten/emscripten.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>

#include "wire/SocketLayer.h"

namespace {

// clang-format off
EM_JS(int, orvex_net_open, (), { return orvexNet.open(); });

EM_JS(void, orvex_net_close, (int fd), { orvexNet.close(fd); });

EM_JS(int, orvex_net_listen, (int fd, int port), { return orvexNet.listen(fd, port); });

EM_JS(int, orvex_net_accept, (int fd), { return orvexNet.accept(fd); });

EM_JS(int, orvex_net_local_port, (int fd), { return orvexNet.localPort(fd); });

EM_JS(void, orvex_net_limit_buffers, (int fd, int bytes), { orvexNet.limitBuffers(fd, bytes); });

// 1 when the descriptor is readable (`writing` 0) or has room to send (`writing` 1), waiting up
// to timeoutMs (negative: without limit) where the realm can sleep.
EM_JS(int, orvex_net_wait, (int fd, int writing, int timeoutMs), {
    if (orvexNet.canSleep && Asyncify.state === Asyncify.State.Rewinding) {
        return Asyncify.handleSleep(null);  // back from the sleep: its result
    }
    const ready = writing ? () => orvexNet.writable(fd) : () => orvexNet.readable(fd);
    if (ready() || timeoutMs === 0 || !orvexNet.canSleep) {
        return ready() ? 1 : 0;
    }
    return Asyncify.handleAsync(async () => (await orvexNet.until(ready, timeoutMs)) ? 1 : 0);
});

// 1 when any of the `count` descriptors at `fds` is readable, waiting as orvex_net_wait does.
EM_JS(int, orvex_net_wait_any, (const int* fds, int count, int timeoutMs), {
    if (orvexNet.canSleep && Asyncify.state === Asyncify.State.Rewinding) {
        return Asyncify.handleSleep(null);  // back from the sleep: its result
    }
    const list = Array.from(HEAP32.subarray(fds >> 2, (fds >> 2) + count));
    const ready = () => list.some((fd) => orvexNet.readable(fd));
    if (ready() || timeoutMs <= 0 || !orvexNet.canSleep) {
        return ready() ? 1 : 0;
    }
    return Asyncify.handleAsync(async () => (await orvexNet.until(ready, timeoutMs)) ? 1 : 0);
});

// Copies up to `capacity` received bytes to `buffer`: their count, 0 at the end of the stream,
// -1 when nothing is there.
EM_JS(int, orvex_net_receive, (int fd, uint8_t* buffer, int capacity), {
    const bytes = orvexNet.receive(fd, capacity);
    if (bytes === null) {
        return -1;
    }
    HEAPU8.set(bytes, buffer);
    return bytes.length;
});

// Hands `size` bytes at `data` to the peer, waiting for room up to timeoutMs in total where the
// realm can sleep. The number of bytes taken.
EM_JS(int, orvex_net_send, (int fd, const uint8_t* data, int size, int timeoutMs), {
    if (orvexNet.canSleep && Asyncify.state === Asyncify.State.Rewinding) {
        return Asyncify.handleSleep(null);  // back from the sleep: its result
    }
    let sent = orvexNet.sendNow(fd, HEAPU8.subarray(data, data + size));
    if (sent === size || timeoutMs <= 0 || !orvexNet.canSleep) {
        return sent;
    }
    return Asyncify.handleAsync(async () => {
        const deadline = performance.now() + timeoutMs;
        while (sent < size) {
            const left = deadline - performance.now();
            if (left <= 0 || !(await orvexNet.until(() => orvexNet.writable(fd), left))) {
                break;
            }
            const n = orvexNet.sendNow(fd, HEAPU8.subarray(data + sent, data + size));
            if (n === 0) {
                break;  // the peer is gone
            }
            sent += n;
        }
        return sent;
    });
});

// Connects `fd` to the listener on `port` of this page: 1 once it has accepted the connection
// into its backlog, 0 when nothing listens there (or the backlog is full).
EM_JS(int, orvex_net_connect, (int fd, int port), {
    if (orvexNet.canSleep && Asyncify.state === Asyncify.State.Rewinding) {
        return Asyncify.handleSleep(null);  // back from the sleep: its result
    }
    if (!orvexNet.startConnect(fd, port)) {
        return 0;
    }
    const state = orvexNet.connected(fd);
    if (state !== null || !orvexNet.canSleep) {
        return state ? 1 : 0;
    }
    return Asyncify.handleAsync(async () => {
        await orvexNet.until(() => orvexNet.connected(fd) !== null, orvexNet.connectWaitMs);
        return orvexNet.connected(fd) ? 1 : 0;
    });
});
// clang-format on

}  // namespace

namespace ORVEX::wire::sockets {

bool startLibrary(LibraryUsers& users) {
    ++users.startups;
    return true;
}

int openStream() {
    return orvex_net_open();
}

bool waitReadable(int fd, int32_t timeoutMs) {
    return orvex_net_wait(fd, 0, timeoutMs) != 0;
}

bool waitWritable(int fd, int32_t timeoutMs) {
    return orvex_net_wait(fd, 1, timeoutMs) != 0;
}

bool waitAnyReadable(const std::vector<int>& fds, int32_t timeoutMs) {
    return orvex_net_wait_any(fds.data(), static_cast<int>(fds.size()), timeoutMs) != 0;
}

long receiveSome(int fd, uint8_t* buffer, size_t capacity) {
    return orvex_net_receive(fd, buffer, static_cast<int>(capacity));
}

size_t sendBounded(int fd, const uint8_t* data, size_t size, int32_t timeoutMs) {
    if (size == 0) {
        return 0;
    }
    return static_cast<size_t>(orvex_net_send(fd, data, static_cast<int>(size), timeoutMs));
}

void shutdownAndClose(int fd) {
    orvex_net_close(fd);
}

void closeSocket(int fd) {
    orvex_net_close(fd);
}

int hostAddressFamily() {
    return AF_INET;
}

// A page's simulator has one listener inside the page; there is no address to choose.
bool bindAndListen(int fd, int, int port, int, const std::string&) {
    return orvex_net_listen(fd, port) >= 0;
}

int acceptPending(int listenFd) {
    return orvex_net_accept(listenFd);
}

void limitBuffers(int fd, int bytes) {
    orvex_net_limit_buffers(fd, bytes);
}

int localPort(int fd) {
    return fd < 0 ? -1 : orvex_net_local_port(fd);
}

bool connectIPv4(int fd, const std::string& dottedAddress, int port, ConnectFailure* failure) {
    auto failed = [failure](ConnectFailure why) {
        if (failure != nullptr) {
            *failure = why;
        }
        return false;
    };
    in_addr address{};
    if (::inet_aton(dottedAddress.c_str(), &address) == 0) {
        return failed(ConnectFailure::NotAnAddress);
    }
    if ((ntohl(address.s_addr) >> 24) != 127) {
        writeDiagnostic("A page reaches no other machine: " + dottedAddress +
                        " is not this page (use 127.0.0.1).\n");
        return failed(ConnectFailure::Unreachable);
    }
    if (orvex_net_connect(fd, port) == 0) {
        writeDiagnostic("Nothing listens on port " + std::to_string(port) +
                        " in this page; its simulator is on port 50010.\n");
        return failed(ConnectFailure::Refused);
    }
    return true;
}

}  // namespace ORVEX::wire::sockets
