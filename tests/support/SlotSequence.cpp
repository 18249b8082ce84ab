#include "tests/support/SlotSequence.h"

#include <chrono>
#include <thread>
#include <vector>

#include "tests/support/Controller.h"
#include "tests/wire/RawSocket.h"

namespace ORVEX::support {

int msUntilEleventhIsClosed(int port, int waitMs) {
    using wire::testing::RawSocket;
    const auto sleepMs = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    Controller first;
    if (!first.connect(5000, port) || first.createRobot(0) < 0) {
        return -1;
    }
    // The first seven bytes of a PollSensors request: its type, length and part of a field.
    const std::vector<uint8_t> half = {11, 0, 0, 0, 15, 0, 0};
    std::vector<RawSocket> holders;
    for (int i = 0; i < 9; ++i) {
        holders.push_back(RawSocket::connectTo(port));
        if (!holders.back().valid() || !holders.back().write(half)) {
            return -1;
        }
    }
    sleepMs(300);
    first.connection.close();
    sleepMs(300);
    Controller second;
    if (!second.connect(5000, port) || second.createRobot(0) < 0) {
        return -1;
    }
    const auto start = std::chrono::steady_clock::now();
    const RawSocket eleventh = RawSocket::connectTo(port);
    // A keep-alive would mean the eleventh was given a slot; only its end of stream counts.
    if (!eleventh.valid() || !eleventh.peerClosed(waitMs)) {
        return -1;
    }
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count());
}

}  // namespace ORVEX::support
