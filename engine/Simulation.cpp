#include "engine/Simulation.h"

#include <cmath>
#include <cstdint>

#include "engine/Bearing.h"
#include "engine/Scanner.h"
#include "engine/contact/Contacts.h"
#include "util/Angles.h"

namespace ORVEX::engine {

namespace {

// advanceRobot for the robot at `index` of world.robots (-1: a robot outside the list, which
// the robot grid does not hold).
void advanceIndexedRobot(World& world, Robot& robot, int index, const FrameTime& frame);

}  // namespace

void advanceWorld(World& world, InfoDisplay& display, const FrameTime& frame, bool robotsHeld) {
    advanceEntities(world);
    advancePulses(world);
    if (!robotsHeld) {
        advanceAllRobots(world, frame);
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

void advanceAllRobots(World& world, const FrameTime& frame) {
    // Whatever changed since the last step is taken in here; during the step the robot list
    // stays as it is and every move is reported to the index.
    world.mutableContacts().update(world);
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
    const float fps = frame.rate;

    robot.heading += robot.turn * frame.speedFactor * 250.0f / fps * 0.2f;

    const float d = robot.forward * frame.speedFactor * 2.0f / fps * 0.15f;
    const float a = robot.heading * kDegToRad;
    const float dx = d * std::cos(a);
    const float dy = d * std::sin(a);
    const engine::Disc candidate{robot.x + dx, robot.y + dy, robot.radius};

    const bool wall = touchesWall(world, candidate);
    if (wall) {
        robot.trackCollision = true;
    }
    robot.robotCollision = touchesOtherRobot(world, candidate, robot.id);
    robot.wallContact = wall;
    robot.robotContact = robot.robotCollision;

    Entity collected;
    if (collectWorldEntity(world, robot.x, robot.y, robot.radius, collected)) {
        addEvent(robot, robot.x, robot.y, collected.value, 1);
        if (world.keepHappenings) {
            world.happenings.push_back({Happening::Kind::Collected, robot.id, collected.value,
                                        collected.x, collected.y, 0});
        }
    }

    if (!wall && !robot.robotCollision) {
        robot.x += dx;
        robot.y += dy;
        if (index >= 0) {
            world.mutableContacts().robotMoved(static_cast<size_t>(index));
        }
    }

    for (const auto& sensor : robot.sensors) {
        if (sensor) {
            sensor->advance(world, robot.x, robot.y, robot.heading, robot.id, frame);
        }
    }

    robot.measuredHeading = robot.heading;
    if (robot.scannerEnabled) {
        scannerStep(robot);
        robot.scanSensor.advance(world, robot.x, robot.y, robot.heading, robot.id, frame);
    }
    robot.advancedHeading = robot.heading;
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
