#pragma once

#include "engine/FrameTime.h"
#include "engine/InfoDisplay.h"
#include "engine/Robot.h"
#include "engine/World.h"

namespace ORVEX::engine {

class StepPool;

// Move command codes.
enum MoveCode { kMoveStop = 0, kMoveForward = 1, kMoveBackward = 2, kTurnLeft = 3, kTurnRight = 4 };

// One frame of the whole world, drawing nothing: entity life cycles, then pulses, then (unless
// `robotsHeld`, the window's pause) every robot, then the display's messages; then frameCount
// and simulatedSeconds count the frame. Timers read world.clock(), which the host has set to
// this frame's time before the call. The robots' sensors run on `pool` when one is given
// (see advanceAllRobots).
void advanceWorld(World& world, InfoDisplay& display, const FrameTime& frame,
                  bool robotsHeld = false, StepPool* pool = nullptr);

// Entity life cycles, in array order (see advanceEntity).
void advanceEntities(World& world);

// Removes the pulse retired by the previous advance, takes every pulse's progress and marks
// the first whose time is up as retiring: it is drawn once more at full size and removed by
// the next advance, so at most one pulse is retired per frame and the drawing shows the pulses
// up to it (world.pulsesShown).
void advancePulses(World& world);

// One frame of every robot, in array order (a robot sees where earlier robots already got to
// in this frame). Motion is scaled by frame.speedFactor / frame.rate. Brings the world's
// contact indexes up to date first and keeps them so: they are current when it returns.
// With a pool (and robots and sensors enough, see StepPool::parallelFrom) every robot moves
// first: the pool's threads plan the moves and settle those no earlier robot can change, the
// rest run in order; then the sensors of all robots measure on the pool's threads, each
// seeing the world as it stood right after its robot's move (StepView.h). The result is the
// same, bit for bit, as without a pool, for any number of threads.
void advanceAllRobots(World& world, const FrameTime& frame, StepPool* pool = nullptr);

// One frame of one robot: turn, try the move (refused when the new position would touch a
// wall or another robot), collect an entity, advance the sensors, and run the scanner when
// it is enabled. Brings the world's contact indexes up to date first, as advanceAllRobots.
void advanceRobot(World& world, Robot& robot, const FrameTime& frame);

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

// Appends a pulse at (x, y) growing to `radius` in the given colour over 500 ms of the
// world's clock.
void addPulse(World& world, float x, float y, float radius, float red, float green, float blue);

}  // namespace ORVEX::engine
