#include "service/ControllerService.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "wire/Connection.h"
#include "wire/MessageType.h"
#include "wire/Messages.h"
#include "wire/NetMessage.h"

namespace ORVEX::service {

namespace {

using engine::Outcome;
using wire::MessageType;
using wire::NetMessage;

// A sensor report holds a reading of every sensor a robot may carry. The engine may not
// include the message layouts, so the two limits meet here.
static_assert(engine::Robot::kMaxSensors == static_cast<size_t>(wire::kMaxReportedSensors),
              "a robot carries no more sensors than one report holds");
// Every slot can hold its controller's full share of robots at once.
static_assert(engine::World::kMaxRobotsPerController * wire::TcpServer::kSlotCount <=
                  engine::World::kMaxRobots,
              "ten controllers with their most robots fit into one world");
static_assert(std::tuple_size<decltype(engine::SensorPoll::readings)>::value ==
                  std::tuple_size<decltype(wire::SensorReport::readings)>::value,
              "a poll fills one report");

// One request being served: the engine it goes to, the working message (the request, then
// the answer built in its place) and the slot it came from.
struct Request {
    engine::Engine& engine;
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

// Answers a call that did not come out Done and returns true; returns false for Done. An
// unknown sensor kind gets no answer at all; every other failure a NotFound with its code.
bool answerFailure(Request& request, Outcome outcome) {
    wire::NotFoundCode code = wire::NotFoundCode::UnknownRobot;
    switch (outcome) {
        case Outcome::Done:
            return false;
        case Outcome::UnknownKind:
            return true;
        case Outcome::UnknownRobot:
            code = wire::NotFoundCode::UnknownRobot;
            break;
        case Outcome::UnknownSensor:
            code = wire::NotFoundCode::UnknownSensor;
            break;
        case Outcome::BadNumber:
            code = wire::NotFoundCode::BadNumber;
            break;
        case Outcome::SensorLimit:
            code = wire::NotFoundCode::SensorLimit;
            break;
        case Outcome::RobotLimit:
            code = wire::NotFoundCode::RobotLimit;
            break;
    }
    sendAnswer(request, wire::NotFoundAnswer{code});
    return true;
}

// Takes the fields of a request off the working message.
template <typename Fields>
Fields take(Request& request) {
    Fields fields;
    wire::decode(request.message, fields);
    return fields;
}

// The robot counts against the limits of the world and of the connection's session; beyond
// them the answer is NotFound RobotLimit and nothing is made.
void createRobot(Request& request) {
    const auto fields = take<wire::CreateRobotRequest>(request);  // type 0 when nothing is left
    int robotId = 0;
    if (!answerFailure(request, request.engine.createRobot(fields.robotType, request.client.session,
                                                           robotId))) {
        sendAnswer(request, wire::CreateRobotAnswer{robotId});
    }
}

// The wire's kind codes are the engine's (a test holds the two tables together); only the
// kind's own parameters were read off the message, the others stay 0.
void addSensor(Request& request) {
    const auto fields = take<wire::AddSensorRequest>(request);
    engine::SensorDef def;
    def.kind = static_cast<engine::SensorKind>(fields.kind);
    def.distance = fields.distance;
    def.angle = fields.angle;
    def.range = fields.range;
    def.sweeping = fields.sweeping;
    def.sector = fields.sector;
    int sensorId = 0;
    if (!answerFailure(request, request.engine.addSensor(fields.robotId, def, sensorId))) {
        sendAnswer(request, wire::AddSensorAnswer{sensorId});
    }
}

void move(Request& request) {
    const auto fields = take<wire::MoveRequest>(request);
    answerFailure(request, request.engine.move(fields.robotId, fields.code, fields.parameter));
}

void pollSensors(Request& request) {
    const auto fields = take<wire::PollRequest>(request);
    engine::SensorPoll poll;
    if (answerFailure(request, request.engine.pollSensors(fields.robotId, poll))) {
        return;
    }
    wire::SensorReport report;
    report.count = poll.count;
    for (int32_t i = 0; i < poll.count; ++i) {
        report.readings[static_cast<size_t>(i)] = {poll.readings[static_cast<size_t>(i)].sensorId,
                                                   poll.readings[static_cast<size_t>(i)].value};
    }
    report.trackCollision = poll.trackCollision;
    report.robotCollision = poll.robotCollision;
    report.x = poll.x;
    report.y = poll.y;
    report.heading = poll.heading;
    report.requestNumber = fields.requestNumber;
    sendAnswer(request, report);
}

void setSensorTarget(Request& request) {
    const auto fields = take<wire::SetSensorTargetRequest>(request);
    answerFailure(request, request.engine.setSensorTarget(fields.robotId, fields.sensorId,
                                                          fields.first, fields.second));
}

// The lists are taken into scratch storage kept between requests, so that repeated requests
// reuse the same buffers instead of allocating.
void storeLists(Request& request) {
    static wire::StoreListsRequest fields;
    wire::decode(request.message, fields);
    answerFailure(request, request.engine.storeLists(fields.robotId, fields.listA, fields.listB));
}

void signal(Request& request) {
    const auto fields = take<wire::SignalRequest>(request);
    engine::SignalDef signal;
    signal.code = fields.code;
    signal.reach = fields.reach;
    signal.red = fields.red;
    signal.green = fields.green;
    signal.blue = fields.blue;
    signal.creator = fields.creator;
    answerFailure(request, request.engine.signal(fields.robotId, signal));
}

void setDrive(Request& request) {
    const auto fields = take<wire::SetDriveRequest>(request);
    answerFailure(request, request.engine.setDrive(fields.robotId, fields.forward, fields.turn));
}

void say(Request& request) {
    auto fields = take<wire::SayRequest>(request);
    answerFailure(request, request.engine.say(fields.robotId, std::move(fields.text)));
}

// Reports as many whole events as fit into one message, oldest first, and removes exactly
// those from the queue; the rest wait for the next poll. An event too large to fit even on
// its own (its robot carries more sensors than 57) is sent alone with the first snapshot
// pairs that fit, so the queue can never get stuck behind it.
void pollEvents(Request& request) {
    const auto fields = take<wire::PollRequest>(request);
    // The report is built in the working message; a NotFound for an unknown robot starts it
    // anew.
    NetMessage& answer = request.message;
    wire::beginEventReport(answer);
    int32_t room = NetMessage::kCapacity - wire::kEventReportOverhead;
    int32_t count = 0;
    std::array<wire::SensorReading, wire::kMaxReportedSensors> pairs;
    const Outcome outcome =
        request.engine.takeEvents(fields.robotId, [&](const engine::RobotEvent& event) {
            int32_t pairCount = static_cast<int32_t>(
                std::min(event.sensorSnapshot.size(), static_cast<size_t>(pairs.size())));
            const int32_t size = wire::eventSize(static_cast<int32_t>(event.sensorSnapshot.size()));
            if (size > room) {
                if (count > 0) {
                    return false;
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
            ++count;
            return true;
        });
    if (answerFailure(request, outcome)) {
        return;
    }
    wire::finishEventReport(answer, count, fields.requestNumber);
    request.client.send(answer);
}

// How many events wait in the robot's queue and how many a full queue has pushed out since
// the robot was made, so a controller can tell it has missed some.
void eventQueueStatus(Request& request) {
    const auto fields = take<wire::PollRequest>(request);
    engine::EventQueueState state;
    if (!answerFailure(request, request.engine.eventQueueState(fields.robotId, state))) {
        sendAnswer(request, wire::EventQueueStatusAnswer{state.waiting, state.dropped,
                                                         fields.requestNumber});
    }
}

void enableScanner(Request& request) {
    answerFailure(request, request.engine.enableScanner(take<wire::RobotRequest>(request).robotId));
}

void startScan(Request& request) {
    answerFailure(request, request.engine.startScan(take<wire::RobotRequest>(request).robotId));
}

// Busy (a sweep in progress), or the 2m + 1 cells. A cell the scanner does not hold reads
// as 0.
void getScanCells(Request& request) {
    const auto fields = take<wire::RobotRequest>(request);
    engine::ScanCells cells;
    if (answerFailure(request, request.engine.scanCells(fields.robotId, cells))) {
        return;
    }
    wire::ScanCellsAnswer answer;
    answer.busy = cells.busy;
    if (!cells.busy) {
        answer.count = std::min(cells.count, wire::kMaxScanCells);
        for (int k = 0; k < answer.count; ++k) {
            answer.cells[k] = k < static_cast<int>(cells.cells->size()) ? (*cells.cells)[k] : 0;
        }
    }
    sendAnswer(request, answer);
}

// Whether a direction was taken is not reported; GetScanStatus tells whether a drive began.
void chooseDirection(Request& request) {
    const auto fields = take<wire::ChooseDirectionRequest>(request);
    answerFailure(request, request.engine.chooseDirection(fields.robotId, fields.index));
}

void getScanStatus(Request& request) {
    const auto fields = take<wire::RobotRequest>(request);
    engine::ScanStatus status;
    if (!answerFailure(request, request.engine.scanStatus(fields.robotId, status))) {
        sendAnswer(request, wire::ScanStatusAnswer{status.blocked, status.idle});
    }
}

// GetClock: the simulated time as whole seconds and microseconds (the world's own clock; in a
// window run it follows the wall clock), and the echoed request number. No robot is involved,
// so there is no NotFound.
void getClock(Request& request) {
    const auto fields = take<wire::ClockRequest>(request);
    const double seconds = std::max(request.engine.simulatedSeconds(), 0.0);
    const double whole = std::floor(seconds);
    wire::ClockAnswer answer;
    answer.seconds = static_cast<int32_t>(std::min(whole, 2147483647.0));
    answer.microseconds = std::min(static_cast<int32_t>((seconds - whole) * 1e6), 999999);
    answer.requestNumber = fields.requestNumber;
    sendAnswer(request, answer);
}

// Work: the controller reports that it is computing. Nothing happens to the world; in
// lockstep the frame driver counts it as the controller's request for this frame.
void work(Request& request) {
    take<wire::WorkRequest>(request);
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
    {MessageType::Work, work},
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

void serveControllers(engine::Engine& engine, wire::TcpServer& server) {
    server.poll();
    serveRequests(engine, server);
}

void serveRequests(engine::Engine& engine, wire::TcpServer& server) {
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
        Request request{engine, message, client};
        handler->handle(request);
    }
}

}  // namespace ORVEX::service
