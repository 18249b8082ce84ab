/*
 * Drives the simulator over one connection in blocking request-and-answer steps, so connect() has
 * to succeed before anything else is called. Sensor and event polls go through sendRequest, which
 * stamps them with a number from the shared counter, and their answers are checked against that
 * number. createRobot and scanStatus carry no number and go by the message type alone.
 */
#include "tests/support/Controller.h"

#include <chrono>
#include <thread>

#include "tests/support/SimulatorRun.h"
#include "util/DeadlineTimer.h"
#include "wire/Client.h"
#include "wire/MessageType.h"
#include "wire/Messages.h"
#include "wire/NetMessage.h"

namespace ORVEX::support {

using wire::MessageType;
using wire::NetMessage;

bool Controller::connect(int timeoutMs) {
    return connect(timeoutMs, kSimulatorPort);
}

bool Controller::connect(int timeoutMs, int port) {
    DeadlineTimer timer(timeoutMs);
    timer.start();
    for (;;) {
        // The attempt comes before the expiry check, so a timeout of 0 still gets its one try.
        if (wire::connect(connection, "127.0.0.1", port)) {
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
    wire::encode(wire::CreateRobotRequest{static_cast<int8_t>(type)}, m);
    if (!connection.send(m) || !wire::awaitReply(connection, m, MessageType::CreateRobot)) {
        return -1;
    }
    wire::CreateRobotAnswer answer;
    wire::decode(m, answer);
    return answer.robotId;
}

bool Controller::pollPose(int robotId, Pose& pose) {
    const int number = sendPollSensors(robotId);
    // -1 can stand for a failed send because request numbers start at 101.
    return number >= 0 && awaitPose(number, pose);
}

bool Controller::pollPose(int robotId) {
    Pose ignored;
    return pollPose(robotId, ignored);
}

int32_t Controller::sendRequest(MessageType type, int robotId) {
    NetMessage m;
    // Raised before the send, so a failed send uses up its number too and a later request cannot
    // be confused with it.
    const int32_t number = ++requestNumber_;
    wire::encode(type, wire::PollRequest{robotId, number}, m);
    return connection.send(m) ? number : -1;
}

int Controller::sendPollSensors(int robotId) {
    return sendRequest(MessageType::PollSensors, robotId);
}

bool Controller::awaitPose(int32_t requestNumber, Pose& pose) {
    NetMessage m;
    wire::SensorReport report;
    DeadlineTimer timer(connection.replyWaitMs);
    timer.start();
    // Checked between reports, so a run of outdated ones cannot keep the loop going. Waiting for
    // 105, a late 103 is dropped and the wait goes on, while 106 gives false at once.
    while (!timer.expired()) {
        if (!wire::awaitReply(connection, m, MessageType::PollSensors)) {
            return false;
        }
        const int32_t number = wire::answerRequestNumber(m);
        if (number == requestNumber) {
            if (!wire::decode(m, report)) {
                return false;
            }
            pose.heading = report.heading;
            pose.y = report.y;
            pose.x = report.x;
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
    wire::EventReport report;
    const int32_t number = sendRequest(MessageType::PollEvents, robotId);
    if (number < 0 || !wire::awaitReply(connection, m, MessageType::PollEvents) ||
        !wire::decode(m, report) || report.requestNumber != number) {
        return false;
    }
    // Reached after the send, the wait, the decoding and the number check have all passed, so a
    // false return leaves `events` as it was.
    for (const wire::EventReport::Event& reported : report.events) {  // oldest first
        Event e;
        e.x = reported.fields.x;
        e.y = reported.fields.y;
        e.code = reported.fields.code;
        e.creator = reported.fields.creator;
        e.bearing = reported.fields.bearing;
        events.push_back(e);
    }
    return true;
}

bool Controller::scanStatus(int robotId) {
    NetMessage m;
    wire::encode(MessageType::GetScanStatus, wire::RobotRequest{robotId}, m);
    return connection.send(m) && wire::awaitReply(connection, m, MessageType::GetScanStatus);
}

}  // namespace ORVEX::support
