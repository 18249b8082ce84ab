#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "robotlib/EventData.h"
#include "robotlib/RobotEntry.h"
#include "script/api/WorkMeter.h"
#include "wire/Connection.h"
#include "wire/MessageType.h"
#include "wire/Messages.h"
#include "wire/NetMessage.h"
#include "wire/SocketLayer.h"

namespace ORVEX::robotlib {

// Sensor kinds a script can add, with their code in the AddSensor request.
using SensorKind = wire::SensorKind;

// The parameters of an AddSensor request; each kind uses its own subset
// (IR: angle, range; IR360: sweeping, angle, range; Proximity: range, sector;
// Light and Line: distance, angle).
struct SensorParameters {
    float range = 0.0f;     // world units
    float angle = 0.0f;     // degrees from the robot's heading
    float distance = 0.0f;  // world units from the robot's centre, along `angle`
    bool sweeping = false;
    int32_t sector = 0;
};

// A robot's pose as its latest sensor report gave it.
enum class PoseField { X, Y, Heading };

// What a scanner status request reports, as a script reads it.
enum class ScanState : int32_t {
    NoAnswer = 0,  // unknown robot, or no proper answer in time
    Idle = 1,      // no sweep, turn or drive in progress
    Busy = 2,      // sweeping, turning towards a direction or driving
    Blocked = 3,   // idle, and the last drive was ended by a wall
};

// How SetDrive's values relate to motion: `forward` 1 moves a robot this many world units per
// second, `turn` 1 turns it this many degrees per second.
constexpr double kUnitsPerSecondAtForward1 = 0.15;
constexpr double kDegreesPerSecondAtTurn1 = 25.0;

// The controller's side of the conversation with the simulator: one connection and a record
// for every robot created through it. Robots and sensors are named by the script; requests
// carry the simulator's ids. The client owns its records; nothing is shared with the
// interpreter until takeEvent copies an event out.
//
// Requests are sent only while the connection is open (their send result is ignored). The
// requests that are answered wait up to connection().replyWaitMs for the answer.
//
// Work: given a statement count (countWorkOn), the client tells a lockstep simulator (one
// that announced itself so on connecting) that the script is computing: a Work request once
// kFirstWorkStatements statements have begun on a connection without any other request in
// between, and from then on after every kWorkStatements such statements. Each one lets one
// frame pass, so a script that computes between requests advances the world by the work it
// did, the same on every machine. A simulator that is not in lockstep is sent nothing.
class RobotClient : public script::WorkListener {
  public:
    // The first Work comes early: until the simulator has seen one it waits only the grace
    // time for a quiet script, so this many statements must take well under that on a slow,
    // loaded machine (they take a fraction of a millisecond on a fast one). A solution's loop
    // runs a few dozen statements per request, so only real computing sends Work at all.
    static constexpr int32_t kFirstWorkStatements = 10000;
    // Later Work: one frame per this many statements, a few hundred frames per second of a
    // fast machine's computing. The simulator then waits up to twenty grace times between two.
    static constexpr int32_t kWorkStatements = 100000;

    RobotClient() = default;
    RobotClient(const RobotClient&) = delete;
    RobotClient& operator=(const RobotClient&) = delete;

    // The first record with exactly this name, or null.
    RobotEntry* findEntry(const std::string& name);

    // Opens the connection to a dotted IPv4 address and port (an open one is closed first).
    // The robot records are kept. When it fails, `failure` (if given) says why.
    bool connect(const std::string& address, int port,
                 wire::sockets::ConnectFailure* failure = nullptr);
    // Closes the connection ("closing socket." if it was open) and forgets every record.
    // Stops listening to the statement count.
    void disconnect();
    // Listens to `meter` (an interpreter's statement count, which must outlive the
    // connection) for the Work requests; null: stops listening to the one it has.
    void countWorkOn(script::WorkMeter* meter);
    // WorkListener: sends Work for `statements` when the simulator runs in lockstep.
    void statementsRun(int32_t statements) override;

    // Asks the simulator for a robot of `type`; on its answer appends a record under `name`
    // (names need not be unique). False when no answer of the right kind came.
    bool addRobot(const std::string& name, int8_t type);
    // Adds a sensor of `kind` to the first robot called `robotName` and records it under
    // `sensorName`. False for an unknown robot (nothing sent) or without a proper answer.
    bool addSensor(const std::string& robotName, SensorKind kind, const std::string& sensorName,
                   const SensorParameters& parameters);
    // Fire-and-forget requests: false only when no robot has that name; true even when
    // nothing could be sent.
    bool sendMove(const std::string& robotName, int8_t code);
    bool sendSignal(const std::string& robotName, float reach, int8_t creator, int32_t code,
                    float red, float green, float blue);
    // Fetch the robot's sensor report (readings, collision flags, pose) or its queued events.
    // Reports carrying another request number than the one sent (late answers to earlier
    // polls) are dropped while waiting for the own one within the same deadline. False for
    // an unknown robot, without a proper answer in time, or (sensors) when the report names
    // a sensor this client never added; readings taken before that point stay stored.
    bool pollSensors(const std::string& robotName);
    bool pollEvents(const std::string& robotName);

    // The latest polled reading of a sensor, or one of the collision flags for the names
    // "trackCollision", "robotCollision" and "collision" (either flag); 0 for an unknown
    // robot or sensor. No traffic.
    int32_t sensorValue(const std::string& robotName, const std::string& sensorName);
    // Whether the robot's record holds a fetched event (false for an unknown robot).
    bool hasEvents(const std::string& robotName);
    // Moves the robot's oldest queued event into `out`; leaves `out` unchanged when there is
    // none or the robot is unknown.
    void takeEvent(const std::string& robotName, EventData& out);

    // The robot's x, y (world units) or heading (degrees) from its latest sensor report;
    // false for an unknown robot. No traffic.
    bool pose(const std::string& robotName, PoseField field, double& value);
    // SetDrive: `forward` in world units per second, `turn` in degrees per second
    // (counter-clockwise). Fire-and-forget like sendMove; false for an unknown robot or a
    // value that is not finite.
    bool sendDrive(const std::string& robotName, double forward, double turn);
    // Say: shows the first 127 characters of `text` beside the robot for five seconds.
    bool sendSay(const std::string& robotName, const std::string& text);
    // SetSensorTarget for the robot's sensor labelled `sensorName` (an IR360 turns to angle
    // `first`). False for an unknown robot or sensor name.
    bool sendSensorTarget(const std::string& robotName, const std::string& sensorName, float first,
                          float second);
    // EnableScanner, StartScan and ChooseDirection: fire-and-forget; false for an unknown
    // robot (and, for chooseDirection, a negative k).
    bool enableScanner(const std::string& robotName);
    bool startScan(const std::string& robotName);
    bool chooseDirection(const std::string& robotName, int32_t k);
    // GetScanStatus, waited for.
    ScanState scanStatus(const std::string& robotName);
    // GetScanCells, waited for: cell k of the last sweep into `value`. False for an unknown
    // robot, no proper answer, a scanner that is busy, or k outside the cells.
    bool scanCell(const std::string& robotName, int32_t k, int32_t& value);
    // EventQueueStatus, waited for: into `dropped`, how many events the robot's full queue has
    // dropped since the robot was made (they never reach poll_events). False for an unknown
    // robot or without a proper answer in time (a simulator that does not know the request).
    bool droppedEvents(const std::string& robotName, int32_t& dropped);
    // GetClock, waited for: the simulator's simulated seconds since it started. False without
    // a proper answer in time (a simulator that does not know the request never answers).
    bool clock(double& seconds);

    const std::vector<RobotEntry>& robots() const { return robots_; }
    wire::Connection& connection() { return connection_; }

  private:
    // Sends `message` when the connection is open; the result is not looked at.
    void send(wire::NetMessage& message);
    // Builds and sends a request of `type` that carries only the robot id of `robotName`;
    // false (nothing sent) for an unknown robot.
    bool sendRobotRequest(const std::string& robotName, wire::MessageType type);
    // Waits for the report of type `type` that echoes `requestNumber`, dropping reports of
    // that type with other numbers, all within one reply wait. On success `out` holds the
    // report, its tail byte taken, ready to be decoded.
    bool awaitReport(wire::NetMessage& out, wire::MessageType type, int32_t requestNumber);

    // Declared first so that it is destroyed last: the connection closes before the
    // records go.
    std::vector<RobotEntry> robots_;
    wire::Connection connection_;
    script::WorkMeter* meter_ = nullptr;  // not owned; restarted by every request sent
    bool workSent_ = false;               // on this connection
};

}  // namespace ORVEX::robotlib
