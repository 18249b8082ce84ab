/*
 * Turns requests that name a robot by id into changes and readings of one World, and passes whole
 * frames on to advanceWorld. Such a call runs in a fixed order: look up the robot, test the
 * arguments where the call has tests, and only then write, so a refused call leaves the robot and
 * the caller's output arguments as they were. Robot pointers are looked up anew in each call and
 * not kept. Pulses, events and scans go to the free functions of the same namespace. Placing a
 * robot marks the contact indexes stale, and a poll updates them before its sensors measure.
 */
#include "engine/Engine.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>

#include "engine/Simulation.h"
#include "engine/sensors/Sensor.h"

namespace ORVEX::engine {

namespace {

// True when every value is a finite number. A call carrying NaN or an infinity would put the
// robot, its sensors or its pulse at a place no later call could bring back, so such a call is
// refused as a whole.
bool allFinite(std::initializer_list<float> values) {
    for (float value : values) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    return true;
}

}  // namespace

Engine::Engine(World& world, InfoDisplay& display) : world_(world), display_(display) {}

int Engine::createRobot(int type) {
    return world_.createRobot(type);
}

Outcome Engine::createRobot(int type, uint64_t controller, int& robotId) {
    // Both limits are tested with >= before anything is made, so the robot that fills the last
    // place is accepted and the next one refused.
    if (world_.robots.size() >= World::kMaxRobots ||
        world_.robotsOf(controller) >= World::kMaxRobotsPerController) {
        return Outcome::RobotLimit;
    }
    robotId = world_.createRobot(type);
    // Relies on World::createRobot appending to the list: back() has to be the robot just made, or
    // another robot would change its controller.
    world_.robots.back()->controller = controller;
    return Outcome::Done;
}

void Engine::removeAllRobots() {
    world_.removeAllRobots();
}

Outcome Engine::addSensor(int robotId, const SensorDef& def, int& sensorId) {
    Robot* robot = world_.findRobot(robotId);
    if (robot == nullptr) {
        return Outcome::UnknownRobot;
    }
    // Made before the checks: a sensor draws its id from nextId() when it is made, so a
    // refused request uses up an id as an accepted one does, and later ids stay as they are.
    std::unique_ptr<Sensor> sensor = makeSensor(def);
    // makeSensor returns null for a kind it does not know, so this test must come before the
    // sensor is used.
    if (!sensor) {
        return Outcome::UnknownKind;
    }
    if (!hasFiniteParameters(def)) {
        return Outcome::BadNumber;
    }
    // Ownership passes to the robot here. A negative result means it had no room, and sensorId is
    // written only after that is ruled out.
    const int id = robot->addSensor(std::move(sensor));
    if (id < 0) {
        return Outcome::SensorLimit;
    }
    sensorId = id;
    return Outcome::Done;
}

Outcome Engine::move(int robotId, int code, int parameter) {
    Robot* robot = world_.findRobot(robotId);
    if (robot == nullptr) {
        return Outcome::UnknownRobot;
    }
    // The range test needs the codes from kMoveStop to kTurnRight to be consecutive. Code 2
    // changes the motion, while code 9 leaves the robot driving as before and is only noted with
    // its parameter.
    if (code >= kMoveStop && code <= kTurnRight) {
        setMoveCommand(*robot, code, parameter);
    } else {
        robot->lastMove = code;
        robot->lastMoveParam = parameter;
    }
    return Outcome::Done;
}

Outcome Engine::setDrive(int robotId, float forward, float turn) {
    Robot* robot = world_.findRobot(robotId);
    if (robot == nullptr) {
        return Outcome::UnknownRobot;
    }
    // Finiteness needs its own test because NaN compares false with every limit and would pass the
    // other two. The limit itself is accepted in both directions: 1e6 and -1e6 pass. Both factors
    // are tested before either is stored, so a bad turn cannot leave a new forward behind.
    if (!allFinite({turn, forward}) || std::fabs(turn) > kMaxDriveFactor ||
        std::fabs(forward) > kMaxDriveFactor) {
        return Outcome::BadNumber;
    }
    robot->turn = turn;
    robot->forward = forward;
    return Outcome::Done;
}

Outcome Engine::setSensorTarget(int robotId, int sensorId, float first, float second) {
    Robot* robot = world_.findRobot(robotId);
    if (robot == nullptr) {
        return Outcome::UnknownRobot;
    }
    Sensor* sensor = robot->findSensor(sensorId);
    if (sensor == nullptr) {
        return Outcome::UnknownSensor;
    }
    if (!allFinite({first, second})) {
        return Outcome::BadNumber;
    }
    sensor->setTarget(first, second);
    return Outcome::Done;
}

Outcome Engine::storeLists(int robotId, const std::vector<int>& listA,
                           const std::vector<int>& listB) {
    Robot* robot = world_.findRobot(robotId);
    if (robot == nullptr) {
        return Outcome::UnknownRobot;
    }
    // assign reuses the robot's buffers, so repeated lists do not allocate.
    robot->storedListA.assign(listA.begin(), listA.end());
    robot->storedListB.assign(listB.begin(), listB.end());
    return Outcome::Done;
}

Outcome Engine::placeRobot(int robotId, float x, float y) {
    Robot* robot = world_.findRobot(robotId);
    if (robot == nullptr) {
        return Outcome::UnknownRobot;
    }
    robot->x = x;
    robot->y = y;
    // The indexes may still describe the old position, so they are marked stale here and rebuilt
    // by a later update. Several placements in a row thus need just one.
    world_.mutableContacts().invalidate();
    return Outcome::Done;
}

void Engine::selectRobot(int position) {
    for (const auto& robot : world_.robots) {
        if (!robot) {
            continue;
        }
        // position counts down and matches when it reaches 0. For position 2 and three robots it
        // reads 2, 1, 0, which selects the third; after that it is negative and matches no more.
        // Empty entries are skipped above without using up a position, and a negative start
        // selects nobody.
        robot->selected = (position == 0);
        --position;
    }
}

// Reach is compared with the squared distance, and is not capped; only the pulse is.
Outcome Engine::signal(int robotId, const SignalDef& signal) {
    Robot* robot = world_.findRobot(robotId);
    if (robot == nullptr) {
        return Outcome::UnknownRobot;
    }
    if (!allFinite({signal.reach, signal.red, signal.green, signal.blue})) {
        return Outcome::BadNumber;
    }
    // Only the pulse is capped: a reach of 4 draws a pulse of radius 1, yet the event still gets
    // to robots 2 units away, as 4 is compared with the squared distance.
    const float radius = signal.reach > kMaxPulseRadius ? kMaxPulseRadius : signal.reach;
    // The engine:: prefix is required: inside the class the plain name finds the member function,
    // which hides the free one.
    engine::addPulse(world_, robot->x, robot->y, radius, signal.red, signal.green, signal.blue);
    // The sender's own id is passed so that it gets no event from its own signal.
    engine::broadcastEvent(world_, robot->x, robot->y, signal.code, signal.reach, robot->id,
                           signal.creator);
    // Recorded only on request, so the list does not grow from signals when keepHappenings is off.
    // The entry holds the full reach, not the capped radius.
    if (world_.keepHappenings) {
        world_.happenings.push_back(
            {Happening::Kind::Signal, robot->id, signal.code, robot->x, robot->y, signal.reach});
    }
    return Outcome::Done;
}

Outcome Engine::say(int robotId, std::string text) {
    Robot* robot = world_.findRobot(robotId);
    if (robot == nullptr) {
        return Outcome::UnknownRobot;
    }
    // The text is moved straight into the string the display keeps.
    display_.addMessage(std::move(text), robot->x, robot->y + kSayOffset, world_.clock().nowMs(),
                        robot->id);
    return Outcome::Done;
}

void Engine::broadcastEvent(float x, float y, int code, float reach, int creator) {
    // -1 stands where a sender's id would go, so no robot is left out.
    engine::broadcastEvent(world_, x, y, code, reach, -1, creator);
}

void Engine::addPulse(float x, float y, float radius, float red, float green, float blue) {
    engine::addPulse(world_, x, y, radius, red, green, blue);
}

Outcome Engine::pollSensors(int robotId, SensorPoll& out) {
    Robot* robot = world_.findRobot(robotId);
    if (robot == nullptr) {
        return Outcome::UnknownRobot;
    }
    // Hosts and tests may have edited the world since the step; one update costs about what
    // a single sensor's walk over the track and the robots would.
    world_.mutableContacts().update(world_);
    out.count = 0;
    for (const auto& sensor : robot->sensors) {
        // Empty entries take no place in readings, so count can be smaller than the sensor list.
        // The size test keeps the index below inside the fixed array.
        if (!sensor || out.count == static_cast<int32_t>(out.readings.size())) {
            continue;
        }
        SensorPoll::Reading& reading = out.readings[static_cast<size_t>(out.count)];
        reading.value = sensor->update(world_, robot->x, robot->y, robot->heading, robot->id);
        reading.sensorId = sensor->id;
        ++out.count;
    }
    // The flags must be copied before they are cleared. A second poll straight after this one
    // reports false for both unless a collision has been recorded in between.
    out.trackCollision = robot->trackCollision;
    out.robotCollision = robot->robotCollision;
    robot->trackCollision = false;
    robot->robotCollision = false;
    out.x = robot->x;
    out.y = robot->y;
    out.heading = robot->heading;
    return Outcome::Done;
}

Outcome Engine::eventQueueState(int robotId, EventQueueState& out) const {
    const Robot* robot = world_.findRobot(robotId);
    if (robot == nullptr) {
        return Outcome::UnknownRobot;
    }
    out.waiting = static_cast<int32_t>(robot->events.size());
    out.dropped = robot->droppedEvents;
    return Outcome::Done;
}

Outcome Engine::enableScanner(int robotId) {
    Robot* robot = world_.findRobot(robotId);
    if (robot == nullptr) {
        return Outcome::UnknownRobot;
    }
    engine::enableScanner(*robot);
    return Outcome::Done;
}

Outcome Engine::startScan(int robotId) {
    Robot* robot = world_.findRobot(robotId);
    if (robot == nullptr) {
        return Outcome::UnknownRobot;
    }
    engine::startScan(*robot);
    return Outcome::Done;
}

Outcome Engine::chooseDirection(int robotId, int index) {
    Robot* robot = world_.findRobot(robotId);
    if (robot == nullptr) {
        return Outcome::UnknownRobot;
    }
    engine::chooseDirection(*robot, index);
    return Outcome::Done;
}

Outcome Engine::scanStatus(int robotId, ScanStatus& out) const {
    const Robot* robot = world_.findRobot(robotId);
    if (robot == nullptr) {
        return Outcome::UnknownRobot;
    }
    out = engine::scanStatus(*robot);
    return Outcome::Done;
}

Outcome Engine::scanCells(int robotId, ScanCells& out) const {
    const Robot* robot = world_.findRobot(robotId);
    if (robot == nullptr) {
        return Outcome::UnknownRobot;
    }
    // A null pointer is the sign of a sweep in progress, and busy and count follow from it. With
    // halfCount 4 a finished scan gives count 9; a busy one gives 0. The cells are lent, not
    // copied.
    out.cells = readyScanCells(*robot);
    out.busy = out.cells == nullptr;
    out.count = out.busy ? 0 : 2 * robot->scanner.halfCount + 1;
    return Outcome::Done;
}

void Engine::step(const FrameTime& frame, bool robotsHeld, StepPool* pool) {
    advanceWorld(world_, display_, frame, robotsHeld, pool);
}

void Engine::trackLoaded() {
    world_.mutableContacts().update(world_);
}

}  // namespace ORVEX::engine
