#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/ObjectArena.h"
#include "engine/RobotEvent.h"
#include "engine/Scanner.h"
#include "engine/sensors/IR360.h"
#include "engine/sensors/Sensor.h"
#include "engine/shapes/Shape.h"

namespace ORVEX::engine {

// A disc that moves over the track, with an outline for display, its sensors, the events
// waiting for its controller and the built-in scanner. Owned by the World. Robots live in the
// object arena (ObjectArena.h), so that a crowd's robots lie side by side in creation order.
class Robot : public InArena {
  public:
    // A sensor report must fit one message, which holds at most this many readings.
    static constexpr size_t kMaxSensors = 59;
    // Most events waiting for the controller; a new event beyond it pushes out the oldest,
    // which is counted in droppedEvents.
    static constexpr size_t kMaxQueuedEvents = 1000;

    Robot();
    Robot(const Robot&) = delete;
    Robot& operator=(const Robot&) = delete;

    // Takes ownership of `sensor`, appends it and returns its id; returns -1 (and deletes
    // the sensor) when the robot already carries kMaxSensors sensors.
    int addSensor(std::unique_ptr<engine::Sensor> sensor);
    // The first sensor with this id, or nullptr.
    engine::Sensor* findSensor(int sensorId);

    Scanner scanner;
    engine::IR360 scanSensor{0, 0.75f, false};  // turned by the scanner; not in `sensors`
    bool scannerEnabled = false;
    std::vector<ScanPoint> scanPoints;
    std::vector<ScanLine> scanLines;
    std::vector<std::unique_ptr<engine::Sensor>> sensors;    // in the order added
    std::vector<std::unique_ptr<engine::Shape>> bodyShapes;  // outline, robot-relative
    std::deque<RobotEvent> events;                           // oldest first
    int32_t droppedEvents = 0;  // events pushed out of a full queue, ever; stops at INT32_MAX
    float x = 0;
    float y = 0;
    float heading = 0;  // degrees, counter-clockwise from +x; never normalised
    // The heading the latest advance measured the sensors at, and the heading it ended with
    // (the scanner may turn the robot after its sensors measured). The drawing shows the
    // outline and sensors at the first while the robot has not turned since.
    float measuredHeading = 0;
    float advancedHeading = 0;
    float turn = 0;  // heading changes by turn * 50 * speedFactor degrees per second
    float radius = 0.25f;
    float forward = 0;  // moves forward * 0.3 * speedFactor units per second
    int lastMove = 0;
    int lastMoveParam = 0;
    int id = 0;
    int type = 0;  // the robot type it was created as
    // The controller that asked for it (the session of its connection, see
    // World::kMaxRobotsPerController); 0 for a robot a host made itself.
    uint64_t controller = 0;
    bool trackCollision = false;  // touched a wall since the last sensor report
    bool robotCollision = false;  // touched another robot in the latest step
    // What the latest step found, kept until the next step whatever the sensor report
    // clears: for observers that look after the controllers were served (the run recorder).
    bool wallContact = false;   // the step's candidate touched a wall
    bool robotContact = false;  // the step's candidate touched another robot
    std::vector<int> storedListA;
    std::vector<int> storedListB;
    bool selected = false;
};

}  // namespace ORVEX::engine
