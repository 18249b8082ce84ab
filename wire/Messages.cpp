#include "wire/Messages.h"

#include <algorithm>

namespace ORVEX::wire {

namespace {

int8_t popSigned(NetMessage& in) {
    return static_cast<int8_t>(in.popByte());
}

void finish(NetMessage& out) {
    out.pushByte(NetMessage::kTail);
}

// Bytes of payload still in `in` after its header.
int32_t payloadLeft(const NetMessage& in) {
    return std::max(in.length - NetMessage::kHeaderSize, 0);
}

void encodeList(const std::vector<int>& list, NetMessage& out) {
    for (auto element = list.rbegin(); element != list.rend(); ++element) {
        out.pushByte(static_cast<uint8_t>(*element));
    }
    out.pushInt(static_cast<int32_t>(list.size()));
}

void decodeList(NetMessage& in, std::vector<int>& list) {
    list.clear();
    const int32_t count = in.popInt();
    const int32_t taken = std::min(count, payloadLeft(in));
    for (int32_t i = 0; i < taken; ++i) {
        list.push_back(popSigned(in));
    }
}

}  // namespace

void encode(const CreateRobotRequest& request, NetMessage& out) {
    out.begin(MessageType::CreateRobot);
    out.pushByte(static_cast<uint8_t>(request.robotType));
    finish(out);
}

void decode(NetMessage& in, CreateRobotRequest& request) {
    request.robotType = popSigned(in);  // 0 when nothing is left
}

void encode(const AddSensorRequest& request, NetMessage& out) {
    out.begin(MessageType::AddSensor);
    switch (request.kind) {
        case SensorKind::IR:
            out.pushFloat(request.angle);
            out.pushFloat(request.range);
            break;
        case SensorKind::IR360:
            out.pushByte(request.sweeping ? 1 : 0);
            out.pushFloat(request.angle);
            out.pushFloat(request.range);
            break;
        case SensorKind::Light:
        case SensorKind::Line:
            out.pushFloat(request.distance);
            out.pushFloat(request.angle);
            break;
        case SensorKind::Proximity:
            out.pushFloat(request.range);
            out.pushInt(request.sector);
            break;
    }
    out.pushByte(static_cast<uint8_t>(request.kind));
    out.pushInt(request.robotId);
    finish(out);
}

void decode(NetMessage& in, AddSensorRequest& request) {
    request.robotId = in.popInt();
    request.kind = static_cast<SensorKind>(in.popByte());
    switch (request.kind) {
        case SensorKind::IR:
            request.range = in.popFloat();
            request.angle = in.popFloat();
            break;
        case SensorKind::IR360:
            request.range = in.popFloat();
            request.angle = in.popFloat();
            request.sweeping = in.popByte() != 0;
            break;
        case SensorKind::Light:
        case SensorKind::Line:
            request.angle = in.popFloat();
            request.distance = in.popFloat();
            break;
        case SensorKind::Proximity:
            request.sector = in.popInt();
            request.range = in.popFloat();
            break;
    }
}

void encode(const MoveRequest& request, NetMessage& out) {
    out.begin(MessageType::Move);
    out.pushByte(static_cast<uint8_t>(request.code));
    out.pushByte(static_cast<uint8_t>(request.parameter));
    out.pushInt(request.robotId);
    finish(out);
}

void decode(NetMessage& in, MoveRequest& request) {
    request.robotId = in.popInt();
    request.parameter = popSigned(in);
    request.code = popSigned(in);
}

void encode(MessageType type, const PollRequest& request, NetMessage& out) {
    out.begin(type);
    out.pushInt(request.robotId);
    out.pushInt(request.requestNumber);
    finish(out);
}

void decode(NetMessage& in, PollRequest& request) {
    request.requestNumber = in.popInt();
    request.robotId = in.popInt();
}

void encode(const SetSensorTargetRequest& request, NetMessage& out) {
    out.begin(MessageType::SetSensorTarget);
    out.pushFloat(request.first);
    out.pushFloat(request.second);
    out.pushInt(request.sensorId);
    out.pushInt(request.robotId);
    finish(out);
}

void decode(NetMessage& in, SetSensorTargetRequest& request) {
    request.robotId = in.popInt();
    request.sensorId = in.popInt();
    request.second = in.popFloat();
    request.first = in.popFloat();
}

void encode(const StoreListsRequest& request, NetMessage& out) {
    out.begin(MessageType::StoreLists);
    encodeList(request.listA, out);
    encodeList(request.listB, out);
    out.pushInt(request.robotId);
    finish(out);
}

void decode(NetMessage& in, StoreListsRequest& request) {
    request.robotId = in.popInt();
    decodeList(in, request.listB);  // written last, so taken first
    decodeList(in, request.listA);
}

void encode(const SignalRequest& request, NetMessage& out) {
    out.begin(MessageType::Signal);
    out.pushFloat(request.red);
    out.pushFloat(request.green);
    out.pushFloat(request.blue);
    out.pushInt(request.code);
    out.pushFloat(request.reach);
    out.pushByte(static_cast<uint8_t>(request.creator));
    out.pushInt(request.robotId);
    finish(out);
}

void decode(NetMessage& in, SignalRequest& request) {
    request.robotId = in.popInt();
    request.creator = popSigned(in);
    request.reach = in.popFloat();
    request.code = in.popInt();
    request.blue = in.popFloat();
    request.green = in.popFloat();
    request.red = in.popFloat();
}

void encode(const SetDriveRequest& request, NetMessage& out) {
    out.begin(MessageType::SetDrive);
    out.pushFloat(request.forward);
    out.pushFloat(request.turn);
    out.pushInt(request.robotId);
    finish(out);
}

void decode(NetMessage& in, SetDriveRequest& request) {
    request.robotId = in.popInt();
    request.turn = in.popFloat();
    request.forward = in.popFloat();
}

void encode(const SayRequest& request, NetMessage& out) {
    out.begin(MessageType::Say);
    out.pushString(request.text);
    out.pushInt(request.robotId);
    finish(out);
}

void decode(NetMessage& in, SayRequest& request) {
    request.robotId = in.popInt();
    in.popString(request.text);
}

void encode(MessageType type, const RobotRequest& request, NetMessage& out) {
    out.begin(type);
    out.pushInt(request.robotId);
    finish(out);
}

void decode(NetMessage& in, RobotRequest& request) {
    request.robotId = in.popInt();
}

void encode(const ChooseDirectionRequest& request, NetMessage& out) {
    out.begin(MessageType::ChooseDirection);
    out.pushInt(request.index);
    out.pushInt(request.robotId);
    finish(out);
}

void decode(NetMessage& in, ChooseDirectionRequest& request) {
    request.robotId = in.popInt();
    request.index = in.popInt();
}

void encode(const ClockRequest& request, NetMessage& out) {
    out.begin(MessageType::GetClock);
    out.pushInt(request.requestNumber);
    finish(out);
}

void decode(NetMessage& in, ClockRequest& request) {
    request.requestNumber = in.popInt();
}

void encode(const CreateRobotAnswer& answer, NetMessage& out) {
    out.begin(MessageType::CreateRobot);
    out.pushInt(answer.robotId);
    finish(out);
}

void decode(NetMessage& in, CreateRobotAnswer& answer) {
    answer.robotId = in.popInt();
}

void encode(const AddSensorAnswer& answer, NetMessage& out) {
    out.begin(MessageType::AddSensor);
    out.pushInt(answer.sensorId);
    finish(out);
}

void decode(NetMessage& in, AddSensorAnswer& answer) {
    answer.sensorId = in.popInt();
}

void encode(const NotFoundAnswer& answer, NetMessage& out) {
    out.begin(MessageType::NotFound);
    out.pushByte(static_cast<uint8_t>(answer.code));
    finish(out);
}

void decode(NetMessage& in, NotFoundAnswer& answer) {
    answer.code = static_cast<NotFoundCode>(in.popByte());
}

void encode(const SensorReport& report, NetMessage& out) {
    const int32_t count = std::clamp(report.count, 0, kMaxReportedSensors);
    out.begin(MessageType::PollSensors);
    for (int32_t i = 0; i < count; ++i) {
        out.pushInt(report.readings[i].value);
        out.pushInt(report.readings[i].sensorId);
    }
    out.pushByte(static_cast<uint8_t>(count));
    out.pushByte(report.trackCollision ? 1 : 0);
    out.pushByte(report.robotCollision ? 1 : 0);
    out.pushFloat(report.x);
    out.pushFloat(report.y);
    out.pushFloat(report.heading);
    out.pushInt(report.requestNumber);
    finish(out);
}

bool decode(NetMessage& in, SensorReport& report) {
    report.requestNumber = in.popInt();
    report.heading = in.popFloat();
    report.y = in.popFloat();
    report.x = in.popFloat();
    report.robotCollision = in.popByte() == 1;
    report.trackCollision = in.popByte() == 1;
    report.count = popSigned(in);
    if (report.count < 0 || report.count > kMaxReportedSensors) {
        report.count = 0;
        return false;
    }
    // The pairs come last sensor first, each id before its reading.
    for (int32_t i = report.count - 1; i >= 0; --i) {
        report.readings[i].sensorId = in.popInt();
        report.readings[i].value = in.popInt();
    }
    return true;
}

void encode(const ScanCellsAnswer& answer, NetMessage& out) {
    out.begin(MessageType::GetScanCells);
    if (answer.busy) {
        out.pushByte(0);
    } else {
        const int32_t count = std::clamp(answer.count, 0, kMaxScanCells);
        for (int32_t k = count - 1; k >= 0; --k) {
            out.pushInt(answer.cells[k]);
        }
        out.pushInt(count);
        out.pushByte(1);
    }
    finish(out);
}

bool decode(NetMessage& in, ScanCellsAnswer& answer) {
    const uint8_t form = in.popByte();
    answer.count = 0;
    answer.busy = form == 0;
    if (form == 0) {
        return true;
    }
    if (form != 1) {
        return false;
    }
    const int32_t count = in.popInt();
    if (count < 0 || count > kMaxScanCells || count > payloadLeft(in) / 4) {
        return false;
    }
    answer.count = count;
    for (int32_t k = 0; k < count; ++k) {
        answer.cells[k] = in.popInt();
    }
    return true;
}

void encode(const ScanStatusAnswer& answer, NetMessage& out) {
    out.begin(MessageType::GetScanStatus);
    out.pushByte(answer.blocked ? 1 : 0);
    out.pushByte(answer.idle ? 1 : 0);
    finish(out);
}

void decode(NetMessage& in, ScanStatusAnswer& answer) {
    answer.idle = in.popByte() == 1;
    answer.blocked = in.popByte() == 1;
}

void encode(const EventQueueStatusAnswer& answer, NetMessage& out) {
    out.begin(MessageType::EventQueueStatus);
    out.pushInt(answer.queued);
    out.pushInt(answer.dropped);
    out.pushInt(answer.requestNumber);
    finish(out);
}

void decode(NetMessage& in, EventQueueStatusAnswer& answer) {
    answer.requestNumber = in.popInt();
    answer.dropped = in.popInt();
    answer.queued = in.popInt();
}

void encode(const ClockAnswer& answer, NetMessage& out) {
    out.begin(MessageType::GetClock);
    out.pushInt(answer.seconds);
    out.pushInt(answer.microseconds);
    out.pushInt(answer.requestNumber);
    finish(out);
}

void decode(NetMessage& in, ClockAnswer& answer) {
    answer.requestNumber = in.popInt();
    answer.microseconds = in.popInt();
    answer.seconds = in.popInt();
}

int32_t answerRequestNumber(const NetMessage& in) {
    NetMessage copy = in;  // a plain value; taking the field off the copy keeps `in` whole
    return copy.popInt();
}

void beginEventReport(NetMessage& out) {
    out.begin(MessageType::PollEvents);
}

void appendEvent(NetMessage& out, const ReportedEvent& event, const SensorReading* pairs,
                 int32_t pairCount) {
    out.pushFloat(event.x);
    out.pushFloat(event.y);
    out.pushInt(event.code);
    out.pushInt(event.lastMove);
    out.pushInt(event.lastMoveParam);
    out.pushByte(static_cast<uint8_t>(event.creator));
    out.pushInt(event.bearing);
    for (int32_t i = 0; i < pairCount; ++i) {
        out.pushInt(pairs[i].sensorId);
        out.pushInt(pairs[i].value);
    }
    out.pushByte(static_cast<uint8_t>(pairCount));
}

void finishEventReport(NetMessage& out, int32_t eventCount, int32_t requestNumber) {
    out.pushInt(eventCount);
    out.pushInt(requestNumber);
    finish(out);
}

bool takeEventReport(NetMessage& in, int32_t& requestNumber, int32_t& eventCount) {
    requestNumber = in.popInt();
    eventCount = in.popInt();
    // An unchecked count could also run a reader's loop for billions of rounds.
    return eventCount >= 0 && eventCount <= payloadLeft(in) / kEventFixedSize;
}

bool takeEvent(NetMessage& in, ReportedEvent& event, std::vector<SensorReading>& pairs) {
    const int32_t count = popSigned(in);
    pairs.clear();
    if (count < 0 || count > payloadLeft(in) / kSnapshotPairSize) {
        return false;
    }
    pairs.resize(static_cast<size_t>(count));
    for (int32_t i = count - 1; i >= 0; --i) {
        pairs[i].value = in.popInt();
        pairs[i].sensorId = in.popInt();
    }
    event.bearing = in.popInt();
    event.creator = popSigned(in);
    event.lastMoveParam = in.popInt();
    event.lastMove = in.popInt();
    event.code = in.popInt();
    event.y = in.popFloat();
    event.x = in.popFloat();
    return true;
}

void encode(const EventReport& report, NetMessage& out) {
    beginEventReport(out);
    for (const EventReport::Event& event : report.events) {
        appendEvent(out, event.fields, event.snapshot.data(),
                    static_cast<int32_t>(event.snapshot.size()));
    }
    finishEventReport(out, static_cast<int32_t>(report.events.size()), report.requestNumber);
}

bool decode(NetMessage& in, EventReport& report) {
    int32_t count = 0;
    report.events.clear();
    if (!takeEventReport(in, report.requestNumber, count)) {
        return false;
    }
    report.events.resize(static_cast<size_t>(count));
    for (int32_t i = count - 1; i >= 0; --i) {
        EventReport::Event& event = report.events[static_cast<size_t>(i)];
        if (!takeEvent(in, event.fields, event.snapshot)) {
            return false;
        }
    }
    return true;
}

}  // namespace ORVEX::wire
