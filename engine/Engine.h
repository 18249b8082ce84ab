#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/FrameTime.h"
#include "engine/InfoDisplay.h"
#include "engine/Robot.h"
#include "engine/Scanner.h"
#include "engine/World.h"
#include "engine/sensors/SensorKinds.h"

namespace ORVEX::engine {

class StepPool;

// How a call that names a robot came out. Whatever is not Done changed nothing.
enum class Outcome {
    Done,
    UnknownRobot,   // no robot has the id
    UnknownSensor,  // the robot has no sensor with the id
    UnknownKind,    // a sensor kind outside the table of SensorKinds.h
    BadNumber,      // a number is NaN or infinite, or a drive factor is beyond kMaxDriveFactor
    SensorLimit,    // the robot already carries Robot::kMaxSensors sensors
    RobotLimit,     // the world or the controller already has its most robots (World::kMax*)
};

// A signal a robot sends to the robots around it.
struct SignalDef {
    int32_t code = 0;  // the events' code
    float reach = 0;   // compared with the squared distance; negative reaches every robot
    float red = 0;     // colour of the pulse
    float green = 0;
    float blue = 0;
    int32_t creator = 0;  // the events' creator field
};

// A fresh measurement of a robot's sensors with its pose and collision flags.
struct SensorPoll {
    struct Reading {
        int32_t sensorId = 0;
        int32_t value = 0;
    };
    std::array<Reading, Robot::kMaxSensors> readings{};
    int32_t count = 0;  // readings[0 .. count), in the order the sensors were added
    bool trackCollision = false;
    bool robotCollision = false;
    float x = 0;
    float y = 0;
    float heading = 0;  // degrees
};

// How many events wait in a robot's queue, and how many a full queue has pushed out since the
// robot was made.
struct EventQueueState {
    int32_t waiting = 0;
    int32_t dropped = 0;
};

// A robot's scan cells, or busy while a sweep is in progress.
struct ScanCells {
    bool busy = false;
    int32_t count = 0;                        // 2 * halfCount + 1 when not busy
    const std::vector<int>* cells = nullptr;  // when not busy; a cell it lacks reads as 0
};

// The one way in for everything that changes a simulated world: the controllers' requests,
// the window's keys and mouse, and the step. It wraps a World and the InfoDisplay of its
// on-screen messages, which must outlive it, and keeps no state of its own, so any number of
// engines may be made over the same world one after the other.
//
// It keeps the world's contact indexes (ContactIndex) correct: they are brought up to date at
// the start of every step, after a track is loaded and before every sensor poll, and marked
// out of date by every call that adds, removes or places a robot.
//
// The calls that name a robot by id look it up first and return Outcome::UnknownRobot, having
// done nothing, when there is none.
class Engine {
  public:
    Engine(World& world, InfoDisplay& display);

    // The world and the display, for reading.
    const World& world() const { return world_; }
    const InfoDisplay& display() const { return display_; }

    // Largest SetDrive factor taken: even this moves a robot only linearly, so its position
    // stays finite however long it drives, where a factor near the float limit overflows in
    // a few frames.
    static constexpr float kMaxDriveFactor = 1e6f;
    // A signal's pulse grows to at most this radius, world units.
    static constexpr float kMaxPulseRadius = 1.0f;
    // A said text sits this far above the robot's centre, world units.
    static constexpr float kSayOffset = 0.2f;

    // ---- Robots and what they carry

    // A new robot of `type` (World::createRobot) that no controller asked for; returns its id.
    // Not held to the robot limits.
    int createRobot(int type);
    // A new robot of `type` for `controller` (a connection's session, not 0), setting
    // `robotId`. RobotLimit, with nothing made and no id or random number drawn, when the
    // world holds World::kMaxRobots robots or the controller World::kMaxRobotsPerController.
    Outcome createRobot(int type, uint64_t controller, int& robotId);
    // Destroys every robot; ids are never reused.
    void removeAllRobots();
    // Adds the sensor `def` describes and sets `sensorId` to its id. UnknownKind for a kind
    // outside the table, BadNumber when one of the kind's number parameters is not finite,
    // SensorLimit when the robot carries Robot::kMaxSensors sensors already; in that order.
    // Every call with a known kind draws a sensor id (nextId()), refused or not.
    Outcome addSensor(int robotId, const SensorDef& def, int& sensorId);
    // Codes 0 .. 4 (MoveCode) set the motion and are recorded as the last move; any other code
    // is only recorded as the last move, with its parameter.
    Outcome move(int robotId, int code, int parameter);
    // Sets the motion directly (forward: speed factor, turn: counter-clockwise turning
    // factor); the last move stays. BadNumber for a factor that is not finite or beyond
    // kMaxDriveFactor.
    Outcome setDrive(int robotId, float forward, float turn);
    // Aims the robot's sensor `sensorId` (Sensor::setTarget). UnknownSensor when the robot has
    // no such sensor, else BadNumber when a value is not finite.
    Outcome setSensorTarget(int robotId, int sensorId, float first, float second);
    // Replaces the robot's two stored lists with copies of these.
    Outcome storeLists(int robotId, const std::vector<int>& listA, const std::vector<int>& listB);
    // Puts the robot at (x, y), keeping its heading and everything else.
    Outcome placeRobot(int robotId, float x, float y);
    // Selects the robot at `position` (0 ..) among the robots in list order and deselects
    // every other; a position at or beyond the robot count deselects all.
    void selectRobot(int position);

    // ---- Signals and messages

    // The robot signals: a pulse at its position growing to min(reach, kMaxPulseRadius) in
    // the signal's colour, an event for every other robot within reach, and a happening for
    // the observer. BadNumber when reach or a colour is not finite.
    Outcome signal(int robotId, const SignalDef& signal);
    // Places `text` kSayOffset above the robot for InfoDisplay::kMessageLifetimeMs of the
    // world's clock.
    Outcome say(int robotId, std::string text);
    // An event at (x, y) for every robot whose squared distance is at most `reach` (negative:
    // every robot), without a pulse: what the window's keys and mouse send.
    void broadcastEvent(float x, float y, int code, float reach, int creator);
    // A pulse at (x, y) growing to `radius` in the given colour over 500 ms of the world's
    // clock.
    void addPulse(float x, float y, float radius, float red, float green, float blue);

    // ---- Reading

    // Measures every sensor afresh into `out` (at most Robot::kMaxSensors), with the pose and
    // both collision flags, which are cleared once read: each poll covers the time since the
    // previous one.
    Outcome pollSensors(int robotId, SensorPoll& out);
    // Hands the robot's events to take(const RobotEvent&) oldest first; each one for which it
    // returns true is removed from the queue, the first for which it returns false stays
    // (with all after it) and ends the call.
    template <class Take>
    Outcome takeEvents(int robotId, Take&& take);
    Outcome eventQueueState(int robotId, EventQueueState& out) const;

    // ---- The scanner

    // Lets the robot's scanner run in every step (Scanner.h); nothing turns it off again.
    Outcome enableScanner(int robotId);
    // Starts a scan when the scanner is idle; otherwise does nothing.
    Outcome startScan(int robotId);
    // Chooses direction `index` when the scanner is idle (chooseDirection of Scanner.h); an
    // index out of range or a busy scanner changes nothing, and the call is still Done.
    Outcome chooseDirection(int robotId, int index);
    Outcome scanStatus(int robotId, ScanStatus& out) const;
    // The cells stay the scanner's and are valid until the next step.
    Outcome scanCells(int robotId, ScanCells& out) const;

    // ---- Time and the step

    // The clock every timer of the world reads.
    const Clock& clock() const { return world_.clock(); }
    // The simulated time the steps so far stood for, and their count.
    double simulatedSeconds() const { return world_.simulatedSeconds; }
    int64_t frameCount() const { return world_.frameCount; }
    // One frame of the whole world (advanceWorld): robots held still when `robotsHeld` (the
    // window's pause), the sensors measuring on `pool`'s threads when one is given (the same
    // result for any thread count). The world's clock must already show this frame's time.
    void step(const FrameTime& frame, bool robotsHeld = false, StepPool* pool = nullptr);
    // Sets the simulated time: a fixed-step host counts it as frames / rate, so that summing
    // the frames' seconds does not drift.
    void setSimulatedSeconds(double seconds) { world_.simulatedSeconds = seconds; }

    // ---- Setting up

    // The host has loaded a track into the world (shapes, lights, entities): the contact
    // indexes are brought up to date at once.
    void trackLoaded();

  private:
    World& world_;
    InfoDisplay& display_;
};

template <class Take>
Outcome Engine::takeEvents(int robotId, Take&& take) {
    Robot* robot = world_.findRobot(robotId);
    if (robot == nullptr) {
        return Outcome::UnknownRobot;
    }
    while (!robot->events.empty() && take(static_cast<const RobotEvent&>(robot->events.front()))) {
        robot->events.pop_front();
    }
    return Outcome::Done;
}

}  // namespace ORVEX::engine
