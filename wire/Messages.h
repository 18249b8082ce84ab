#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "wire/MessageType.h"
#include "wire/NetMessage.h"

// The layout of every application message between a controller and the simulator, defined
// once: a plain record per message and a typed encode / decode pair for it.
//
// `encode` starts the message (begin with its type), appends the fields in writing order and
// the tail byte 2; the length field is written by Connection::send. `decode` takes the fields
// off a message whose tail byte has already been taken (the simulator's service and
// awaitReply both take and check it first), in the reverse of the writing order, by the
// rules of NetMessage: a field missing from a short message reads as 0. A decode that returns
// bool returns false for a message that cannot be what it claims; the others cannot fail.
namespace ORVEX::wire {

// The sensor kind byte of AddSensor.
enum class SensorKind : uint8_t {
    IR = 1,         // infra-red ray: angle, range
    IR360 = 2,      // turnable infra-red ray: sweeping, angle, range
    Light = 3,      // light sensor: distance, angle
    Proximity = 4,  // proximity sensor: range, sector
    Line = 5,       // line sensor: distance, angle
};

// Whether `code` is one of the kinds above.
constexpr bool isSensorKind(int code) {
    return code >= 1 && code <= 5;
}

// The code byte of a NotFound answer.
enum class NotFoundCode : uint8_t {
    UnknownRobot = 1,   // no robot has the robot id of the request
    UnknownSensor = 2,  // the robot has no sensor with the sensor id (SetSensorTarget)
    SensorLimit = 3,    // AddSensor: the robot already carries kMaxReportedSensors sensors
    BadNumber = 4,      // a float field is NaN or infinite, or a drive factor is too large
};

// The most sensors one sensor report holds (25 bytes plus 8 per sensor, at most 500).
constexpr int32_t kMaxReportedSensors = 59;
// The most cells one cell report holds (11 bytes plus 4 per cell; an int field ends before
// byte 500).
constexpr int32_t kMaxScanCells = 122;
// The fixed bytes of an event report (header, event count, request number, tail) and of
// one event without its snapshot (x, y, code, last move, its parameter, creator, bearing,
// pair count); a snapshot pair takes 8 more.
constexpr int32_t kEventReportOverhead = NetMessage::kHeaderSize + 4 + 4 + 1;
constexpr int32_t kEventFixedSize = 4 + 4 + 4 + 4 + 4 + 1 + 4 + 1;
constexpr int32_t kSnapshotPairSize = 8;

// ---- Requests, controller to simulator ----

struct CreateRobotRequest {
    int8_t robotType = 0;
};

// Each kind uses its own parameters (see SensorKind); the others are neither written nor
// read. A kind outside 1 .. 5 is decoded without parameters.
struct AddSensorRequest {
    int32_t robotId = 0;
    SensorKind kind = SensorKind::IR;
    float angle = 0;     // degrees from the robot's heading
    float range = 0;     // world units
    float distance = 0;  // world units from the robot's centre
    bool sweeping = false;
    int32_t sector = 0;
};

struct MoveRequest {
    int32_t robotId = 0;
    int8_t code = 0;  // 0 stop, 1 forward, 2 backward, 3 turn left, 4 turn right
    int8_t parameter = 0;
};

// PollSensors, PollEvents and EventQueueStatus: the robot id, then the request number echoed
// by the answer.
struct PollRequest {
    int32_t robotId = 0;
    int32_t requestNumber = 0;
};

struct SetSensorTargetRequest {
    int32_t robotId = 0;
    int32_t sensorId = 0;
    float first = 0;  // a turnable ray's target angle, degrees
    float second = 0;
};

// Two lists of signed bytes, element 0 of each being the byte written last.
struct StoreListsRequest {
    int32_t robotId = 0;
    std::vector<int> listA;
    std::vector<int> listB;
};

struct SignalRequest {
    int32_t robotId = 0;
    float red = 0;
    float green = 0;
    float blue = 0;
    int32_t code = 0;
    float reach = 0;  // compared with the squared distance; negative reaches every robot
    int8_t creator = 0;
};

struct SetDriveRequest {
    int32_t robotId = 0;
    float forward = 0;  // speed factor
    float turn = 0;     // turning factor, counter-clockwise positive
};

struct SayRequest {
    int32_t robotId = 0;
    std::string text;  // at most 127 characters are sent
};

// EnableScanner, StartScan, GetScanCells and GetScanStatus carry the robot id only.
struct RobotRequest {
    int32_t robotId = 0;
};

struct ChooseDirectionRequest {
    int32_t robotId = 0;
    int32_t index = 0;  // the chosen cell
};

// GetClock: the request number only (no robot is involved, so there is no NotFound).
struct ClockRequest {
    int32_t requestNumber = 0;
};

// ---- Answers, simulator to controller ----

struct CreateRobotAnswer {
    int32_t robotId = 0;
};

struct AddSensorAnswer {
    int32_t sensorId = 0;
};

struct NotFoundAnswer {
    NotFoundCode code = NotFoundCode::UnknownRobot;
};

struct SensorReading {
    int32_t sensorId = 0;
    int32_t value = 0;
};

// The answer to PollSensors; readings[0 .. count) in the order the sensors were added.
struct SensorReport {
    int32_t requestNumber = 0;
    float x = 0;
    float y = 0;
    float heading = 0;  // degrees
    bool trackCollision = false;
    bool robotCollision = false;
    int32_t count = 0;
    std::array<SensorReading, kMaxReportedSensors> readings{};
};

// One event of an event report, without its snapshot.
struct ReportedEvent {
    float x = 0;
    float y = 0;
    int32_t code = 0;
    int32_t lastMove = 0;
    int32_t lastMoveParam = 0;
    int8_t creator = 0;
    int32_t bearing = 0;  // degrees 0 .. 359 from the robot's heading
};

// A whole event report, for callers that want it at once (the tests and the vectors).
struct EventReport {
    struct Event {
        ReportedEvent fields;
        std::vector<SensorReading> snapshot;
    };
    int32_t requestNumber = 0;
    std::vector<Event> events;  // oldest first
};

// The answer to GetScanCells: busy (a sweep in progress), or cells[0 .. count).
struct ScanCellsAnswer {
    bool busy = false;
    int32_t count = 0;
    std::array<int32_t, kMaxScanCells> cells{};
};

struct ScanStatusAnswer {
    bool blocked = false;
    bool idle = false;
};

// The answer to EventQueueStatus: the events waiting in the robot's queue and those a full
// queue has dropped since the robot was made.
struct EventQueueStatusAnswer {
    int32_t queued = 0;
    int32_t dropped = 0;
    int32_t requestNumber = 0;
};

// The simulated time since the simulator started, in whole seconds and microseconds.
struct ClockAnswer {
    int32_t seconds = 0;
    int32_t microseconds = 0;  // 0 .. 999999
    int32_t requestNumber = 0;
};

// ---- Encoding and decoding ----

void encode(const CreateRobotRequest& request, NetMessage& out);
void decode(NetMessage& in, CreateRobotRequest& request);
void encode(const AddSensorRequest& request, NetMessage& out);
void decode(NetMessage& in, AddSensorRequest& request);
void encode(const MoveRequest& request, NetMessage& out);
void decode(NetMessage& in, MoveRequest& request);
// `type` is PollSensors, PollEvents or EventQueueStatus.
void encode(MessageType type, const PollRequest& request, NetMessage& out);
void decode(NetMessage& in, PollRequest& request);
void encode(const SetSensorTargetRequest& request, NetMessage& out);
void decode(NetMessage& in, SetSensorTargetRequest& request);
void encode(const StoreListsRequest& request, NetMessage& out);
// Reuses the lists' storage. Only payload bytes are taken: a count beyond what the message
// still holds after its header stops at the header, so no header byte becomes an element.
void decode(NetMessage& in, StoreListsRequest& request);
void encode(const SignalRequest& request, NetMessage& out);
void decode(NetMessage& in, SignalRequest& request);
void encode(const SetDriveRequest& request, NetMessage& out);
void decode(NetMessage& in, SetDriveRequest& request);
void encode(const SayRequest& request, NetMessage& out);
void decode(NetMessage& in, SayRequest& request);
// `type` is EnableScanner, StartScan, GetScanCells or GetScanStatus.
void encode(MessageType type, const RobotRequest& request, NetMessage& out);
void decode(NetMessage& in, RobotRequest& request);
void encode(const ChooseDirectionRequest& request, NetMessage& out);
void decode(NetMessage& in, ChooseDirectionRequest& request);
void encode(const ClockRequest& request, NetMessage& out);
void decode(NetMessage& in, ClockRequest& request);

void encode(const CreateRobotAnswer& answer, NetMessage& out);
void decode(NetMessage& in, CreateRobotAnswer& answer);
void encode(const AddSensorAnswer& answer, NetMessage& out);
void decode(NetMessage& in, AddSensorAnswer& answer);
void encode(const NotFoundAnswer& answer, NetMessage& out);
void decode(NetMessage& in, NotFoundAnswer& answer);
// Writes readings[0 .. count); a count outside 0 .. kMaxReportedSensors is clamped.
void encode(const SensorReport& report, NetMessage& out);
// False when the count is negative or more than the report can hold.
bool decode(NetMessage& in, SensorReport& report);
void encode(const ScanCellsAnswer& answer, NetMessage& out);
// False for a form byte other than 0 and 1, or a cell count the message cannot hold.
bool decode(NetMessage& in, ScanCellsAnswer& answer);
void encode(const ScanStatusAnswer& answer, NetMessage& out);
// A flag is set only by byte 1, as are the collision flags of a sensor report.
void decode(NetMessage& in, ScanStatusAnswer& answer);
void encode(const EventQueueStatusAnswer& answer, NetMessage& out);
void decode(NetMessage& in, EventQueueStatusAnswer& answer);
void encode(const ClockAnswer& answer, NetMessage& out);
void decode(NetMessage& in, ClockAnswer& answer);

// The request number that ends a sensor report, an event report, an event queue status or a
// clock answer whose tail byte has been taken, read without taking it off (0 when fewer than
// four bytes are left), so that a waiting reader can drop the answer to an earlier request
// before decoding it.
int32_t answerRequestNumber(const NetMessage& in);

// The event report, written piece by piece so that the simulator can decide how many events
// fit (see eventSize): begin, one appendEvent per event, oldest first, then finish.
void beginEventReport(NetMessage& out);
void appendEvent(NetMessage& out, const ReportedEvent& event, const SensorReading* pairs,
                 int32_t pairCount);
void finishEventReport(NetMessage& out, int32_t eventCount, int32_t requestNumber);
// Bytes one event with `pairCount` snapshot pairs takes in a report.
constexpr int32_t eventSize(int32_t pairCount) {
    return kEventFixedSize + kSnapshotPairSize * pairCount;
}
// Read back: the report's request number and event count, then one takeEvent per event,
// which come newest first. takeEventReport is false for a count the message cannot hold;
// takeEvent replaces `pairs` with the event's snapshot in sensor order (storage reused) and
// is false for a negative pair count or one the message cannot hold.
bool takeEventReport(NetMessage& in, int32_t& requestNumber, int32_t& eventCount);
bool takeEvent(NetMessage& in, ReportedEvent& event, std::vector<SensorReading>& pairs);
// The whole report at once (oldest event first); false as the two above.
void encode(const EventReport& report, NetMessage& out);
bool decode(NetMessage& in, EventReport& report);

}  // namespace ORVEX::wire
