#include "tests/support/SlotSequence.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "tests/support/Controller.h"

namespace ORVEX::support {
namespace {

// A plain blocking TCP connection to 127.0.0.1:`port`; -1 when nothing accepted it.
int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return -1;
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

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

int msUntilEleventhIsClosed(int port, int waitMs) {
    Controller first;
    if (!first.connect(5000, port) || first.createRobot(0) < 0) {
        return -1;
    }
    // The first seven bytes of a PollSensors request: its type, length and part of a field.
    const unsigned char half[] = {11, 0, 0, 0, 15, 0, 0};
    std::vector<int> holders;
    for (int i = 0; i < 9; ++i) {
        const int fd = connectTo(port);
        if (fd < 0 || ::send(fd, half, sizeof half, MSG_NOSIGNAL) != sizeof half) {
            return -1;
        }
        holders.push_back(fd);
    }
    sleepMs(300);
    first.connection.close();
    sleepMs(300);
    Controller second;
    if (!second.connect(5000, port) || second.createRobot(0) < 0) {
        return -1;
    }
    const auto start = std::chrono::steady_clock::now();
    const int eleventh = connectTo(port);
    int result = -1;
    if (eleventh >= 0) {
        pollfd waiting{eleventh, POLLIN, 0};
        char byte = 0;
        const auto elapsedMs = [&start] {
            return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - start)
                                        .count());
        };
        // A keep-alive would mean the eleventh was given a slot; only its end of stream counts.
        while (elapsedMs() < waitMs && ::poll(&waiting, 1, waitMs - elapsedMs()) == 1) {
            if (::recv(eleventh, &byte, 1, 0) <= 0) {
                result = elapsedMs();
                break;
            }
        }
        ::close(eleventh);
    }
    for (const int fd : holders) {
        ::close(fd);
    }
    return result;
}

}  // namespace ORVEX::support
