/*
 * Turns calls that name a robot into messages on one connection, and keeps what the answers report
 * in a local record per robot. A request finds the record by name, takes the robot's id from it,
 * and leaves through send(), which also restarts the work count. Commands such as moves end there,
 * while creation, polls, scan reads and the clock go on to wait for an answer. sensorValue, pose,
 * hasEvents and takeEvent send nothing and read the record as the last polls left it. A robot must
 * therefore be added before its sensors, and both before they are polled or steered.
 */
#include "robotlib/RobotClient.h"

#include <cmath>

#include "util/DeadlineTimer.h"
#include "util/NextId.h"
#include "wire/Client.h"

namespace ORVEX::robotlib {

namespace {

using wire::MessageType;
using wire::NetMessage;

// Restores a connection's reply wait when a shortened wait is over.
class ReplyWaitGuard {
  public:
    // Takes its copy of the wait at construction, so it has to be created before the first change
    // to replyWaitMs. The destructor then puts the full wait back on whichever return path is
    // taken.
    explicit ReplyWaitGuard(wire::Connection& connection)
        : connection_(connection), saved_(connection.replyWaitMs) {}
    ~ReplyWaitGuard() { connection_.replyWaitMs = saved_; }
    ReplyWaitGuard(const ReplyWaitGuard&) = delete;
    ReplyWaitGuard& operator=(const ReplyWaitGuard&) = delete;

  private:
    wire::Connection& connection_;
    int32_t saved_;
};

}  // namespace

// The first match wins, so with a repeated name the robot added earlier is the one found. The
// pointer leads into robots_ and must not be kept across addRobot or disconnect.
RobotEntry* RobotClient::findEntry(const std::string& name) {
    for (RobotEntry& entry : robots_) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

bool RobotClient::connect(const std::string& address, int port,
                          wire::sockets::ConnectFailure* failure) {
    return wire::connect(connection_, address, port, failure);
}

// The records go with the connection, since their ids came from its answers. Detaching from the
// meter last ends the work reports as well.
void RobotClient::disconnect() {
    wire::close(connection_);
    robots_.clear();
    countWorkOn(nullptr);
}

void RobotClient::countWorkOn(script::WorkMeter* meter) {
    // Unregisters only while this client is still the meter's listener. Another client may have
    // registered in the meantime, and clearing the slot blindly would silence that one.
    if (meter_ != nullptr && meter_ != meter && meter_->isListener(this)) {
        meter_->listen(nullptr, 1);
    }
    meter_ = meter;
    // Every attachment starts over with the first interval, even when the same meter is passed
    // again. statementsRun changes to the regular interval once a report has gone out.
    workSent_ = false;
    if (meter_ != nullptr) {
        meter_->listen(this, kFirstWorkStatements);
    }
}

void RobotClient::statementsRun(int32_t statements) {
    if (!connection_.isOpen()) {
        return;
    }
    // The lockstep announcement is the first thing on the stream; a script that has not
    // waited for an answer yet may not have read it.
    wire::poll(connection_);
    // Without lockstep nothing is reported and workSent_ stays false, so the first interval
    // remains in force until a report is sent.
    if (!connection_.peerInLockstep) {
        return;
    }
    NetMessage message;
    wire::encode(wire::WorkRequest{statements}, message);
    // Goes straight to the connection. The client's own send() would restart the meter, which is
    // meant for requests made by the script.
    connection_.send(message);
    if (!workSent_ && meter_ != nullptr) {
        workSent_ = true;
        meter_->listen(this, kWorkStatements);
    }
}

void RobotClient::send(NetMessage& message) {
    if (connection_.isOpen()) {
        connection_.send(message);
    }
    if (meter_ != nullptr) {
        meter_->restart();  // this request lets a frame pass; the Work count starts again
    }
}

// Waits for the answer that carries this request number as well as the right type. The deadline is
// fixed once at the start, so a run of late answers cannot stretch the total wait.
bool RobotClient::awaitReport(NetMessage& out, MessageType type, int32_t requestNumber) {
    ReplyWaitGuard guard(connection_);
    const int32_t deadline = processClockMs() + connection_.replyWaitMs;
    for (;;) {
        if (!wire::awaitReply(connection_, out, type)) {
            return false;
        }
        if (wire::answerRequestNumber(out) == requestNumber) {
            return true;
        }
        // A late answer to an earlier poll: drop it and wait for our own in the time left.
        const int32_t remaining = deadline - processClockMs();
        // With a wait of 1000 ms and a late answer after 300 ms, the next round waits 700 ms. At
        // zero or below the poll has failed, and the guard restores the 1000.
        if (remaining <= 0) {
            return false;
        }
        connection_.replyWaitMs = remaining;
    }
}

// The answer is matched by type alone, without a request number. The record is created only after
// it arrives, so a failed creation leaves no entry behind.
bool RobotClient::addRobot(const std::string& name, int8_t type) {
    NetMessage message;
    wire::encode(wire::CreateRobotRequest{type}, message);
    send(message);
    if (!wire::awaitReply(connection_, message, MessageType::CreateRobot)) {
        return false;
    }
    wire::CreateRobotAnswer answer;
    wire::decode(message, answer);
    RobotEntry entry;
    entry.name = name;
    entry.robotId = answer.robotId;
    robots_.push_back(std::move(entry));
    return true;
}

bool RobotClient::addSensor(const std::string& robotName, SensorKind kind,
                            const std::string& sensorName, const SensorParameters& parameters) {
    RobotEntry* entry = findEntry(robotName);
    if (entry == nullptr) {
        return false;
    }
    wire::AddSensorRequest request;
    request.robotId = entry->robotId;
    request.kind = kind;
    request.angle = parameters.angle;
    request.range = parameters.range;
    request.distance = parameters.distance;
    request.sweeping = parameters.sweeping;
    request.sector = parameters.sector;
    NetMessage message;
    wire::encode(request, message);
    send(message);
    if (!wire::awaitReply(connection_, message, MessageType::AddSensor)) {
        return false;
    }
    wire::AddSensorAnswer answer;
    wire::decode(message, answer);
    // The wait may not move records (nothing else runs meanwhile), so `entry` is still valid.
    SensorEntry sensor;
    // Reports identify sensors by id and carry no labels. This pair lets pollSensors store a value
    // under the right label and pollEvents name the readings of a snapshot.
    sensor.name = sensorName;
    sensor.id = answer.sensorId;
    entry->sensors.push_back(std::move(sensor));
    return true;
}

// No answer is awaited: true means that the robot has a record, not that the simulator received or
// carried out the move. The same holds for the other send functions.
bool RobotClient::sendMove(const std::string& robotName, int8_t code) {
    const RobotEntry* entry = findEntry(robotName);
    if (entry == nullptr) {
        return false;
    }
    NetMessage message;
    wire::encode(wire::MoveRequest{entry->robotId, code, 0}, message);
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
    // The values are matched by position, and their order differs from the parameter list: colours
    // first, then code, reach and creator.
    wire::encode(wire::SignalRequest{entry->robotId, red, green, blue, code, reach, creator},
                 message);
    send(message);
    return true;
}

// Overwrites the record with the robot's current report. If no usable answer comes, the earlier
// values stay readable.
bool RobotClient::pollSensors(const std::string& robotName) {
    RobotEntry* entry = findEntry(robotName);
    if (entry == nullptr) {
        return false;
    }
    // A fresh number per poll tells this answer from one that belongs to an earlier poll which had
    // already timed out.
    const int32_t requestNumber = nextId();
    NetMessage message;
    wire::encode(MessageType::PollSensors, wire::PollRequest{entry->robotId, requestNumber},
                 message);
    send(message);
    wire::SensorReport report;
    if (!awaitReport(message, MessageType::PollSensors, requestNumber) ||
        !wire::decode(message, report)) {
        return false;
    }
    entry->heading = report.heading;
    entry->y = report.y;
    entry->x = report.x;
    entry->robotCollision = report.robotCollision;
    entry->trackCollision = report.trackCollision;
    // Stored last sensor first, the order in which the report is read off the wire.
    for (int32_t i = report.count - 1; i >= 0; --i) {
        const wire::SensorReading& reading = report.readings[static_cast<size_t>(i)];
        SensorEntry* sensor = nullptr;
        for (SensorEntry& candidate : entry->sensors) {
            if (candidate.id == reading.sensorId) {
                sensor = &candidate;
                break;
            }
        }
        // An id that was never added here ends the poll as failed. The pose, the collision flags
        // and the readings stored so far keep their new values.
        if (sensor == nullptr) {
            return false;
        }
        sensor->value = reading.value;
    }
    return true;
}

// Adds to the robot's queue without clearing it, so events not yet taken stay ahead of the new
// ones. An empty report is a success.
bool RobotClient::pollEvents(const std::string& robotName) {
    RobotEntry* entry = findEntry(robotName);
    if (entry == nullptr) {
        return false;
    }
    const int32_t requestNumber = nextId();
    NetMessage message;
    wire::encode(MessageType::PollEvents, wire::PollRequest{entry->robotId, requestNumber},
                 message);
    send(message);
    int32_t echoed = 0;
    int32_t count = 0;
    // A count the message cannot hold comes from a broken report: refused rather than
    // reading header bytes and zeros as events.
    if (!awaitReport(message, MessageType::PollEvents, requestNumber) ||
        !wire::takeEventReport(message, echoed, count)) {
        return false;
    }
    // The report lists the events oldest first and is read from its end, so the events of
    // one report enter the queue newest first. A broken event ends the reading; the events
    // before it stay queued.
    wire::ReportedEvent fields;
    std::vector<wire::SensorReading> pairs;
    for (int32_t i = 0; i < count; ++i) {
        if (!wire::takeEvent(message, fields, pairs)) {
            return false;
        }
        EventData event;
        // The snapshot is kept last sensor first, the order of the report read from its end.
        for (auto pair = pairs.rbegin(); pair != pairs.rend(); ++pair) {
            SensorEntry reading;
            reading.value = pair->value;
            reading.id = pair->sensorId;
            // The label is copied at poll time. An unknown id leaves the name unset but keeps the
            // reading and the event, whereas pollSensors fails in that case.
            for (const SensorEntry& sensor : entry->sensors) {
                if (sensor.id == reading.id) {
                    reading.name = sensor.name;
                    break;
                }
            }
            event.snapshot.push_back(std::move(reading));
        }
        // Several fields change their name on the way: bearing becomes direction, lastMove becomes
        // lastMoveCommand, and code becomes type.
        event.direction = fields.bearing;
        event.creator = fields.creator;
        event.lastMoveParam = fields.lastMoveParam;
        event.lastMoveCommand = fields.lastMove;
        event.type = fields.code;
        event.y = fields.y;
        event.x = fields.x;
        // Reports listing A, B, C and later D, E leave the queue as C, B, A, E, D, and takeEvent
        // hands them out from the front in that order.
        entry->events.push_back(std::move(event));
    }
    return true;
}

// Returns 0 for an unknown robot or label, which a caller cannot tell from a real reading of 0.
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
        // The || binds tighter than the ?:, so either flag alone gives 1.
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

// Leaves `out` unchanged when the robot is unknown or its queue is empty, so callers should ask
// hasEvents first.
void RobotClient::takeEvent(const std::string& robotName, EventData& out) {
    RobotEntry* entry = findEntry(robotName);
    if (entry == nullptr || entry->events.empty()) {
        return;
    }
    // The event is moved out before pop_front destroys its element.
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
    // NaN and infinities are refused before anything is sent.
    if (entry == nullptr || !std::isfinite(forward) || !std::isfinite(turn)) {
        return false;
    }
    NetMessage message;
    // Speeds per second become fractions of the rate at full drive: a forward speed of half
    // kUnitsPerSecondAtForward1 is sent as 0.5. Larger speeds are not limited here and give values
    // above 1.
    wire::encode(wire::SetDriveRequest{entry->robotId,
                                       static_cast<float>(forward / kUnitsPerSecondAtForward1),
                                       static_cast<float>(turn / kDegreesPerSecondAtTurn1)},
                 message);
    send(message);
    return true;
}

bool RobotClient::sendSay(const std::string& robotName, const std::string& text) {
    const RobotEntry* entry = findEntry(robotName);
    if (entry == nullptr) {
        return false;
    }
    NetMessage message;
    wire::encode(wire::SayRequest{entry->robotId, text}, message);  // the first 127 characters
    send(message);
    return true;
}

// The label is resolved to an id before sending. The collision names have no special meaning here,
// unlike in sensorValue.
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
    wire::encode(wire::SetSensorTargetRequest{entry->robotId, sensor->id, first, second}, message);
    send(message);
    return true;
}

// Serves the requests whose only content is the robot's id. It does not wait, so scanStatus and
// scanCell collect their answers themselves.
bool RobotClient::sendRobotRequest(const std::string& robotName, MessageType type) {
    const RobotEntry* entry = findEntry(robotName);
    if (entry == nullptr) {
        return false;
    }
    NetMessage message;
    wire::encode(type, wire::RobotRequest{entry->robotId}, message);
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
    // Only a negative k can be refused here, because the number of cells is not kept between scan
    // answers.
    if (entry == nullptr || k < 0) {
        return false;
    }
    NetMessage message;
    wire::encode(wire::ChooseDirectionRequest{entry->robotId, k}, message);
    send(message);
    return true;
}

ScanState RobotClient::scanStatus(const std::string& robotName) {
    NetMessage message;
    // The || stops at a failed send, so an unknown robot returns at once and does not wait for an
    // answer nobody was asked for. NoAnswer covers both cases.
    if (!sendRobotRequest(robotName, MessageType::GetScanStatus) ||
        !wire::awaitReply(connection_, message, MessageType::GetScanStatus)) {
        return ScanState::NoAnswer;
    }
    wire::ScanStatusAnswer answer;
    wire::decode(message, answer);
    // Idle is tested first, so the blocked flag counts only once the scanner has finished.
    if (!answer.idle) {
        return ScanState::Busy;
    }
    return answer.blocked ? ScanState::Blocked : ScanState::Idle;
}

// Requests the whole cell list and picks one value, so reading n cells costs n round trips. On
// failure `value` keeps what it held.
bool RobotClient::scanCell(const std::string& robotName, int32_t k, int32_t& value) {
    NetMessage message;
    if (!sendRobotRequest(robotName, MessageType::GetScanCells) ||
        !wire::awaitReply(connection_, message, MessageType::GetScanCells)) {
        return false;
    }
    wire::ScanCellsAnswer answer;
    // False for a sweep in progress and for a count the message cannot hold.
    if (!wire::decode(message, answer) || answer.busy || k < 0 || k >= answer.count) {
        return false;
    }
    value = answer.cells[static_cast<size_t>(k)];
    return true;
}

bool RobotClient::droppedEvents(const std::string& robotName, int32_t& dropped) {
    const RobotEntry* entry = findEntry(robotName);
    if (entry == nullptr) {
        return false;
    }
    const int32_t requestNumber = nextId();
    NetMessage message;
    wire::encode(MessageType::EventQueueStatus, wire::PollRequest{entry->robotId, requestNumber},
                 message);
    send(message);
    if (!awaitReport(message, MessageType::EventQueueStatus, requestNumber)) {
        return false;
    }
    wire::EventQueueStatusAnswer answer;
    wire::decode(message, answer);
    // A negative value in either field discards the whole answer, although only the dropped count
    // is passed on.
    if (answer.dropped < 0 || answer.queued < 0) {
        return false;
    }
    dropped = answer.dropped;
    return true;
}

bool RobotClient::clock(double& seconds) {
    const int32_t requestNumber = nextId();
    NetMessage message;
    wire::encode(wire::ClockRequest{requestNumber}, message);
    send(message);
    if (!awaitReport(message, MessageType::GetClock, requestNumber)) {
        return false;
    }
    wire::ClockAnswer answer;
    wire::decode(message, answer);
    // Microseconds must be a true fraction of a second: 999999 is accepted and 1000000 is not.
    if (answer.seconds < 0 || answer.microseconds < 0 || answer.microseconds >= 1000000) {
        return false;
    }
    // Dividing by the double 1e6 keeps the fraction: 12 seconds and 250000 microseconds give
    // 12.25.
    seconds = answer.seconds + answer.microseconds / 1e6;
    return true;
}

}  // namespace ORVEX::robotlib
