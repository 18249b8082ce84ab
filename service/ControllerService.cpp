#include "service/ControllerService.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/Robot.h"
#include "engine/Scanner.h"
#include "engine/Simulation.h"
#include "engine/sensors/IR.h"
#include "engine/sensors/IR360.h"
#include "engine/sensors/LightSensor.h"
#include "engine/sensors/LineSensor.h"
#include "engine/sensors/ProximitySensor.h"
#include "wire/Connection.h"
#include "wire/MessageType.h"
#include "wire/Messages.h"
#include "wire/NetMessage.h"

namespace ORVEX::service {

namespace {

using engine::Robot;
using wire::MessageType;
using wire::NetMessage;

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
    engine::World& world;
    engine::InfoDisplay& display;
    NetMessage& message;
    wire::Connection& client;
};

// Encodes `answer` into the working message and sends it on the request's slot. A failed
// send is the server's business (it drops the client), so its result is not looked at.
template <typename Answer>
void sendAnswer(Request& request, const Answer& answer) {
    wire::encode(answer, request.message);
    request.client.send(request.message);
}

void answerNotFound(Request& request, wire::NotFoundCode code) {
    sendAnswer(request, wire::NotFoundAnswer{code});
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

// Finds the robot a request names. When there is none, answers NotFound (unknown robot) and
// returns nullptr; the caller then stops.
Robot* findRobot(Request& request, int32_t id) {
    Robot* robot = request.world.findRobot(id);
    if (robot == nullptr) {
        answerNotFound(request, wire::NotFoundCode::UnknownRobot);
    }
    return robot;
}

// Takes a request that names a robot off the working message and finds the robot, as
// findRobot. Nothing of the request is acted on before the robot is known.
template <typename Fields>
Robot* takeRequest(Request& request, Fields& fields) {
    wire::decode(request.message, fields);
    return findRobot(request, fields.robotId);
}

void createRobot(Request& request) {
    wire::CreateRobotRequest fields;
    wire::decode(request.message, fields);  // type 0 when nothing is left
    sendAnswer(request, wire::CreateRobotAnswer{request.world.createRobot(fields.robotType)});
}

// Builds the sensor an AddSensor request describes. Returns nullptr for a kind outside 1 .. 5.
std::unique_ptr<engine::Sensor> makeSensor(const wire::AddSensorRequest& fields) {
    switch (fields.kind) {
        case wire::SensorKind::IR:
            return std::make_unique<engine::IR>(fields.angle, fields.range);
        case wire::SensorKind::IR360:
            return std::make_unique<engine::IR360>(fields.angle, fields.range, fields.sweeping);
        case wire::SensorKind::Light:
            return std::make_unique<engine::LightSensor>(fields.distance, fields.angle);
        case wire::SensorKind::Proximity:
            return std::make_unique<engine::ProximitySensor>(fields.range, fields.sector);
        case wire::SensorKind::Line:
            return std::make_unique<engine::LineSensor>(fields.distance, fields.angle);
    }
    return nullptr;
}

// The robot is looked up before the kind matters, so an unknown robot gets NotFound whatever
// the kind. An unknown kind gets no answer. A robot that already carries the most sensors a
// sensor report can hold takes no more and the request is answered NotFound (sensor limit)
// at once, rather than leaving the controller to time out or receive unreadable reports.
void addSensor(Request& request) {
    wire::AddSensorRequest fields;
    Robot* robot = takeRequest(request, fields);
    if (robot == nullptr) {
        return;
    }
    std::unique_ptr<engine::Sensor> sensor = makeSensor(fields);
    if (!sensor) {
        return;
    }
    // Only the kind's own parameters are read off the message; the others stay 0.
    if (!allFinite({fields.angle, fields.range, fields.distance})) {
        answerNotFound(request, wire::NotFoundCode::BadNumber);
        return;
    }
    const int sensorId = robot->addSensor(std::move(sensor));
    if (sensorId < 0) {
        answerNotFound(request, wire::NotFoundCode::SensorLimit);
        return;
    }
    sendAnswer(request, wire::AddSensorAnswer{sensorId});
}

// Codes 0 .. 4 set the motion; any other code is only recorded as the last move.
void move(Request& request) {
    wire::MoveRequest fields;
    Robot* robot = takeRequest(request, fields);
    if (robot == nullptr) {
        return;
    }
    if (fields.code >= engine::kMoveStop && fields.code <= engine::kTurnRight) {
        engine::setMoveCommand(*robot, fields.code, fields.parameter);
    } else {
        robot->lastMove = fields.code;
        robot->lastMoveParam = fields.parameter;
    }
}

// Every sensor measures afresh for the report. Both collision flags are cleared once
// written, so each report covers the time since the previous one.
void pollSensors(Request& request) {
    wire::PollRequest fields;
    Robot* robot = takeRequest(request, fields);
    if (robot == nullptr) {
        return;
    }
    wire::SensorReport report;
    for (const auto& sensor : robot->sensors) {
        if (!sensor || report.count == wire::kMaxReportedSensors) {
            continue;
        }
        report.readings[report.count].value =
            sensor->update(request.world, robot->x, robot->y, robot->heading, robot->id);
        report.readings[report.count].sensorId = sensor->id;
        ++report.count;
    }
    report.trackCollision = robot->trackCollision;
    report.robotCollision = robot->robotCollision;
    robot->trackCollision = false;
    robot->robotCollision = false;
    report.x = robot->x;
    report.y = robot->y;
    report.heading = robot->heading;
    report.requestNumber = fields.requestNumber;
    sendAnswer(request, report);
}

void setSensorTarget(Request& request) {
    wire::SetSensorTargetRequest fields;
    Robot* robot = takeRequest(request, fields);
    if (robot == nullptr) {
        return;
    }
    engine::Sensor* sensor = robot->findSensor(fields.sensorId);
    if (sensor == nullptr) {
        answerNotFound(request, wire::NotFoundCode::UnknownSensor);
        return;
    }
    if (!allFinite({fields.first, fields.second})) {
        answerNotFound(request, wire::NotFoundCode::BadNumber);
        return;
    }
    sensor->setTarget(fields.first, fields.second);
}

// The lists are taken into scratch storage kept between requests and copied into the robot's
// own, so that repeated requests reuse the same buffers instead of allocating.
void storeLists(Request& request) {
    static wire::StoreListsRequest fields;
    Robot* robot = takeRequest(request, fields);
    if (robot == nullptr) {
        return;
    }
    robot->storedListA.assign(fields.listA.begin(), fields.listA.end());
    robot->storedListB.assign(fields.listB.begin(), fields.listB.end());
}

// Reach is compared with the squared distance, and is not capped; only the pulse is.
void signal(Request& request) {
    wire::SignalRequest fields;
    Robot* robot = takeRequest(request, fields);
    if (robot == nullptr) {
        return;
    }
    if (!allFinite({fields.reach, fields.red, fields.green, fields.blue})) {
        answerNotFound(request, wire::NotFoundCode::BadNumber);
        return;
    }
    const float radius = fields.reach > kMaxPulseRadius ? kMaxPulseRadius : fields.reach;
    engine::addPulse(request.world, robot->x, robot->y, radius, fields.red, fields.green,
                     fields.blue);
    engine::broadcastEvent(request.world, robot->x, robot->y, fields.code, fields.reach, robot->id,
                           fields.creator);
    if (request.world.keepHappenings) {
        request.world.happenings.push_back({engine::Happening::Kind::Signal, robot->id, fields.code,
                                            robot->x, robot->y, fields.reach});
    }
}

// Sets the motion directly; the last move stays as it was.
void setDrive(Request& request) {
    wire::SetDriveRequest fields;
    Robot* robot = takeRequest(request, fields);
    if (robot == nullptr) {
        return;
    }
    if (!allFinite({fields.turn, fields.forward}) || std::fabs(fields.turn) > kMaxDriveFactor ||
        std::fabs(fields.forward) > kMaxDriveFactor) {
        answerNotFound(request, wire::NotFoundCode::BadNumber);
        return;
    }
    robot->turn = fields.turn;
    robot->forward = fields.forward;
}

void say(Request& request) {
    wire::SayRequest fields;
    Robot* robot = takeRequest(request, fields);
    if (robot == nullptr) {
        return;
    }
    // The text is moved straight into the string the display keeps.
    request.display.addMessage(std::move(fields.text), robot->x, robot->y + kSayOffset,
                               request.world.clock().nowMs(), robot->id);
}

// Reports as many whole events as fit into one message, oldest first, and removes exactly
// those from the queue; the rest wait for the next poll. An event too large to fit even on
// its own (its robot carries more sensors than 57) is sent alone with the first snapshot
// pairs that fit, so the queue can never get stuck behind it.
void pollEvents(Request& request) {
    wire::PollRequest fields;
    Robot* robot = takeRequest(request, fields);
    if (robot == nullptr) {
        return;
    }
    NetMessage& answer = request.message;
    wire::beginEventReport(answer);
    int32_t room = NetMessage::kCapacity - wire::kEventReportOverhead;
    int32_t count = 0;
    std::array<wire::SensorReading, wire::kMaxReportedSensors> pairs;
    while (!robot->events.empty()) {
        const engine::RobotEvent& event = robot->events.front();
        int32_t pairCount = static_cast<int32_t>(
            std::min(event.sensorSnapshot.size(), static_cast<size_t>(pairs.size())));
        const int32_t size = wire::eventSize(static_cast<int32_t>(event.sensorSnapshot.size()));
        if (size > room) {
            if (count > 0) {
                break;
            }
            pairCount = (room - wire::kEventFixedSize) / wire::kSnapshotPairSize;
        }
        for (int32_t i = 0; i < pairCount; ++i) {
            pairs[i] = {event.sensorSnapshot[i].sensorId, event.sensorSnapshot[i].reading};
        }
        const wire::ReportedEvent fieldsOfEvent{
            event.x,       event.y,      event.code, event.lastMove, event.lastMoveParam,
            event.creator, event.bearing};
        wire::appendEvent(answer, fieldsOfEvent, pairs.data(), pairCount);
        room -= wire::eventSize(pairCount);
        robot->events.pop_front();
        ++count;
    }
    wire::finishEventReport(answer, count, fields.requestNumber);
    request.client.send(answer);
}

// How many events wait in the robot's queue and how many a full queue has pushed out since
// the robot was made, so a controller can tell it has missed some.
void eventQueueStatus(Request& request) {
    wire::PollRequest fields;
    Robot* robot = takeRequest(request, fields);
    if (robot == nullptr) {
        return;
    }
    sendAnswer(request, wire::EventQueueStatusAnswer{static_cast<int32_t>(robot->events.size()),
                                                     robot->droppedEvents, fields.requestNumber});
}

void enableScanner(Request& request) {
    wire::RobotRequest fields;
    if (Robot* robot = takeRequest(request, fields)) {
        engine::enableScanner(*robot);
    }
}

void startScan(Request& request) {
    wire::RobotRequest fields;
    if (Robot* robot = takeRequest(request, fields)) {
        engine::startScan(*robot);
    }
}

// Busy (a sweep in progress), or the 2m + 1 cells. A cell the scanner does not hold reads
// as 0.
void getScanCells(Request& request) {
    wire::RobotRequest fields;
    Robot* robot = takeRequest(request, fields);
    if (robot == nullptr) {
        return;
    }
    const std::vector<int>* cells = engine::readyScanCells(*robot);
    wire::ScanCellsAnswer answer;
    answer.busy = cells == nullptr;
    if (cells != nullptr) {
        answer.count = std::min(2 * robot->scanner.halfCount + 1, wire::kMaxScanCells);
        for (int k = 0; k < answer.count; ++k) {
            answer.cells[k] = k < static_cast<int>(cells->size()) ? (*cells)[k] : 0;
        }
    }
    sendAnswer(request, answer);
}

// The result of chooseDirection is not reported; GetScanStatus tells whether a drive began.
void chooseDirection(Request& request) {
    wire::ChooseDirectionRequest fields;
    Robot* robot = takeRequest(request, fields);
    if (robot == nullptr) {
        return;
    }
    engine::chooseDirection(*robot, fields.index);
}

void getScanStatus(Request& request) {
    wire::RobotRequest fields;
    Robot* robot = takeRequest(request, fields);
    if (robot == nullptr) {
        return;
    }
    const engine::ScanStatus status = engine::scanStatus(*robot);
    sendAnswer(request, wire::ScanStatusAnswer{status.blocked, status.idle});
}

// The simulated seconds a GetClock answer reports: the world's own clock (in a window run it
// follows the wall clock).
double clockSeconds(const engine::World& world) {
    return world.simulatedSeconds;
}

// GetClock: the simulated time as whole seconds and microseconds, and the echoed request
// number. No robot is involved, so there is no NotFound.
void getClock(Request& request) {
    wire::ClockRequest fields;
    wire::decode(request.message, fields);
    const double seconds = std::max(clockSeconds(request.world), 0.0);
    const double whole = std::floor(seconds);
    wire::ClockAnswer answer;
    answer.seconds = static_cast<int32_t>(std::min(whole, 2147483647.0));
    answer.microseconds = std::min(static_cast<int32_t>((seconds - whole) * 1e6), 999999);
    answer.requestNumber = fields.requestNumber;
    sendAnswer(request, answer);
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
    {MessageType::GetClock, getClock},
};

// The handler of message type `type` (as returned by nextMessage), or nullptr.
const Handler* findHandler(int type) {
    for (const Handler& handler : kHandlers) {
        if (wire::toInt(handler.type) == type) {
            return &handler;
        }
    }
    return nullptr;
}

}  // namespace

void serveControllers(engine::World& world, wire::TcpServer& server, engine::InfoDisplay& display) {
    server.poll(world.clock());
    serveRequests(world, server, display);
}

void serveRequests(engine::World& world, wire::TcpServer& server, engine::InfoDisplay& display) {
    NetMessage message;
    for (wire::Connection& client : server.clients) {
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

}  // namespace ORVEX::service
