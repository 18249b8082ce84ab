/*
 * Acts as a controller with one connection. Each request is built field by field in a NetMessage,
 * ended with the tail byte and sent, and awaitReply then puts the answer into the same object.
 * Connect has to succeed first, since the requests go out over that connection.
 */
#include "Probe.h"

#include <chrono>
#include <thread>

#include "net/Client.h"
#include "net/MessageType.h"
#include "net/NetMessage.h"
#include "util/DeadlineTimer.h"

namespace ORVEX::hostile {

using net::MessageType;
using net::NetMessage;

bool Probe::connect(int timeoutMs) {
    DeadlineTimer timer(timeoutMs);
    timer.start();
    for (;;) {
        if (net::connect(connection, "127.0.0.1", 50010)) {
            return true;
        }
        // Checked only after a failed attempt, so even a timeout of 0 tries once.
        if (timer.expired()) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

int Probe::createRobot(int type) {
    NetMessage m;
    m.begin(MessageType::CreateRobot);
    m.pushByte(static_cast<uint8_t>(type));
    m.pushByte(NetMessage::kTail);
    if (!connection.send(m) || !net::awaitReply(connection, m, MessageType::CreateRobot)) {
        return -1;
    }
    return m.popInt();
}

bool Probe::poll(int32_t robotId) {
    const int32_t number = ++requestNumber_;
    NetMessage m;
    m.begin(MessageType::PollSensors);
    m.pushInt(robotId);
    m.pushInt(number);
    m.pushByte(NetMessage::kTail);
    if (!connection.send(m)) {
        return false;
    }
    // Reports of earlier polls that timed out may still come first.
    DeadlineTimer timer(connection.replyWaitMs);
    timer.start();
    while (!timer.expired()) {
        if (!net::awaitReply(connection, m, MessageType::PollSensors)) {
            return false;
        }
        // Reports carry the number of their request: after a poll 1001 that timed out, poll 1002
        // may first meet 1001, which is skipped.
        if (m.popInt() == number) {
            return true;
        }
    }
    return false;
}

bool Probe::scanStatus(int32_t robotId) {
    NetMessage m;
    m.begin(MessageType::GetScanStatus);
    m.pushInt(robotId);
    m.pushByte(NetMessage::kTail);
    return connection.send(m) && net::awaitReply(connection, m, MessageType::GetScanStatus);
}

}  // namespace ORVEX::hostile
