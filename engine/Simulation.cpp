#include "engine/Simulation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/Bearing.h"
#include "engine/Scanner.h"
#include "engine/StepPool.h"
#include "engine/contact/Contacts.h"
#include "engine/sensors/IR.h"
#include "engine/sensors/IR360.h"
#include "engine/sensors/LightSensor.h"
#include "engine/sensors/LineSensor.h"
#include "engine/sensors/ProximitySensor.h"
#include "util/Angles.h"

namespace ORVEX::engine {

namespace {

// advanceRobot for the robot at `index` of world.robots (-1: a robot outside the list, which
// the robot grid does not hold).
void advanceIndexedRobot(World& world, Robot& robot, int index, const FrameTime& frame);

// The length of the step a robot's move tries in this frame, world units (negative when
// it drives backwards).
float stepLength(const Robot& robot, const FrameTime& frame) {
    return robot.forward * frame.speedFactor * 2.0f / frame.rate * 0.15f;
}

// What every robot's move plan may assume of the others in a parallel step: no robot steps
// farther than `step` (world units) and none is wider than `radius`. Not `usable` when some
// value is not finite: then no plan claims anything of the others.
struct StepBounds {
    bool usable = false;
    double step = 0;
    double radius = 0;
};

// The part of a robot's move that depends on nothing but the robot and the track: the turn
// (stored at once) and the candidate step with its wall test; with `bounds`, also whether
// the robot is clear of the others and of the entities whatever the robots before it do
// (MovePlan). Writes only to the robot and `scratch`, so the plans of different robots may
// be made at once, before any robot of the step has moved. A plan that can tell the move's
// outcome makes the move in the robot (MovePlan::settled); the robot grid does not hear of it.
MovePlan planMove(const World& world, Robot& robot, const FrameTime& frame,
                  TrackIndex::Scratch* scratch, const StepBounds* bounds);

// The rest of the first half of a robot's frame, after planMove: the robot test, collecting
// an entity, and the move unless something is in the way. With `record` (the parallel step)
// the move keeps the robot's old position in the robot grid and the collection is noted in
// record->collectedBy() at place `index`.
void applyMove(World& world, Robot& robot, int index, const MovePlan& plan, StepPool* record);

// The outcome of a move whose tests are done: the collision flags, and the step unless a wall
// or a robot is in the way. Returns whether the robot moved.
bool settleMove(Robot& robot, const MovePlan& plan, bool robotInTheWay);

// The second half: the sensors and the scanner, measuring as `view` sees the world. Writes
// only to the robot and its sensors (and the view's scratch).
void senseRobot(const World& world, Robot& robot, const StepView& view, const FrameTime& frame);

// True when the world's robots and their sensors number at least `parallelFrom` (see
// StepPool::parallelFrom).
bool worthThreads(const World& world, size_t parallelFrom) {
    size_t work = world.robots.size();
    for (const auto& robot : world.robots) {
        if (work >= parallelFrom) {
            break;
        }
        if (robot) {
            work += robot->sensors.size() + (robot->scannerEnabled ? 1 : 0);
        }
    }
    return work >= parallelFrom;
}

// advanceAllRobots on `pool`: every move in order, then the sensors of all robots at once.
void advanceAllRobotsOn(World& world, const FrameTime& frame, StepPool& pool);

}  // namespace

void advanceWorld(World& world, InfoDisplay& display, const FrameTime& frame, bool robotsHeld,
                  StepPool* pool) {
    advanceEntities(world);
    advancePulses(world);
    if (!robotsHeld) {
        advanceAllRobots(world, frame, pool);
    }
    display.advanceMessages(world.clock().nowMs());
    ++world.frameCount;
    world.simulatedSeconds += frame.seconds;
}

void advanceEntities(World& world) {
    for (Entity& entity : world.entities) {
        advanceEntity(entity, world.clock());
    }
}

void advancePulses(World& world) {
    for (auto it = world.pulses.begin(); it != world.pulses.end(); ++it) {
        if (it->retiring) {
            world.pulses.erase(it);
            break;
        }
    }
    world.pulsesShown = world.pulses.size();
    for (size_t i = 0; i < world.pulses.size(); ++i) {
        Pulse& pulse = world.pulses[i];
        pulse.progress = pulse.timer.progress(world.clock());
        if (pulse.timer.expired(world.clock())) {
            pulse.retiring = true;
            world.pulsesShown = i + 1;
            break;
        }
    }
}

void advanceAllRobots(World& world, const FrameTime& frame, StepPool* pool) {
    // Whatever changed since the last step is taken in here; during the step the robot list
    // stays as it is and every move is reported to the index.
    world.mutableContacts().update(world);
    if (pool != nullptr && worthThreads(world, pool->parallelFrom)) {
        advanceAllRobotsOn(world, frame, *pool);
        return;
    }
    for (size_t i = 0; i < world.robots.size(); ++i) {
        if (world.robots[i]) {
            advanceIndexedRobot(world, *world.robots[i], static_cast<int>(i), frame);
        }
    }
}

void advanceRobot(World& world, Robot& robot, const FrameTime& frame) {
    world.mutableContacts().update(world);
    advanceIndexedRobot(world, robot, world.contacts().robots.indexOf(&robot), frame);
}

namespace {

void advanceIndexedRobot(World& world, Robot& robot, int index, const FrameTime& frame) {
    applyMove(world, robot, index, planMove(world, robot, frame, nullptr, nullptr), nullptr);
    senseRobot(world, robot, StepView(), frame);
}

MovePlan planMove(const World& world, Robot& robot, const FrameTime& frame,
                  TrackIndex::Scratch* scratch, const StepBounds* bounds) {
    const float fps = frame.rate;

    robot.heading += robot.turn * frame.speedFactor * 250.0f / fps * 0.2f;

    const float d = stepLength(robot, frame);
    const float a = robot.heading * kDegToRad;
    MovePlan plan;
    plan.dx = d * std::cos(a);
    plan.dy = d * std::sin(a);
    const engine::Disc candidate{robot.x + plan.dx, robot.y + plan.dy, robot.radius};
    plan.wall = world.contacts().track.touches(candidate, true, scratch);
    if (bounds == nullptr || !bounds->usable || !std::isfinite(candidate.x) ||
        !std::isfinite(candidate.y) || !std::isfinite(candidate.radius)) {
        return plan;
    }
    // Another robot stands where it stood at the start of the step or one step of at most
    // bounds->step (|(dx, dy)| <= |d| (1 + 2^-23), and the sum is rounded by 2^-24 of the
    // coordinates) from there. The float distance the robot test compares is the exact one
    // within a relative 3.5 * 2^-24, so a robot that could touch after its move touches a
    // disc widened by the step and those errors at its old position; the margin below is
    // many times the errors. The grid holds the old positions: nothing has moved yet.
    const double magnitude = std::fabs(static_cast<double>(candidate.x)) +
                             std::fabs(static_cast<double>(candidate.y)) + bounds->step;
    const double widened = static_cast<double>(candidate.radius) + bounds->step +
                           1e-5 * (bounds->radius + std::fabs(candidate.radius) + bounds->step) +
                           1e-6 * (1 + magnitude);
    plan.clearOfRobots = !world.contacts().robots.touches(
        {candidate.x, candidate.y, static_cast<float>(widened * (1 + 1e-6))}, robot.id);
    // During the step entities only stop being alive, so one out of reach now stays so.
    plan.nothingToCollect = !canCollectEntity(world, robot.x, robot.y, robot.radius);
    if (plan.clearOfRobots && plan.nothingToCollect) {
        plan.settled = true;
        plan.oldX = robot.x;
        plan.oldY = robot.y;
        plan.moved = settleMove(robot, plan, false);
    }
    return plan;
}

bool settleMove(Robot& robot, const MovePlan& plan, bool robotInTheWay) {
    if (plan.wall) {
        robot.trackCollision = true;
    }
    robot.robotCollision = robotInTheWay;
    robot.wallContact = plan.wall;
    robot.robotContact = robotInTheWay;
    if (plan.wall || robotInTheWay) {
        return false;
    }
    robot.x += plan.dx;
    robot.y += plan.dy;
    return true;
}

void applyMove(World& world, Robot& robot, int index, const MovePlan& plan, StepPool* record) {
    const engine::Disc candidate{robot.x + plan.dx, robot.y + plan.dy, robot.radius};
    const bool robotInTheWay = !plan.clearOfRobots && touchesOtherRobot(world, candidate, robot.id);

    // The entity is collected from where the robot stands before the move.
    Entity collected;
    size_t collectedIndex = 0;
    if (!plan.nothingToCollect &&
        collectWorldEntity(world, robot.x, robot.y, robot.radius, collected, &collectedIndex)) {
        if (record != nullptr) {
            record->collectedBy()[collectedIndex] = index;
        }
        addEvent(robot, robot.x, robot.y, collected.value, 1);
        if (world.keepHappenings) {
            world.happenings.push_back({Happening::Kind::Collected, robot.id, collected.value,
                                        collected.x, collected.y, 0});
        }
    }

    const float oldX = robot.x, oldY = robot.y;
    if (settleMove(robot, plan, robotInTheWay)) {
        if (index >= 0 && record != nullptr) {
            world.mutableContacts().robots.movedInStep(static_cast<size_t>(index), oldX, oldY);
        } else if (index >= 0) {
            world.mutableContacts().robotMoved(static_cast<size_t>(index));
        }
    }
}

// Sensor::advanceIn of `sensor` on the robot's pose, called on the sensor's own class: the
// kinds are final, so each call is direct (and the three kinds that only measure are measured
// at once) rather than through the sensor's virtual table.
void advanceSensor(Sensor& sensor, const World& world, const StepView& view, const Robot& robot,
                   const FrameTime& frame) {
    const float x = robot.x, y = robot.y, heading = robot.heading;
    switch (sensor.kind()) {
        case SensorKind::IR:
            static_cast<IR&>(sensor).advanceIn(world, view, x, y, heading, robot.id, frame);
            return;
        case SensorKind::IR360:
            static_cast<IR360&>(sensor).advanceIn(world, view, x, y, heading, robot.id, frame);
            return;
        case SensorKind::Light:
            static_cast<LightSensor&>(sensor).measure(world, view, x, y, heading, robot.id);
            return;
        case SensorKind::Line:
            static_cast<LineSensor&>(sensor).measure(world, view, x, y, heading, robot.id);
            return;
        case SensorKind::Proximity:
            static_cast<ProximitySensor&>(sensor).measure(world, view, x, y, heading, robot.id);
            return;
    }
    sensor.advanceIn(world, view, x, y, heading, robot.id, frame);
}

void senseRobot(const World& world, Robot& robot, const StepView& view, const FrameTime& frame) {
    for (const auto& sensor : robot.sensors) {
        if (sensor) {
            advanceSensor(*sensor, world, view, robot, frame);
        }
    }

    robot.measuredHeading = robot.heading;
    if (robot.scannerEnabled) {
        scannerStep(robot);
        robot.scanSensor.advanceIn(world, view, robot.x, robot.y, robot.heading, robot.id, frame);
    }
    robot.advancedHeading = robot.heading;
}

void advanceAllRobotsOn(World& world, const FrameTime& frame, StepPool& pool) {
    // The moves stay in order, each seeing the robots before it where they moved to; the grid
    // keeps the old positions and the pool the collections, so that each robot's sensors can
    // then see the world as they would have right after its move.
    // A robot's plan depends on nothing another robot's move changes, so the plans are made
    // on the pool's threads first and only the rest of each move runs in order.
    const World& seen = world;
    StepBounds bounds;
    bounds.usable = true;
    for (const auto& robot : world.robots) {
        if (robot) {
            const double step = std::fabs(stepLength(*robot, frame));
            const double radius = std::fabs(robot->radius);
            // The comparisons are false for NaN, which so leaves the bounds unusable.
            bounds.usable = bounds.usable && step <= 1e30 && radius <= 1e30;
            bounds.step = std::max(bounds.step, step);
            bounds.radius = std::max(bounds.radius, radius);
        }
    }
    std::vector<MovePlan>& plans = pool.movePlans();
    plans.resize(world.robots.size());
    pool.run(world.robots.size(), [&](size_t i, int slot) {
        if (Robot* robot = world.robots[i].get()) {
            plans[i] = planMove(seen, *robot, frame, &pool.trackScratch(slot), &bounds);
        }
    });
    pool.collectedBy().assign(world.entities.size(), -1);
    for (size_t i = 0; i < world.robots.size(); ++i) {
        const MovePlan& plan = plans[i];
        if (plan.settled) {
            if (plan.moved) {
                world.mutableContacts().robots.movedInStep(i, plan.oldX, plan.oldY);
            }
        } else if (world.robots[i]) {
            applyMove(world, *world.robots[i], static_cast<int>(i), plan, &pool);
        }
    }
    pool.run(world.robots.size(), [&](size_t i, int slot) {
        if (Robot* robot = world.robots[i].get()) {
            StepView view;
            view.order = static_cast<int>(i);
            view.collectedBy = &pool.collectedBy();
            view.trackScratch = &pool.trackScratch(slot);
            senseRobot(seen, *robot, view, frame);
        }
    });
    world.mutableContacts().robots.endStep();
}

}  // namespace

void setMoveCommand(Robot& robot, int code, int param) {
    switch (code) {
        case kMoveStop:
            robot.forward = 0;
            robot.turn = 0;
            break;
        case kMoveForward:
            robot.forward = 1;
            robot.turn = 0;
            break;
        case kMoveBackward:
            robot.forward = -1;
            robot.turn = 0;
            break;
        case kTurnLeft:
            robot.forward = 0;
            robot.turn = 1;
            break;
        case kTurnRight:
            robot.forward = 0;
            robot.turn = -1;
            break;
        default:
            break;
    }
    robot.lastMove = code;
    robot.lastMoveParam = param;
}

void addEvent(Robot& robot, float x, float y, int code, int creator) {
    RobotEvent event;
    event.sensorSnapshot.reserve(robot.sensors.size());
    for (const auto& sensor : robot.sensors) {
        if (sensor) {
            event.sensorSnapshot.push_back({sensor->id, sensor->value()});
        }
    }
    event.x = x;
    event.y = y;
    event.lastMove = robot.lastMove;
    event.lastMoveParam = robot.lastMoveParam;
    event.code = code;
    event.creator = static_cast<int8_t>(creator);
    event.bearing = relativeAngle(robot.x, robot.y, robot.heading, x, y);
    robot.events.push_back(std::move(event));
    if (robot.events.size() > Robot::kMaxQueuedEvents) {
        robot.events.pop_front();
        if (robot.droppedEvents < INT32_MAX) {
            ++robot.droppedEvents;
        }
    }
}

void broadcastEvent(World& world, float x, float y, int code, float reach, int excludeId,
                    int creator) {
    for (const auto& robot : world.robots) {
        if (!robot || (excludeId >= 0 && robot->id == excludeId)) {
            continue;
        }
        const float dx = robot->x - x;
        const float dy = robot->y - y;
        if (reach < 0 || dx * dx + dy * dy <= reach) {
            addEvent(*robot, x, y, code, creator);
        }
    }
}

void addPulse(World& world, float x, float y, float radius, float red, float green, float blue) {
    Pulse pulse;
    pulse.x = x;
    pulse.y = y;
    pulse.radius = radius;
    pulse.red = red;
    pulse.green = green;
    pulse.blue = blue;
    pulse.timer.start(world.clock());
    world.pulses.push_back(pulse);
}

}  // namespace ORVEX::engine
