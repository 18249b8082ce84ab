#include "tests/wire/ProtocolVectors.h"

#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "wire/ControlMessage.h"
#include "wire/Messages.h"

namespace ORVEX::wire::vectors {

namespace {

// `value` as a JSON string (the texts here hold no control characters).
std::string quoted(const std::string& value) {
    std::string text = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\') {
            text += '\\';
        }
        text += c;
    }
    return text + "\"";
}

// A JSON object written key by key, in the order the keys are added.
class Fields {
  public:
    Fields& integer(const char* key, long long value) { return raw(key, std::to_string(value)); }
    Fields& flag(const char* key, bool value) { return raw(key, value ? "true" : "false"); }
    // The shortest fixed-point text with at least one decimal that reads back as the same
    // single-precision value; exponent form only where none does.
    Fields& number(const char* key, float value) {
        char text[64];
        for (int decimals = 1; decimals <= 9; ++decimals) {
            std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
            if (std::strtof(text, nullptr) == value) {
                return raw(key, text);
            }
        }
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
        return raw(key, text);
    }
    Fields& text(const char* key, const std::string& value) { return raw(key, quoted(value)); }
    Fields& raw(const char* key, const std::string& json) {
        text_ += (text_.empty() ? "" : ", ") + std::string("\"") + key + "\": " + json;
        return *this;
    }
    std::string json() const { return "{" + text_ + "}"; }

  private:
    std::string text_;
};

std::string arrayOf(const std::vector<std::string>& items) {
    std::string text = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? "" : ", ") + items[i];
    }
    return text + "]";
}

std::string listOf(const std::vector<int>& values) {
    std::vector<std::string> items;
    for (int value : values) {
        items.push_back(std::to_string(value));
    }
    return arrayOf(items);
}

std::string readingsOf(const SensorReading* readings, int32_t count) {
    std::vector<std::string> items;
    for (int32_t i = 0; i < count; ++i) {
        items.push_back(Fields()
                            .integer("sensor_id", readings[i].sensorId)
                            .integer("value", readings[i].value)
                            .json());
    }
    return arrayOf(items);
}

// The requests whose type is not implied by their record.
struct PollMessage {
    MessageType type;
    PollRequest request;
};
struct RobotMessage {
    MessageType type;
    RobotRequest request;
};

void encode(const PollMessage& record, NetMessage& out) {
    wire::encode(record.type, record.request, out);
}
void decode(NetMessage& in, PollMessage& record) {
    record.type = static_cast<MessageType>(in.data[0]);
    wire::decode(in, record.request);
}
void encode(const RobotMessage& record, NetMessage& out) {
    wire::encode(record.type, record.request, out);
}
void decode(NetMessage& in, RobotMessage& record) {
    record.type = static_cast<MessageType>(in.data[0]);
    wire::decode(in, record.request);
}

// The fields of each record, in writing order, under the names the Python client uses.
std::string fieldsOf(const CreateRobotRequest& r) {
    return Fields().integer("robot_type", r.robotType).json();
}
std::string fieldsOf(const AddSensorRequest& r) {
    Fields fields;
    switch (r.kind) {
        case SensorKind::IR:
            fields.number("angle", r.angle).number("range", r.range);
            break;
        case SensorKind::IR360:
            fields.flag("sweeping", r.sweeping).number("angle", r.angle).number("range", r.range);
            break;
        case SensorKind::Light:
        case SensorKind::Line:
            fields.number("distance", r.distance).number("angle", r.angle);
            break;
        case SensorKind::Proximity:
            fields.number("range", r.range).integer("sector", r.sector);
            break;
    }
    return fields.integer("kind", static_cast<int>(r.kind)).integer("robot_id", r.robotId).json();
}
std::string fieldsOf(const MoveRequest& r) {
    return Fields()
        .integer("code", r.code)
        .integer("parameter", r.parameter)
        .integer("robot_id", r.robotId)
        .json();
}
std::string fieldsOf(const PollMessage& r) {
    return Fields()
        .integer("robot_id", r.request.robotId)
        .integer("request_number", r.request.requestNumber)
        .json();
}
std::string fieldsOf(const SetSensorTargetRequest& r) {
    return Fields()
        .number("first", r.first)
        .number("second", r.second)
        .integer("sensor_id", r.sensorId)
        .integer("robot_id", r.robotId)
        .json();
}
std::string fieldsOf(const StoreListsRequest& r) {
    return Fields()
        .raw("list_a", listOf(r.listA))
        .raw("list_b", listOf(r.listB))
        .integer("robot_id", r.robotId)
        .json();
}
std::string fieldsOf(const SignalRequest& r) {
    return Fields()
        .number("red", r.red)
        .number("green", r.green)
        .number("blue", r.blue)
        .integer("code", r.code)
        .number("reach", r.reach)
        .integer("creator", r.creator)
        .integer("robot_id", r.robotId)
        .json();
}
std::string fieldsOf(const SetDriveRequest& r) {
    return Fields()
        .number("forward", r.forward)
        .number("turn", r.turn)
        .integer("robot_id", r.robotId)
        .json();
}
std::string fieldsOf(const SayRequest& r) {
    return Fields().text("text", r.text).integer("robot_id", r.robotId).json();
}
std::string fieldsOf(const RobotMessage& r) {
    return Fields().integer("robot_id", r.request.robotId).json();
}
std::string fieldsOf(const ChooseDirectionRequest& r) {
    return Fields().integer("index", r.index).integer("robot_id", r.robotId).json();
}
std::string fieldsOf(const ClockRequest& r) {
    return Fields().integer("request_number", r.requestNumber).json();
}
std::string fieldsOf(const EventQueueStatusAnswer& r) {
    return Fields()
        .integer("queued", r.queued)
        .integer("dropped", r.dropped)
        .integer("request_number", r.requestNumber)
        .json();
}
std::string fieldsOf(const ClockAnswer& r) {
    return Fields()
        .integer("seconds", r.seconds)
        .integer("microseconds", r.microseconds)
        .integer("request_number", r.requestNumber)
        .json();
}
std::string fieldsOf(const CreateRobotAnswer& r) {
    return Fields().integer("robot_id", r.robotId).json();
}
std::string fieldsOf(const AddSensorAnswer& r) {
    return Fields().integer("sensor_id", r.sensorId).json();
}
std::string fieldsOf(const NotFoundAnswer& r) {
    return Fields().integer("code", static_cast<int>(r.code)).json();
}
std::string fieldsOf(const SensorReport& r) {
    return Fields()
        .raw("readings", readingsOf(r.readings.data(), r.count))
        .flag("track_collision", r.trackCollision)
        .flag("robot_collision", r.robotCollision)
        .number("x", r.x)
        .number("y", r.y)
        .number("heading", r.heading)
        .integer("request_number", r.requestNumber)
        .json();
}
std::string fieldsOf(const EventReport& r) {
    std::vector<std::string> events;
    for (const EventReport::Event& event : r.events) {
        const ReportedEvent& e = event.fields;
        events.push_back(
            Fields()
                .number("x", e.x)
                .number("y", e.y)
                .integer("code", e.code)
                .integer("last_move", e.lastMove)
                .integer("last_move_param", e.lastMoveParam)
                .integer("creator", e.creator)
                .integer("bearing", e.bearing)
                .raw("snapshot",
                     readingsOf(event.snapshot.data(), static_cast<int32_t>(event.snapshot.size())))
                .json());
    }
    return Fields()
        .raw("events", arrayOf(events))
        .integer("request_number", r.requestNumber)
        .json();
}
std::string fieldsOf(const ScanCellsAnswer& r) {
    Fields fields;
    fields.flag("busy", r.busy);
    if (!r.busy) {
        fields.raw("cells", listOf(std::vector<int>(r.cells.begin(), r.cells.begin() + r.count)));
    }
    return fields.json();
}
std::string fieldsOf(const ScanStatusAnswer& r) {
    return Fields().flag("blocked", r.blocked).flag("idle", r.idle).json();
}

// A decode that cannot fail counts as accepted.
template <typename Record>
bool decodeRecord(NetMessage& in, Record& record) {
    if constexpr (std::is_void_v<decltype(decode(in, record))>) {
        decode(in, record);
        return true;
    } else {
        return decode(in, record);
    }
}

template <typename Record>
ProtocolVector make(const char* message, const char* direction, const char* note,
                    const Record& record) {
    ProtocolVector vector;
    vector.message = message;
    vector.direction = direction;
    vector.note = note;
    vector.fields = fieldsOf(record);
    encode(record, vector.encoded);
    writeLength(vector.encoded);
    vector.reencode = [](NetMessage wire, NetMessage& out) {
        if (wire.popByte() != NetMessage::kTail) {
            return false;
        }
        Record decoded{};
        if (!decodeRecord(wire, decoded)) {
            return false;
        }
        encode(decoded, out);
        writeLength(out);
        return true;
    };
    return vector;
}

AddSensorRequest sensor(SensorKind kind, float angle, float range, float distance, bool sweeping,
                        int32_t sector) {
    AddSensorRequest r;
    r.robotId = 1;
    r.kind = kind;
    r.angle = angle;
    r.range = range;
    r.distance = distance;
    r.sweeping = sweeping;
    r.sector = sector;
    return r;
}

SensorReport report(int32_t requestNumber, float x, float y, float heading, bool track, bool robot,
                    std::vector<SensorReading> readings) {
    SensorReport r;
    r.requestNumber = requestNumber;
    r.x = x;
    r.y = y;
    r.heading = heading;
    r.trackCollision = track;
    r.robotCollision = robot;
    r.count = static_cast<int32_t>(readings.size());
    for (size_t i = 0; i < readings.size(); ++i) {
        r.readings[i] = readings[i];
    }
    return r;
}

}  // namespace

std::string hexOf(const NetMessage& message) {
    std::string text;
    char byte[4];
    for (int32_t i = 0; i < message.length; ++i) {
        std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", message.data[i]);
        text += byte;
    }
    return text;
}

void writeLength(NetMessage& message) {
    const uint32_t length = static_cast<uint32_t>(message.length);
    message.data[1] = static_cast<uint8_t>(length >> 24);
    message.data[2] = static_cast<uint8_t>(length >> 16);
    message.data[3] = static_cast<uint8_t>(length >> 8);
    message.data[4] = static_cast<uint8_t>(length);
}

std::vector<ProtocolVector> protocolVectors() {
    std::vector<ProtocolVector> all;

    ProtocolVector keepAlive;
    keepAlive.message = "KeepAlive";
    keepAlive.direction = "control";
    keepAlive.note = "keep-alive, every two seconds";
    keepAlive.fields = "{}";
    keepAlive.encoded = keepAliveMessage();
    writeLength(keepAlive.encoded);
    keepAlive.reencode = [](NetMessage wire, NetMessage& out) {
        out = keepAliveMessage();
        writeLength(out);
        return wire.popByte() == static_cast<uint8_t>(ControlKind::KeepAlive);
    };
    all.push_back(keepAlive);

    for (NotFoundCode code : {NotFoundCode::UnknownRobot, NotFoundCode::UnknownSensor,
                              NotFoundCode::SensorLimit, NotFoundCode::BadNumber}) {
        const char* notes[] = {"code 1 (unknown robot)", "code 2 (unknown sensor)",
                               "code 3 (robot has 59 sensors)",
                               "code 4 (a number the simulator does not take)"};
        all.push_back(
            make("NotFound", "answer", notes[static_cast<int>(code) - 1], NotFoundAnswer{code}));
    }

    all.push_back(make("CreateRobot", "request", "robot type 0", CreateRobotRequest{0}));
    all.push_back(make("CreateRobot", "answer", "robot id 0", CreateRobotAnswer{0}));

    all.push_back(make("AddSensor", "request", "kind 1, angle 90.0, range 2.0",
                       sensor(SensorKind::IR, 90.0f, 2.0f, 0, false, 0)));
    all.push_back(make("AddSensor", "request", "kind 2, sweeping, angle 0.0, range 0.75",
                       sensor(SensorKind::IR360, 0.0f, 0.75f, 0, true, 0)));
    all.push_back(make("AddSensor", "request", "kind 3, distance 0.1, angle 0.0",
                       sensor(SensorKind::Light, 0.0f, 0, 0.1f, false, 0)));
    all.push_back(make("AddSensor", "request", "kind 4, range 1.0, sector 4",
                       sensor(SensorKind::Proximity, 0, 1.0f, 0, false, 4)));
    all.push_back(make("AddSensor", "request", "kind 5, distance 0.1, angle -30.0",
                       sensor(SensorKind::Line, -30.0f, 0, 0.1f, false, 0)));
    all.push_back(make("AddSensor", "answer", "sensor id 5", AddSensorAnswer{5}));

    all.push_back(make("Move", "request", "code 1 (forward), parameter 0", MoveRequest{1, 1, 0}));

    all.push_back(make("PollSensors", "request", "robot 1, request number 7",
                       PollMessage{MessageType::PollSensors, {1, 7}}));
    all.push_back(make("PollSensors", "answer",
                       "no sensors, no collisions, x 0, y 0, heading 0, request number 7",
                       report(7, 0, 0, 0, false, false, {})));
    all.push_back(make("PollSensors", "answer",
                       "sensor 5 reads 1, track collision, x 1.5, y -1.0, heading 90.0, "
                       "request number 7",
                       report(7, 1.5f, -1.0f, 90.0f, true, false, {{5, 1}})));

    all.push_back(make("SetSensorTarget", "request", "sensor 5 to 45.0 degrees",
                       SetSensorTargetRequest{1, 5, 45.0f, 0.0f}));
    all.push_back(make("StoreLists", "request", "list A = 1 2 3, list B = -1",
                       StoreListsRequest{1, {1, 2, 3}, {-1}}));
    all.push_back(make("Signal", "request", "red pulse, code 42, reach 4.0, creator 2",
                       SignalRequest{1, 1.0f, 0.0f, 0.0f, 42, 4.0f, 2}));
    all.push_back(
        make("SetDrive", "request", "forward 0.5, turn -1.0", SetDriveRequest{1, 0.5f, -1.0f}));
    all.push_back(make("Say", "request", "text \"abc\"", SayRequest{1, "abc"}));

    all.push_back(make("PollEvents", "request", "robot 1, request number 8",
                       PollMessage{MessageType::PollEvents, {1, 8}}));
    all.push_back(make("PollEvents", "answer", "no events, request number 8", EventReport{8, {}}));
    EventReport oneEvent;
    oneEvent.requestNumber = 8;
    oneEvent.events.push_back({ReportedEvent{0, 0, 1, 1, 0, 0, 270}, {{5, 0}}});
    all.push_back(make("PollEvents", "answer",
                       "one event: x 0, y 0, code 1, last move 1, parameter 0, creator 0, "
                       "bearing 270, sensor 5 reading 0; request number 8",
                       oneEvent));

    all.push_back(make("EventQueueStatus", "request", "robot 1, request number 31",
                       PollMessage{MessageType::EventQueueStatus, {1, 31}}));
    all.push_back(make("EventQueueStatus", "answer", "1000 queued, 250 dropped, number 31",
                       EventQueueStatusAnswer{1000, 250, 31}));

    all.push_back(
        make("EnableScanner", "request", "robot 1", RobotMessage{MessageType::EnableScanner, {1}}));
    all.push_back(
        make("StartScan", "request", "robot 1", RobotMessage{MessageType::StartScan, {1}}));
    all.push_back(
        make("GetScanCells", "request", "robot 1", RobotMessage{MessageType::GetScanCells, {1}}));
    ScanCellsAnswer busy;
    busy.busy = true;
    all.push_back(make("GetScanCells", "answer", "busy", busy));
    ScanCellsAnswer cells;
    cells.count = 9;
    const int32_t values[] = {2, 2, 1, 1, 0, 1, 1, 2, 2};
    for (int32_t k = 0; k < cells.count; ++k) {
        cells.cells[k] = values[k];
    }
    all.push_back(make("GetScanCells", "answer", "cells 0 to 8 = 2 2 1 1 0 1 1 2 2", cells));
    all.push_back(make("ChooseDirection", "request", "cell 4 (straight ahead)",
                       ChooseDirectionRequest{1, 4}));
    all.push_back(
        make("GetScanStatus", "request", "robot 1", RobotMessage{MessageType::GetScanStatus, {1}}));
    all.push_back(make("GetScanStatus", "answer", "not blocked, idle (a scanner that never ran)",
                       ScanStatusAnswer{false, true}));

    all.push_back(make("GetClock", "request", "request number 9", ClockRequest{9}));
    all.push_back(
        make("GetClock", "answer", "12.5 seconds, request number 9", ClockAnswer{12, 500000, 9}));
    return all;
}

std::string vectorsFile() {
    std::string text =
        "{\n"
        "  \"about\": \"Examples of the Orvex controller protocol, written by the message "
        "encoders of the simulator and the robot library. Fields are listed in writing "
        "order; hex is the whole message as it goes on the wire. Generated by "
        "protocol_vectors (tests/wire); do not edit by hand.\",\n"
        "  \"vectors\": [\n";
    const std::vector<ProtocolVector> all = protocolVectors();
    for (size_t i = 0; i < all.size(); ++i) {
        const ProtocolVector& v = all[i];
        text += "    {\"message\": \"" + v.message + "\", \"direction\": \"" + v.direction +
                "\",\n     \"note\": " + quoted(v.note) + ",\n     \"fields\": " + v.fields +
                ",\n     \"hex\": \"" + hexOf(v.encoded) + "\"}" + (i + 1 < all.size() ? "," : "") +
                "\n";
    }
    return text + "  ]\n}\n";
}

}  // namespace ORVEX::wire::vectors
