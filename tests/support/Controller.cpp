#include "tests/support/Controller.h"

#include <chrono>
#include <thread>

#include "net/Client.h"
#include "net/MessageType.h"
#include "net/NetMessage.h"
#include "tests/support/SimulatorRun.h"
#include "util/DeadlineTimer.h"

namespace ORVEX::support {

using net::MessageType;
using net::NetMessage;

bool Controller::connect(int timeoutMs) {
    return connect(timeoutMs, kSimulatorPort);
}

bool Controller::connect(int timeoutMs, int port) {
    DeadlineTimer timer(timeoutMs);
    timer.start();
    for (;;) {
        if (net::connect(connection, "127.0.0.1", port)) {
            return true;
        }
        if (timer.expired()) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

int Controller::createRobot(int type) {
    NetMessage m;
    m.begin(MessageType::CreateRobot);
    m.pushByte(static_cast<uint8_t>(type));
    m.pushByte(NetMessage::kTail);
    if (!connection.send(m) || !net::awaitReply(connection, m, MessageType::CreateRobot)) {
        return -1;
    }
    return m.popInt();
}

bool Controller::pollPose(int robotId, Pose& pose) {
    const int number = sendPollSensors(robotId);
    return number >= 0 && awaitPose(number, pose);
}

bool Controller::pollPose(int robotId) {
    Pose ignored;
    return pollPose(robotId, ignored);
}

int32_t Controller::sendRequest(MessageType type, int robotId) {
    NetMessage m;
    const int32_t number = ++requestNumber_;
    m.begin(type);
    m.pushInt(robotId);
    m.pushInt(number);
    m.pushByte(NetMessage::kTail);
    return connection.send(m) ? number : -1;
}

int Controller::sendPollSensors(int robotId) {
    return sendRequest(MessageType::PollSensors, robotId);
}

bool Controller::awaitPose(int32_t requestNumber, Pose& pose) {
    NetMessage m;
    DeadlineTimer timer(connection.replyWaitMs);
    timer.start();
    while (!timer.expired()) {
        if (!net::awaitReply(connection, m, MessageType::PollSensors)) {
            return false;
        }
        const int32_t number = m.popInt();
        if (number == requestNumber) {
            pose.heading = m.popFloat();
            pose.y = m.popFloat();
            pose.x = m.popFloat();
            return true;
        }
        if (number > requestNumber) {
            return false;
        }
    }
    return false;
}

bool Controller::pollEvents(int robotId, std::vector<Event>& events) {
    NetMessage m;
    const int32_t number = sendRequest(MessageType::PollEvents, robotId);
    if (number < 0 || !net::awaitReply(connection, m, MessageType::PollEvents) ||
        m.popInt() != number) {
        return false;
    }
    // Written oldest first, so taken off newest first.
    const int count = m.popInt();
    std::vector<Event> received(count > 0 ? count : 0);
    for (int i = count - 1; i >= 0; --i) {
        const int pairs = static_cast<int8_t>(m.popByte());
        for (int p = 0; p < pairs; ++p) {
            m.popInt();
            m.popInt();
        }
        Event& e = received[i];
        e.bearing = m.popInt();
        e.creator = static_cast<int8_t>(m.popByte());
        m.popInt();  // lastMoveParam
        m.popInt();  // lastMove
        e.code = m.popInt();
        e.y = m.popFloat();
        e.x = m.popFloat();
    }
    events.insert(events.end(), received.begin(), received.end());
    return true;
}

bool Controller::scanStatus(int robotId) {
    NetMessage m;
    m.begin(MessageType::GetScanStatus);
    m.pushInt(robotId);
    m.pushByte(NetMessage::kTail);
    return connection.send(m) && net::awaitReply(connection, m, MessageType::GetScanStatus);
}

}  // namespace ORVEX::support
