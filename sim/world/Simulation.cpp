/*
 * Advances robots by one frame and records what happens to them. Each robot turns, tests the place
 * it wants to move to, collects an entity, moves if nothing is in the way, and is then drawn with
 * its sensors. Robots are stepped one after another, so a later robot meets the earlier ones at
 * their new positions. Move commands set the direction factors that the next step reads, while
 * events are appended to the robot's own list with a snapshot of its state.
 */
#include "sim/world/Simulation.h"

#include <cmath>

#include "sim/graphics/Canvas.h"
#include "sim/world/Bearing.h"
#include "sim/world/Contacts.h"
#include "sim/world/ScanMap.h"
#include "sim/world/Scanner.h"
#include "util/Angles.h"

namespace ORVEX::world {

namespace {

// stepRobot for the robot at `index` of world.robots (-1: not indexed in the robot grid).
void stepIndexedRobot(World& world, Robot& robot, int index, graphics::Canvas& canvas,
                      const InfoDisplay& display);

}  // namespace

void stepAllRobots(World& world, graphics::Canvas& canvas, const InfoDisplay& display) {
    // The robot list stays as it is during the step; only positions change.
    const ContactScope scope(world, true);
    for (size_t i = 0; i < world.robots.size(); ++i) {
        if (world.robots[i]) {
            stepIndexedRobot(world, *world.robots[i], static_cast<int>(i), canvas, display);
        }
    }
}

void stepRobot(World& world, Robot& robot, graphics::Canvas& canvas, const InfoDisplay& display) {
    const ContactScope scope(world);
    const RobotGrid& grid = world.contactIndex().robots;
    // Without an active grid the index is -1, and the step then has no grid entry to update.
    stepIndexedRobot(world, robot, grid.active() ? grid.indexOf(&robot) : -1, canvas, display);
}

namespace {

void stepIndexedRobot(World& world, Robot& robot, int index, graphics::Canvas& canvas,
                      const InfoDisplay& display) {
    const float fps = static_cast<float>(display.framesPerSecond);

    // Dividing by the frame rate makes speed independent of it. With turn 1, speedFactor 0.5 and
    // 50 frames per second, this adds 0.5 * 250 / 50 * 0.2 = 0.5 degrees per frame, or 25 per
    // second. The turn is applied even if the move is blocked later.
    robot.heading += robot.turn * display.speedFactor * 250.0f / fps * 0.2f;

    // With forward 1 and the same settings this gives 0.5 * 2 / 50 * 0.15 = 0.003 units per frame.
    // The direction comes from the heading just updated.
    const float d = robot.forward * display.speedFactor * 2.0f / fps * 0.15f;
    const float a = robot.heading * kDegToRad;
    const float dx = d * std::cos(a);
    const float dy = d * std::sin(a);
    const graphics::Disc candidate{robot.x + dx, robot.y + dy, robot.radius};

    const bool wall = touchesWall(world, candidate);
    // This flag is only ever set here, so an earlier wall contact stays recorded, whereas
    // robotCollision is overwritten on every step.
    if (wall) {
        robot.trackCollision = true;
    }
    robot.robotCollision = touchesOtherRobot(world, candidate, robot.id);

    Entity collected;
    // Collecting uses the position before the move, so a blocked robot can still pick up an entity
    // lying next to it.
    if (collectEntity(world.entities, robot.x, robot.y, robot.radius, collected)) {
        addEvent(robot, robot.x, robot.y, collected.value, 1);
    }

    if (!wall && !robot.robotCollision) {
        robot.x += dx;
        robot.y += dy;
        RobotGrid& grid = world.contactIndex().robots;
        // The grid must learn the new position before the sensors below and the next robot's step
        // query it.
        if (index >= 0 && grid.active()) {
            grid.moved(static_cast<size_t>(index));
        }
    }

    canvas.setColor(1, 1, 1, 1);
    for (const auto& shape : robot.bodyShapes) {
        if (shape) {
            shape->draw(canvas, robot.x, robot.y, robot.heading);
        }
    }
    canvas.setColor(1, 1, 1, 1);

    // Sensors run after the move, so their readings belong to the position at which the robot was
    // just drawn.
    for (const auto& sensor : robot.sensors) {
        if (sensor) {
            sensor->updateAndDraw(canvas, world, display, robot.x, robot.y, robot.heading,
                                  robot.id);
        }
    }

    if (robot.scannerEnabled) {
        scannerStep(robot);
        robot.scanSensor.updateAndDraw(canvas, world, display, robot.x, robot.y, robot.heading,
                                       robot.id);
        drawScanMap(canvas, robot.scanPoints, robot.scanLines);
    }
}

}  // namespace

// Turns a command into factors for the next step; a left turn is positive because it increases the
// heading. An unknown code leaves the current motion running but is still stored as the last move.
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

// The event keeps its own copy of the sensor values and the last command, so later steps do not
// alter it. Empty sensor slots are left out, which is why each value is stored with its sensor's
// id.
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
}

void broadcastEvent(World& world, float x, float y, int code, float reach, int excludeId,
                    int creator) {
    for (const auto& robot : world.robots) {
        // A negative excludeId excludes nobody, so robots with negative ids cannot be left out
        // this way.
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
    // The timer is started before the pulse is copied into the list.
    pulse.timer.start();
    world.pulses.push_back(pulse);
}

}  // namespace ORVEX::world
