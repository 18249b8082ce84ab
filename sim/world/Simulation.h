#pragma once

#include "sim/world/InfoDisplay.h"
#include "sim/world/Robot.h"
#include "sim/world/World.h"

namespace ORVEX::graphics {
class Canvas;
}

namespace ORVEX::world {

// Move command codes.
enum MoveCode { kMoveStop = 0, kMoveForward = 1, kMoveBackward = 2, kTurnLeft = 3, kTurnRight = 4 };

// One frame of every robot, in array order (a robot sees where earlier robots already got
// to in this frame). Motion is scaled by display.speedFactor / display.framesPerSecond;
// robots, sensors and scan maps are drawn on `canvas`.
void stepAllRobots(World& world, graphics::Canvas& canvas, const InfoDisplay& display);

// One frame of one robot: turn, try the move (refused when the new position would touch a
// wall or another robot), collect an entity, draw the outline, update and draw the
// sensors, and run the scanner when it is enabled.
void stepRobot(World& world, Robot& robot, graphics::Canvas& canvas, const InfoDisplay& display);

// Sets forward and turn from `code` (0 stop, 1 forward, 2 backward, 3 turn counter-clockwise,
// 4 turn clockwise) and records code and param as the last move. Codes outside 0 .. 4 are
// the caller's to reject.
void setMoveCommand(Robot& robot, int code, int param);

// Appends an event at (x, y) to the robot's queue, with a snapshot of its sensors' latest
// readings, its move fields and the bearing of (x, y) from its heading.
void addEvent(Robot& robot, float x, float y, int code, int creator);

// Gives an event to every robot (but `excludeId` when it is 0 or more) whose squared distance
// from (x, y) is at most `reach`; a negative reach reaches every robot.
void broadcastEvent(World& world, float x, float y, int code, float reach, int excludeId,
                    int creator);

// Appends a pulse at (x, y) growing to `radius` in the given colour over 500 ms.
void addPulse(World& world, float x, float y, float radius, float red, float green, float blue);

}  // namespace ORVEX::world
