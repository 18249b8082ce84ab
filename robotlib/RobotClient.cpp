#include "robotlib/RobotClient.h"

#include <cmath>

#include "net/Client.h"
#include "util/DeadlineTimer.h"
#include "util/NextId.h"

namespace ORVEX::robotlib {

namespace {

using net::MessageType;
using net::NetMessage;

// The smallest event in an event report: x, y, code, last move, its parameter, creator,
// bearing and the snapshot count, without snapshot pairs.
constexpr int32_t kMinEventBytes = 4 + 4 + 4 + 4 + 4 + 1 + 4 + 1;

// Restores a connection's reply wait when a shortened wait is over.
class ReplyWaitGuard {
  public:
    explicit ReplyWaitGuard(net::Connection& connection)
        : connection_(connection), saved_(connection.replyWaitMs) {}
    ~ReplyWaitGuard() { connection_.replyWaitMs = saved_; }
    ReplyWaitGuard(const ReplyWaitGuard&) = delete;
    ReplyWaitGuard& operator=(const ReplyWaitGuard&) = delete;

  private:
    net::Connection& connection_;
    int32_t saved_;
};

}  // namespace

RobotEntry* RobotClient::findEntry(const std::string& name) {
    for (RobotEntry& entry : robots_) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

bool RobotClient::connect(const std::string& address, int port) {
    return net::connect(connection_, address, port);
}

void RobotClient::disconnect() {
    net::close(connection_);
    robots_.clear();
}

void RobotClient::send(NetMessage& message) {
    if (connection_.isOpen()) {
        connection_.send(message);
    }
}

bool RobotClient::awaitReport(NetMessage& out, MessageType type, int32_t requestNumber) {
    ReplyWaitGuard guard(connection_);
    const int32_t deadline = processClockMs() + connection_.replyWaitMs;
    for (;;) {
        if (!net::awaitReply(connection_, out, type)) {
            return false;
        }
        if (out.popInt() == requestNumber) {
            return true;
        }
        // A late answer to an earlier poll: drop it and wait for our own in the time left.
        const int32_t remaining = deadline - processClockMs();
        if (remaining <= 0) {
            return false;
        }
        connection_.replyWaitMs = remaining;
    }
}

bool RobotClient::addRobot(const std::string& name, int8_t type) {
    NetMessage message;
    message.begin(MessageType::CreateRobot);
    message.pushByte(static_cast<uint8_t>(type));
    message.pushByte(NetMessage::kTail);
    send(message);
    if (!net::awaitReply(connection_, message, MessageType::CreateRobot)) {
        return false;
    }
    RobotEntry entry;
    entry.name = name;
    entry.robotId = message.popInt();
    robots_.push_back(std::move(entry));
    return true;
}

bool RobotClient::addSensor(const std::string& robotName, SensorKind kind,
                            const std::string& sensorName, const SensorParameters& parameters) {
    RobotEntry* entry = findEntry(robotName);
    if (entry == nullptr) {
        return false;
    }
    NetMessage message;
    message.begin(MessageType::AddSensor);
    switch (kind) {
        case SensorKind::IR:
            message.pushFloat(parameters.angle);
            message.pushFloat(parameters.range);
            break;
        case SensorKind::IR360:
            message.pushByte(parameters.sweeping ? 1 : 0);
            message.pushFloat(parameters.angle);
            message.pushFloat(parameters.range);
            break;
        case SensorKind::Proximity:
            message.pushFloat(parameters.range);
            message.pushInt(parameters.sector);
            break;
        case SensorKind::Light:
        case SensorKind::Line:
            message.pushFloat(parameters.distance);
            message.pushFloat(parameters.angle);
            break;
    }
    message.pushByte(static_cast<uint8_t>(kind));
    message.pushInt(entry->robotId);
    message.pushByte(NetMessage::kTail);
    send(message);
    if (!net::awaitReply(connection_, message, MessageType::AddSensor)) {
        return false;
    }
    // The wait may not move records (nothing else runs meanwhile), so `entry` is still valid.
    SensorEntry sensor;
    sensor.name = sensorName;
    sensor.id = message.popInt();
    entry->sensors.push_back(std::move(sensor));
    return true;
}

bool RobotClient::sendMove(const std::string& robotName, int8_t code) {
    const RobotEntry* entry = findEntry(robotName);
    if (entry == nullptr) {
        return false;
    }
    NetMessage message;
    message.begin(MessageType::Move);
    message.pushByte(static_cast<uint8_t>(code));
    message.pushByte(0);  // the move parameter
    message.pushInt(entry->robotId);
    message.pushByte(NetMessage::kTail);
    send(message);
    return true;
}

bool RobotClient::sendSignal(const std::string& robotName, float reach, int8_t creator,
                             int32_t code, float red, float green, float blue) {
    const RobotEntry* entry = findEntry(robotName);
    if (entry == nullptr) {
        return false;
    }
    NetMessage message;
    message.begin(MessageType::Signal);
    message.pushFloat(red);
    message.pushFloat(green);
    message.pushFloat(blue);
    message.pushInt(code);
    message.pushFloat(reach);
    message.pushByte(static_cast<uint8_t>(creator));
    message.pushInt(entry->robotId);
    message.pushByte(NetMessage::kTail);
    send(message);
    return true;
}

bool RobotClient::pollSensors(const std::string& robotName) {
    RobotEntry* entry = findEntry(robotName);
    if (entry == nullptr) {
        return false;
    }
    const int32_t requestNumber = nextId();
    NetMessage message;
    message.begin(MessageType::PollSensors);
    message.pushInt(entry->robotId);
    message.pushInt(requestNumber);
    message.pushByte(NetMessage::kTail);
    send(message);
    if (!awaitReport(message, MessageType::PollSensors, requestNumber)) {
        return false;
    }
    entry->heading = message.popFloat();
    entry->y = message.popFloat();
    entry->x = message.popFloat();
    entry->robotCollision = message.popByte() == 1;
    entry->trackCollision = message.popByte() == 1;
    // The pairs come last sensor first.
    const int count = static_cast<int8_t>(message.popByte());
    for (int i = 0; i < count; ++i) {
        const int32_t id = message.popInt();
        SensorEntry* sensor = nullptr;
        for (SensorEntry& candidate : entry->sensors) {
            if (candidate.id == id) {
                sensor = &candidate;
                break;
            }
        }
        if (sensor == nullptr) {
            return false;
        }
        sensor->value = message.popInt();
    }
    return true;
}

bool RobotClient::pollEvents(const std::string& robotName) {
    RobotEntry* entry = findEntry(robotName);
    if (entry == nullptr) {
        return false;
    }
    const int32_t requestNumber = nextId();
    NetMessage message;
    message.begin(MessageType::PollEvents);
    message.pushInt(entry->robotId);
    message.pushInt(requestNumber);
    message.pushByte(NetMessage::kTail);
    send(message);
    if (!awaitReport(message, MessageType::PollEvents, requestNumber)) {
        return false;
    }
    const int32_t count = message.popInt();
    // A count the message cannot hold comes from a broken report: refuse it rather than
    // reading header bytes and zeros as events (an unchecked count could also run the loop
    // for billions of rounds).
    if (count > (message.length - NetMessage::kHeaderSize) / kMinEventBytes) {
        return false;
    }
    // The report lists the events oldest first and is read from its end, so the events of
    // one report enter the queue newest first.
    for (int32_t i = 0; i < count; ++i) {
        EventData event;
        const int pairs = static_cast<int8_t>(message.popByte());
        for (int k = 0; k < pairs; ++k) {
            SensorEntry reading;
            reading.value = message.popInt();
            reading.id = message.popInt();
            for (const SensorEntry& sensor : entry->sensors) {
                if (sensor.id == reading.id) {
                    reading.name = sensor.name;
                    break;
                }
            }
            event.snapshot.push_back(std::move(reading));
        }
        event.direction = message.popInt();
        event.creator = static_cast<int8_t>(message.popByte());
        event.lastMoveParam = message.popInt();
        event.lastMoveCommand = message.popInt();
        event.type = message.popInt();
        event.y = message.popFloat();
        event.x = message.popFloat();
        entry->events.push_back(std::move(event));
    }
    return true;
}

int32_t RobotClient::sensorValue(const std::string& robotName, const std::string& sensorName) {
    const RobotEntry* entry = findEntry(robotName);
    if (entry == nullptr) {
        return 0;
    }
    // The collision names come first, so a sensor labelled with one of them is unreadable.
    if (sensorName == "trackCollision") {
        return entry->trackCollision ? 1 : 0;
    }
    if (sensorName == "robotCollision") {
        return entry->robotCollision ? 1 : 0;
    }
    if (sensorName == "collision") {
        return entry->trackCollision || entry->robotCollision ? 1 : 0;
    }
    for (const SensorEntry& sensor : entry->sensors) {
        if (sensor.name == sensorName) {
            return sensor.value;
        }
    }
    return 0;
}

bool RobotClient::hasEvents(const std::string& robotName) {
    const RobotEntry* entry = findEntry(robotName);
    return entry != nullptr && !entry->events.empty();
}

void RobotClient::takeEvent(const std::string& robotName, EventData& out) {
    RobotEntry* entry = findEntry(robotName);
    if (entry == nullptr || entry->events.empty()) {
        return;
    }
    out = std::move(entry->events.front());
    entry->events.pop_front();
}

bool RobotClient::pose(const std::string& robotName, PoseField field, double& value) {
    const RobotEntry* entry = findEntry(robotName);
    if (entry == nullptr) {
        return false;
    }
    switch (field) {
        case PoseField::X:
            value = entry->x;
            break;
        case PoseField::Y:
            value = entry->y;
            break;
        case PoseField::Heading:
            value = entry->heading;
            break;
    }
    return true;
}

bool RobotClient::sendDrive(const std::string& robotName, double forward, double turn) {
    const RobotEntry* entry = findEntry(robotName);
    if (entry == nullptr || !std::isfinite(forward) || !std::isfinite(turn)) {
        return false;
    }
    NetMessage message;
    message.begin(MessageType::SetDrive);
    message.pushFloat(static_cast<float>(forward / kUnitsPerSecondAtForward1));
    message.pushFloat(static_cast<float>(turn / kDegreesPerSecondAtTurn1));
    message.pushInt(entry->robotId);
    message.pushByte(NetMessage::kTail);
    send(message);
    return true;
}

bool RobotClient::sendSay(const std::string& robotName, const std::string& text) {
    const RobotEntry* entry = findEntry(robotName);
    if (entry == nullptr) {
        return false;
    }
    NetMessage message;
    message.begin(MessageType::Say);
    message.pushString(text);  // the first 127 characters
    message.pushInt(entry->robotId);
    message.pushByte(NetMessage::kTail);
    send(message);
    return true;
}

bool RobotClient::sendSensorTarget(const std::string& robotName, const std::string& sensorName,
                                   float first, float second) {
    const RobotEntry* entry = findEntry(robotName);
    if (entry == nullptr) {
        return false;
    }
    const SensorEntry* sensor = nullptr;
    for (const SensorEntry& candidate : entry->sensors) {
        if (candidate.name == sensorName) {
            sensor = &candidate;
            break;
        }
    }
    if (sensor == nullptr) {
        return false;
    }
    NetMessage message;
    message.begin(MessageType::SetSensorTarget);
    message.pushFloat(first);
    message.pushFloat(second);
    message.pushInt(sensor->id);
    message.pushInt(entry->robotId);
    message.pushByte(NetMessage::kTail);
    send(message);
    return true;
}

bool RobotClient::sendRobotRequest(const std::string& robotName, MessageType type) {
    const RobotEntry* entry = findEntry(robotName);
    if (entry == nullptr) {
        return false;
    }
    NetMessage message;
    message.begin(type);
    message.pushInt(entry->robotId);
    message.pushByte(NetMessage::kTail);
    send(message);
    return true;
}

bool RobotClient::enableScanner(const std::string& robotName) {
    return sendRobotRequest(robotName, MessageType::EnableScanner);
}

bool RobotClient::startScan(const std::string& robotName) {
    return sendRobotRequest(robotName, MessageType::StartScan);
}

bool RobotClient::chooseDirection(const std::string& robotName, int32_t k) {
    const RobotEntry* entry = findEntry(robotName);
    if (entry == nullptr || k < 0) {
        return false;
    }
    NetMessage message;
    message.begin(MessageType::ChooseDirection);
    message.pushInt(k);
    message.pushInt(entry->robotId);
    message.pushByte(NetMessage::kTail);
    send(message);
    return true;
}

ScanState RobotClient::scanStatus(const std::string& robotName) {
    NetMessage message;
    if (!sendRobotRequest(robotName, MessageType::GetScanStatus) ||
        !net::awaitReply(connection_, message, MessageType::GetScanStatus)) {
        return ScanState::NoAnswer;
    }
    const bool idle = message.popByte() == 1;
    const bool blocked = message.popByte() == 1;
    if (!idle) {
        return ScanState::Busy;
    }
    return blocked ? ScanState::Blocked : ScanState::Idle;
}

bool RobotClient::scanCell(const std::string& robotName, int32_t k, int32_t& value) {
    NetMessage message;
    if (!sendRobotRequest(robotName, MessageType::GetScanCells) ||
        !net::awaitReply(connection_, message, MessageType::GetScanCells)) {
        return false;
    }
    if (message.popByte() != 1) {
        return false;  // a sweep is in progress
    }
    const int32_t count = message.popInt();
    // The cells follow, cell 0 first; a count the message cannot hold is not believed.
    if (k < 0 || k >= count || count > (message.length - NetMessage::kHeaderSize) / 4) {
        return false;
    }
    for (int32_t i = 0; i < k; ++i) {
        message.popInt();
    }
    value = message.popInt();
    return true;
}

bool RobotClient::clock(double& seconds) {
    const int32_t requestNumber = nextId();
    NetMessage message;
    message.begin(MessageType::GetClock);
    message.pushInt(requestNumber);
    message.pushByte(NetMessage::kTail);
    send(message);
    if (!awaitReport(message, MessageType::GetClock, requestNumber)) {
        return false;
    }
    const int32_t micros = message.popInt();
    const int32_t whole = message.popInt();
    if (whole < 0 || micros < 0 || micros >= 1000000) {
        return false;
    }
    seconds = whole + micros / 1e6;
    return true;
}

}  // namespace ORVEX::robotlib
