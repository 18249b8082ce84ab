/*
 * Plays the simulator's side of one connection on its own thread. The constructor opens the
 * listening socket before the thread starts, so the port is known and a client can connect at
 * once. serve() accepts one peer, then receives, records, runs the script and sends its answers
 * until `stop_` is set. The test's thread reads the record through requests() and
 * waitForRequests(), so `mutex_` guards `requests_` on both sides.
 */
#include "tests/robotlib/FakeSimulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "wire/Connection.h"

namespace ORVEX::robotlib::testing {

std::string hexBytes(const wire::NetMessage& message) {
    std::string text;
    char byte[4];
    for (int32_t i = 0; i < message.length; ++i) {
        std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", message.data[i]);
        text += byte;
    }
    return text;
}

FakeSimulator::FakeSimulator(Script script) : script_(std::move(script)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname then tells which one.
    address.sin_port = 0;
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listenFd_, 1);
    socklen_t size = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

FakeSimulator::~FakeSimulator() {
    // Set before the join, or serve() would not end. The socket is closed last because that thread
    // still polls it.
    stop_ = true;
    thread_.join();
    ::close(listenFd_);
}

std::vector<wire::NetMessage> FakeSimulator::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

bool FakeSimulator::waitForRequests(size_t count) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (requests_.size() >= count) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void FakeSimulator::serve() {
    pollfd waiting{listenFd_, POLLIN, 0};
    // The 10 ms time-out lets the loop notice `stop_` even when no client connects.
    while (!stop_ && ::poll(&waiting, 1, 10) <= 0) {
    }
    if (stop_) {
        return;
    }
    wire::Connection peer;
    peer.socket = ::accept(listenFd_, nullptr, nullptr);
    while (!stop_) {
        peer.receive();
        wire::NetMessage request;
        if (peer.nextMessage(request) == -1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        {
            // Recorded before it is answered, so a client that has its answer finds its request in
            // requests(). The lock ends before the script runs, which may sleep.
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
        }
        for (wire::NetMessage& answer : script_(request)) {
            peer.send(answer);
        }
    }
}

}  // namespace ORVEX::robotlib::testing
