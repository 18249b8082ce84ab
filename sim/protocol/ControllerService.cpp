#include "sim/protocol/ControllerService.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "net/Connection.h"
#include "net/MessageType.h"
#include "net/NetMessage.h"
#include "sim/world/Robot.h"
#include "sim/world/Scanner.h"
#include "sim/world/Simulation.h"
#include "sim/world/sensors/IR.h"
#include "sim/world/sensors/IR360.h"
#include "sim/world/sensors/LightSensor.h"
#include "sim/world/sensors/LineSensor.h"
#include "sim/world/sensors/ProximitySensor.h"

namespace ORVEX::protocol {

namespace {

using net::MessageType;
using net::NetMessage;
using world::Robot;

// Fixed part of an event report: header, event count, request number and tail.
constexpr int32_t kEventReportOverhead = NetMessage::kHeaderSize + 4 + 4 + 1;
// One event without its snapshot: x, y, code, lastMove, lastMoveParam, creator, bearing and
// the pair count.
constexpr int32_t kEventFixedSize = 4 + 4 + 4 + 4 + 4 + 1 + 4 + 1;
constexpr int32_t kSnapshotPairSize = 8;
// The Say text sits this far above the robot's centre, world units.
constexpr float kSayOffset = 0.2f;
// Largest SetDrive factor taken: even this moves a robot only linearly, so its position
// stays finite however long it drives, where a factor near the float limit overflows in a
// few frames.
constexpr float kMaxDriveFactor = 1e6f;
// A Signal's pulse grows to at most this radius, world units.
constexpr float kMaxPulseRadius = 1.0f;

// One request being served: the world it acts on, the working message (the request, then the
// answer built in its place) and the slot it came from.
struct Request {
    world::World& world;
    world::InfoDisplay& display;
    NetMessage& message;
    net::Connection& client;
};

int8_t popSigned(NetMessage& message) {
    return static_cast<int8_t>(message.popByte());
}

// True when every value is a finite number. A request carrying NaN or an infinity would put
// the robot, its sensors or its pulse at a place no later request could bring back, so such a
// request is refused as a whole: answered NotFound (bad number) and nothing of it done.
bool allFinite(std::initializer_list<float> values) {
    for (float value : values) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    return true;
}

// Finishes the answer with the tail byte and sends it on the request's slot. A failed send
// is the server's business (it drops the client), so its result is not looked at.
void sendAnswer(Request& request) {
    request.message.pushByte(NetMessage::kTail);
    request.client.send(request.message);
}

void answerNotFound(Request& request, NotFoundCode code) {
    request.message.begin(MessageType::NotFound);
    request.message.pushByte(static_cast<uint8_t>(code));
    sendAnswer(request);
}

// Takes the robot id off the request and finds the robot. When there is none, answers
// NotFound (unknown robot) and returns nullptr; the caller then stops.
Robot* takeRobot(Request& request) {
    const int32_t id = request.message.popInt();
    Robot* robot = request.world.findRobot(id);
    if (robot == nullptr) {
        answerNotFound(request, NotFoundCode::UnknownRobot);
    }
    return robot;
}

void createRobot(Request& request) {
    const int type = popSigned(request.message);  // 0 when nothing is left
    const int id = request.world.createRobot(type);
    request.message.begin(MessageType::CreateRobot);
    request.message.pushInt(id);
    sendAnswer(request);
}

// Builds the sensor an AddSensor request describes, taking its parameters off the message in
// the reverse of their writing order. Returns nullptr for a kind outside 1 .. 5.
std::unique_ptr<robot::Sensor> takeSensor(NetMessage& message, int kind, bool& finite) {
    finite = true;
    switch (kind) {
        case 1: {
            const float range = message.popFloat();
            const float angle = message.popFloat();
            finite = allFinite({range, angle});
            return std::make_unique<robot::IR>(angle, range);
        }
        case 2: {
            const float range = message.popFloat();
            const float angle = message.popFloat();
            const bool sweeping = message.popByte() != 0;
            finite = allFinite({range, angle});
            return std::make_unique<robot::IR360>(angle, range, sweeping);
        }
        case 3: {
            const float angle = message.popFloat();
            const float distance = message.popFloat();
            finite = allFinite({angle, distance});
            return std::make_unique<robot::LightSensor>(distance, angle);
        }
        case 4: {
            const int32_t sector = message.popInt();
            const float range = message.popFloat();
            finite = allFinite({range});
            return std::make_unique<robot::ProximitySensor>(range, sector);
        }
        case 5: {
            const float angle = message.popFloat();
            const float distance = message.popFloat();
            finite = allFinite({angle, distance});
            return std::make_unique<robot::LineSensor>(distance, angle);
        }
        default:
            return nullptr;
    }
}

// The robot is looked up before the kind is read, so an unknown robot gets NotFound whatever
// the kind. An unknown kind gets no answer. A robot that already carries the most sensors a
// sensor report can hold takes no more and the request is answered NotFound (sensor limit)
// at once, rather than leaving the controller to time out or receive unreadable reports.
void addSensor(Request& request) {
    Robot* robot = takeRobot(request);
    if (robot == nullptr) {
        return;
    }
    const int kind = request.message.popByte();
    bool finite = true;
    std::unique_ptr<robot::Sensor> sensor = takeSensor(request.message, kind, finite);
    if (!sensor) {
        return;
    }
    if (!finite) {
        answerNotFound(request, NotFoundCode::BadNumber);
        return;
    }
    const int sensorId = robot->addSensor(std::move(sensor));
    if (sensorId < 0) {
        answerNotFound(request, NotFoundCode::SensorLimit);
        return;
    }
    request.message.begin(MessageType::AddSensor);
    request.message.pushInt(sensorId);
    sendAnswer(request);
}

// Codes 0 .. 4 set the motion; any other code is only recorded as the last move.
void move(Request& request) {
    Robot* robot = takeRobot(request);
    if (robot == nullptr) {
        return;
    }
    const int param = popSigned(request.message);
    const int code = popSigned(request.message);
    if (code >= world::kMoveStop && code <= world::kTurnRight) {
        world::setMoveCommand(*robot, code, param);
    } else {
        robot->lastMove = code;
        robot->lastMoveParam = param;
    }
}

// Every sensor measures afresh for the report. Both collision flags are cleared once
// written, so each report covers the time since the previous one.
void pollSensors(Request& request) {
    const int32_t requestNumber = request.message.popInt();
    Robot* robot = takeRobot(request);
    if (robot == nullptr) {
        return;
    }
    NetMessage& answer = request.message;
    answer.begin(MessageType::PollSensors);
    int count = 0;
    for (const auto& sensor : robot->sensors) {
        if (!sensor) {
            continue;
        }
        answer.pushInt(
            sensor->update(request.world, robot->x, robot->y, robot->heading, robot->id));
        answer.pushInt(sensor->id);
        ++count;
    }
    answer.pushByte(static_cast<uint8_t>(count));
    answer.pushByte(robot->trackCollision ? 1 : 0);
    answer.pushByte(robot->robotCollision ? 1 : 0);
    robot->trackCollision = false;
    robot->robotCollision = false;
    answer.pushFloat(robot->x);
    answer.pushFloat(robot->y);
    answer.pushFloat(robot->heading);
    answer.pushInt(requestNumber);
    sendAnswer(request);
}

void setSensorTarget(Request& request) {
    Robot* robot = takeRobot(request);
    if (robot == nullptr) {
        return;
    }
    robot::Sensor* sensor = robot->findSensor(request.message.popInt());
    if (sensor == nullptr) {
        answerNotFound(request, NotFoundCode::UnknownSensor);
        return;
    }
    const float second = request.message.popFloat();
    const float first = request.message.popFloat();
    if (!allFinite({first, second})) {
        answerNotFound(request, NotFoundCode::BadNumber);
        return;
    }
    sensor->setTarget(first, second);
}

// Replaces `list` with up to `count` signed bytes taken off the message, element 0 first.
// Only payload bytes are read: a count beyond what the message still holds after its header
// stops at the header, so no header byte is ever stored as a list element.
void takeList(NetMessage& message, std::vector<int>& list) {
    list.clear();
    const int32_t count = message.popInt();
    const int32_t present = std::max(message.length - NetMessage::kHeaderSize, 0);
    const int32_t taken = std::min(count, present);
    for (int32_t i = 0; i < taken; ++i) {
        list.push_back(popSigned(message));
    }
}

// List B was written last, so it comes off first.
void storeLists(Request& request) {
    Robot* robot = takeRobot(request);
    if (robot == nullptr) {
        return;
    }
    takeList(request.message, robot->storedListB);
    takeList(request.message, robot->storedListA);
}

// Reach is compared with the squared distance, and is not capped; only the pulse is.
void signal(Request& request) {
    Robot* robot = takeRobot(request);
    if (robot == nullptr) {
        return;
    }
    NetMessage& message = request.message;
    const int creator = popSigned(message);
    const float reach = message.popFloat();
    const int32_t code = message.popInt();
    const float blue = message.popFloat();
    const float green = message.popFloat();
    const float red = message.popFloat();
    if (!allFinite({reach, blue, green, red})) {
        answerNotFound(request, NotFoundCode::BadNumber);
        return;
    }
    const float radius = reach > kMaxPulseRadius ? kMaxPulseRadius : reach;
    world::addPulse(request.world, robot->x, robot->y, radius, red, green, blue);
    world::broadcastEvent(request.world, robot->x, robot->y, code, reach, robot->id, creator);
}

// Sets the motion directly; the last move stays as it was.
void setDrive(Request& request) {
    Robot* robot = takeRobot(request);
    if (robot == nullptr) {
        return;
    }
    const float turn = request.message.popFloat();
    const float forward = request.message.popFloat();
    if (!allFinite({turn, forward}) || std::fabs(turn) > kMaxDriveFactor ||
        std::fabs(forward) > kMaxDriveFactor) {
        answerNotFound(request, NotFoundCode::BadNumber);
        return;
    }
    robot->turn = turn;
    robot->forward = forward;
}

void say(Request& request) {
    Robot* robot = takeRobot(request);
    if (robot == nullptr) {
        return;
    }
    // The text is read straight into the string the display keeps.
    std::string text;
    request.message.popString(text);
    request.display.addMessage(std::move(text), robot->x, robot->y + kSayOffset,
                               request.world.clock().nowMs(), robot->id);
}

int32_t eventSize(const world::RobotEvent& event) {
    return kEventFixedSize + kSnapshotPairSize * static_cast<int32_t>(event.sensorSnapshot.size());
}

void pushEvent(NetMessage& answer, const world::RobotEvent& event, size_t pairs) {
    answer.pushFloat(event.x);
    answer.pushFloat(event.y);
    answer.pushInt(event.code);
    answer.pushInt(event.lastMove);
    answer.pushInt(event.lastMoveParam);
    answer.pushByte(static_cast<uint8_t>(event.creator));
    answer.pushInt(event.bearing);
    for (size_t i = 0; i < pairs; ++i) {
        answer.pushInt(event.sensorSnapshot[i].sensorId);
        answer.pushInt(event.sensorSnapshot[i].reading);
    }
    answer.pushByte(static_cast<uint8_t>(pairs));
}

// Reports as many whole events as fit into one message, oldest first, and removes exactly
// those from the queue; the rest wait for the next poll. An event too large to fit even on
// its own (its robot carries more sensors than 57) is sent alone with the first snapshot
// pairs that fit, so the queue can never get stuck behind it.
void pollEvents(Request& request) {
    const int32_t requestNumber = request.message.popInt();
    Robot* robot = takeRobot(request);
    if (robot == nullptr) {
        return;
    }
    NetMessage& answer = request.message;
    answer.begin(MessageType::PollEvents);
    int32_t room = NetMessage::kCapacity - kEventReportOverhead;
    int32_t count = 0;
    while (!robot->events.empty()) {
        const world::RobotEvent& event = robot->events.front();
        size_t pairs = event.sensorSnapshot.size();
        const int32_t size = eventSize(event);
        if (size > room) {
            if (count > 0) {
                break;
            }
            pairs = static_cast<size_t>((room - kEventFixedSize) / kSnapshotPairSize);
        }
        pushEvent(answer, event, pairs);
        room -= kEventFixedSize + kSnapshotPairSize * static_cast<int32_t>(pairs);
        robot->events.pop_front();
        ++count;
    }
    answer.pushInt(count);
    answer.pushInt(requestNumber);
    sendAnswer(request);
}

// How many events wait in the robot's queue and how many a full queue has pushed out since
// the robot was made, so a controller can tell it has missed some.
void eventQueueStatus(Request& request) {
    const int32_t requestNumber = request.message.popInt();
    Robot* robot = takeRobot(request);
    if (robot == nullptr) {
        return;
    }
    NetMessage& answer = request.message;
    answer.begin(MessageType::EventQueueStatus);
    answer.pushInt(static_cast<int32_t>(robot->events.size()));
    answer.pushInt(robot->droppedEvents);
    answer.pushInt(requestNumber);
    sendAnswer(request);
}

void enableScanner(Request& request) {
    if (Robot* robot = takeRobot(request)) {
        world::enableScanner(*robot);
    }
}

void startScan(Request& request) {
    if (Robot* robot = takeRobot(request)) {
        world::startScan(*robot);
    }
}

// Busy (a sweep in progress): the single byte 0. Otherwise the 2m + 1 cells, highest index
// first so that the reader takes cell 0 first, their count and the byte 1. A cell the
// scanner does not hold reads as 0.
void getScanCells(Request& request) {
    Robot* robot = takeRobot(request);
    if (robot == nullptr) {
        return;
    }
    const std::vector<int>* cells = world::readyScanCells(*robot);
    NetMessage& answer = request.message;
    answer.begin(MessageType::GetScanCells);
    if (cells == nullptr) {
        answer.pushByte(0);
    } else {
        const int last = 2 * robot->scanner.halfCount;
        for (int k = last; k >= 0; --k) {
            answer.pushInt(k < static_cast<int>(cells->size()) ? (*cells)[k] : 0);
        }
        answer.pushInt(last + 1);
        answer.pushByte(1);
    }
    sendAnswer(request);
}

// The result of chooseDirection is not reported; GetScanStatus tells whether a drive began.
void chooseDirection(Request& request) {
    Robot* robot = takeRobot(request);
    if (robot == nullptr) {
        return;
    }
    world::chooseDirection(*robot, request.message.popInt());
}

void getScanStatus(Request& request) {
    Robot* robot = takeRobot(request);
    if (robot == nullptr) {
        return;
    }
    const world::ScanStatus status = world::scanStatus(*robot);
    request.message.begin(MessageType::GetScanStatus);
    request.message.pushByte(status.blocked ? 1 : 0);
    request.message.pushByte(status.idle ? 1 : 0);
    sendAnswer(request);
}

struct Handler {
    MessageType type;
    void (*handle)(Request&);
};

// Every request type the simulator carries out. Type 3 (NotFound) is the simulator's own
// answer and is not handled when a controller sends it.
constexpr Handler kHandlers[] = {
    {MessageType::CreateRobot, createRobot},
    {MessageType::AddSensor, addSensor},
    {MessageType::Move, move},
    {MessageType::PollSensors, pollSensors},
    {MessageType::SetSensorTarget, setSensorTarget},
    {MessageType::StoreLists, storeLists},
    {MessageType::Signal, signal},
    {MessageType::SetDrive, setDrive},
    {MessageType::Say, say},
    {MessageType::PollEvents, pollEvents},
    {MessageType::EventQueueStatus, eventQueueStatus},
    {MessageType::EnableScanner, enableScanner},
    {MessageType::StartScan, startScan},
    {MessageType::GetScanCells, getScanCells},
    {MessageType::ChooseDirection, chooseDirection},
    {MessageType::GetScanStatus, getScanStatus},
};

// The handler of message type `type` (as returned by nextMessage), or nullptr.
const Handler* findHandler(int type) {
    for (const Handler& handler : kHandlers) {
        if (net::toInt(handler.type) == type) {
            return &handler;
        }
    }
    return nullptr;
}

}  // namespace

void serveControllers(world::World& world, net::TcpServer& server, world::InfoDisplay& display) {
    server.poll(world.clock());
    serveRequests(world, server, display);
}

void serveRequests(world::World& world, net::TcpServer& server, world::InfoDisplay& display) {
    NetMessage message;
    for (net::Connection& client : server.clients) {
        const int type = client.nextMessage(message);
        if (type == -1) {
            continue;
        }
        if (message.length == 0 || message.popByte() != NetMessage::kTail) {
            continue;
        }
        const Handler* handler = findHandler(type);
        if (handler == nullptr) {
            continue;
        }
        Request request{world, display, message, client};
        handler->handle(request);
    }
}

}  // namespace ORVEX::protocol
