/*
 * Moves each robot by one frame and draws it in the same pass, answering every contact question by
 * scanning the plain lists. A robot turns, tests the pose ahead, collects at its old position,
 * moves if free, and is then drawn; its sensors are measured and drawn at the final pose. Robots
 * step in list order against the live world, so a later one meets the earlier ones already moved.
 * walkRay serves both measuring and drawing, and its canvas pointer tells the two apart. Readings
 * and the line sensor's hold count stay in the sensor objects between frames.
 */
#include "tests/scene/ReferenceStep.h"

#include <cmath>

#include "engine/Bearing.h"
#include "engine/Scanner.h"
#include "engine/Simulation.h"
#include "engine/contact/Contacts.h"
#include "engine/sensors/IR.h"
#include "engine/sensors/IR360.h"
#include "engine/sensors/LightSensor.h"
#include "engine/sensors/LineSensor.h"
#include "engine/sensors/ProximitySensor.h"
#include "engine/shapes/Circle.h"
#include "engine/shapes/SegmentTest.h"
#include "scene/ScanMapDrawing.h"
#include "scene/SensorDrawing.h"
#include "scene/ShapeDrawing.h"
#include "util/Angles.h"

namespace ORVEX::engine::reference {

namespace {

using engine::Disc;
using engine::floatDistance;

// `solid` selects the group to test: true for shapes that block robots and rays, false for those a
// LineSensor reacts to. Null entries are skipped.
bool anyShape(const World& world, const Disc& disc, bool solid) {
    for (const auto& shape : world.shapes) {
        if (shape && shape->solid == solid && shape->intersects(disc)) {
            return true;
        }
    }
    return false;
}

// The robot asking is left out by id, not by address, so robots that share an id do not see each
// other.
bool anyRobot(const World& world, const Disc& disc, int ownId) {
    for (const auto& robot : world.robots) {
        if (!robot || robot->id == ownId) {
            continue;
        }
        // The radii are added as doubles, so their sum is not rounded to float before the
        // comparison. A distance equal to the sum counts as contact.
        const float d = floatDistance(robot->x, robot->y, disc.x, disc.y);
        if (static_cast<double>(d) <=
            static_cast<double>(robot->radius) + static_cast<double>(disc.radius)) {
            return true;
        }
    }
    return false;
}

bool blocks(const World& world, const Disc& probe, int ownId) {
    return anyShape(world, probe, true) || anyRobot(world, probe, ownId);
}

// The sensor's angle is relative to the heading. At (1, 2) with heading 90, angle 0 and distance
// 0.1 the point is (1, 2.1).
void sensorPoint(const engine::Sensor& sensor, float x, float y, float heading, float& px,
                 float& py) {
    const float a = (heading + sensor.angle) * kDegToRad;
    px = x + sensor.distance * std::cos(a);
    py = y + sensor.distance * std::sin(a);
}

// Probe i of `n` along the ray, radius `radius`: hit index or n.
int walkRay(const World& world, float x, float y, float heading, float angle, float range, int n,
            float radius, int ownId, scene::Canvas* canvas) {
    const float a = (heading + angle) * kDegToRad;
    const float c = std::cos(a);
    const float s = std::sin(a);
    for (int i = 0; i < n; ++i) {
        // Probes start at the centre and stop one spacing short of the range: with range 1 and n
        // 20 they lie at 0, 0.05 and so on up to 0.95. Keep the division first, since another
        // order can round differently and shift a hit.
        const float d = range / static_cast<float>(n) * static_cast<float>(i);
        const float px = x + d * c;
        const float py = y + d * s;
        if (blocks(world, {px, py, radius}, ownId)) {
            return i;
        }
        // Reached only for a free probe, so the dots end before the obstacle and the blocking
        // probe gets none.
        if (canvas) {
            canvas->begin(scene::Primitive::Points);
            canvas->vertex(px, py);
            canvas->end();
        }
    }
    return n;
}

// Inclusive ranges of whole degrees, two per kind so that a sector can span 0. A low above its
// high, as in 1, 0, matches nothing.
struct SectorIntervals {
    int entityLow1, entityHigh1, entityLow2, entityHigh2;
    int robotLow1, robotHigh1, robotLow2, robotHigh2;
};

// Indexed by sector. Sector 4 accepts entities up to 45 degrees either side of 0 but robots only
// up to 30; sectors 5 and 7 widen their robot ranges to 30 and 330 to meet it.
constexpr SectorIntervals kSectors[8] = {
    {270, 359, 1, 0, 270, 359, 1, 0},   {0, 90, 1, 0, 0, 90, 1, 0},
    {90, 180, 1, 0, 90, 180, 1, 0},     {180, 270, 1, 0, 180, 270, 1, 0},
    {315, 359, 0, 45, 330, 359, 0, 30}, {45, 135, 1, 0, 30, 135, 1, 0},
    {135, 225, 1, 0, 135, 225, 1, 0},   {225, 315, 1, 0, 225, 330, 1, 0},
};

bool within(int n, int low1, int high1, int low2, int high2) {
    return (n >= low1 && n <= high1) || (n >= low2 && n <= high2);
}

// Returns 4 for an entity, 1 for a robot, 5 for both and 0 for neither. The limits differ: at
// range 2 an entity exactly 2 away counts (4 <= 4), while a robot there does not (4 < 4).
int proximity(const engine::ProximitySensor& sensor, const World& world, float x, float y,
              float heading, int ownId) {
    // Must come before the table lookup, which has rows for 0 to 7 only.
    if (sensor.sector < 0 || sensor.sector > 7) {
        return 0;
    }
    const SectorIntervals& s = kSectors[sensor.sector];
    const float rangeSquared = sensor.range * sensor.range;
    int result = 0;
    for (const Entity& entity : world.entities) {
        if (!entity.alive) {
            continue;
        }
        const float dx = x - entity.x;
        const float dy = y - entity.y;
        if (dx * dx + dy * dy <= rangeSquared &&
            within(relativeAngle(x, y, heading, entity.x, entity.y), s.entityLow1, s.entityHigh1,
                   s.entityLow2, s.entityHigh2)) {
            result = 4;
            break;
        }
    }
    for (const auto& robot : world.robots) {
        if (!robot || robot->id == ownId) {
            continue;
        }
        const float dx = x - robot->x;
        const float dy = y - robot->y;
        if (within(relativeAngle(x, y, heading, robot->x, robot->y), s.robotLow1, s.robotHigh1,
                   s.robotLow2, s.robotHigh2) &&
            dx * dx + dy * dy < rangeSquared) {
            result |= 1;
        }
    }
    return result;
}

}  // namespace

int updateSensor(engine::Sensor& sensor, const World& world, float x, float y, float heading,
                 int ownId) {
    if (auto* ir = dynamic_cast<engine::IR*>(&sensor)) {
        // Doubling the probes for longer rays limits the spacing: ranges 1 and 2 both give 0.05.
        const int n = ir->range > 1 ? 40 : 20;
        const int hit =
            walkRay(world, x, y, heading, ir->angle, ir->range, n, 0.05f, ownId, nullptr);
        ir->reading = hit < n ? 1 : 0;
    } else if (auto* turning = dynamic_cast<engine::IR360*>(&sensor)) {
        const int hit = walkRay(world, x, y, heading, turning->angle, turning->range, 20, 0.03f,
                                ownId, nullptr);
        // A hit at probe 5 stores 0.25. A miss clears the reading but leaves hitFraction at its
        // last hit.
        if (hit < 20) {
            turning->hitFraction = static_cast<float>(hit) / 20.0f;
            turning->reading = 1;
        } else {
            turning->reading = 0;
        }
    } else if (auto* light = dynamic_cast<engine::LightSensor*>(&sensor)) {
        float px, py;
        sensorPoint(*light, x, y, heading, px, py);
        light->reading = 0;
        for (const Light& l : world.lights) {
            if (floatDistance(px, py, l.x, l.y) <= l.radius) {
                light->reading = 1;
                break;
            }
        }
    } else if (auto* line = dynamic_cast<engine::LineSensor*>(&sensor)) {
        Disc probe;
        sensorPoint(*line, x, y, heading, probe.x, probe.y);
        probe.radius = 0.07f;
        // Contact reloads the hold, so the reading stays 1 for two more updates after contact ends
        // and drops to 0 on the third. The hold counts calls, not time, so an extra update in a
        // frame shortens it.
        if (anyShape(world, probe, false)) {
            line->holdCount = 2;
            line->reading = 1;
        } else if (line->holdCount > 0) {
            --line->holdCount;
            line->reading = 1;
        } else {
            line->reading = 0;
        }
    } else if (auto* near = dynamic_cast<engine::ProximitySensor*>(&sensor)) {
        near->reading = proximity(*near, world, x, y, heading, ownId);
    } else {
        return sensor.update(world, x, y, heading, ownId);
    }
    return sensor.reading;
}

void drawSensor(engine::Sensor& sensor, scene::Canvas& canvas, const World& world,
                const FrameTime& frame, float x, float y, float heading, int ownId) {
    if (auto* ir = dynamic_cast<engine::IR*>(&sensor)) {
        canvas.setColor(1, 1, 1, 1);
        walkRay(world, x, y, heading, ir->angle, ir->range, ir->range > 1 ? 40 : 20, 0.05f, ownId,
                &canvas);
    } else if (auto* turning = dynamic_cast<engine::IR360*>(&sensor)) {
        // While sweeping, the ray takes whatever colour the canvas already has.
        if (!turning->sweeping) {
            canvas.setColor(1, 1, 0, 1);
        }
        // Drawing uses 30 probes where measuring uses 20: for range 3 the dots are 0.1 apart and
        // the measured steps 0.15.
        walkRay(world, x, y, heading, turning->angle, turning->range, 30, 0.03f, ownId, &canvas);
        canvas.setColor(1, 1, 1, 1);
        // Turning comes last so that the measurement and the drawing share one angle. Each call to
        // drawSensor therefore changes an IR360.
        turning->turn(frame.speedFactor, frame.rate);
    } else if (dynamic_cast<engine::LightSensor*>(&sensor) ||
               dynamic_cast<engine::LineSensor*>(&sensor)) {
        const bool light = dynamic_cast<engine::LightSensor*>(&sensor) != nullptr;
        float px, py;
        sensorPoint(sensor, x, y, heading, px, py);
        if (light) {
            canvas.setColor(0, 0, 1, 1);
        } else {
            canvas.setColor(0, 1, 0, 1);
        }
        scene::drawCircle(canvas, engine::Circle(px, py, light ? 0.05f : 0.07f), 0, 0);
        // A ProximitySensor falls through every branch and draws nothing.
        canvas.setColor(1, 1, 1, 1);
    } else if (dynamic_cast<engine::ProximitySensor*>(&sensor) == nullptr) {
        // Another kind measures in its advance and is drawn as that found it.
        sensor.advance(world, x, y, heading, ownId, frame);
        scene::drawSensor(canvas, sensor, x, y, heading);
    }
}

void stepRobot(World& world, Robot& robot, scene::Canvas& canvas, const FrameTime& frame) {
    const float fps = frame.rate;
    // With turn 1, speedFactor 1 and rate 50 this adds 250 / 50 * 0.2 = 1 degree. The move below
    // already uses the new heading.
    robot.heading += robot.turn * frame.speedFactor * 250.0f / fps * 0.2f;
    const float d = robot.forward * frame.speedFactor * 2.0f / fps * 0.15f;
    const float a = robot.heading * kDegToRad;
    const float dx = d * std::cos(a);
    const float dy = d * std::sin(a);
    const Disc candidate{robot.x + dx, robot.y + dy, robot.radius};

    // Both tests run even when the first hits, because each sets its own flag. trackCollision is
    // only ever set here, never cleared, while robotCollision is overwritten each step.
    const bool wall = anyShape(world, candidate, true);
    if (wall) {
        robot.trackCollision = true;
    }
    robot.robotCollision = anyRobot(world, candidate, robot.id);

    // Uses the position before the move, so a blocked robot can still collect, and the event
    // records that old position.
    Entity collected;
    if (collectEntity(world.entities, robot.x, robot.y, robot.radius, collected, world.clock())) {
        addEvent(robot, robot.x, robot.y, collected.value, 1);
    }
    // The move is all or nothing, with no sliding along a wall. The turn is kept even when
    // blocked.
    if (!wall && !robot.robotCollision) {
        robot.x += dx;
        robot.y += dy;
    }

    canvas.setColor(1, 1, 1, 1);
    for (const auto& shape : robot.bodyShapes) {
        if (shape) {
            scene::drawShape(canvas, *shape, robot.x, robot.y, robot.heading);
        }
    }
    canvas.setColor(1, 1, 1, 1);

    for (const auto& sensor : robot.sensors) {
        if (sensor) {
            updateSensor(*sensor, world, robot.x, robot.y, robot.heading, robot.id);
            drawSensor(*sensor, canvas, world, frame, robot.x, robot.y, robot.heading, robot.id);
        }
    }
    if (robot.scannerEnabled) {
        // Runs after the body sensors, so a turn made by the scanner affects scanSensor's
        // measurement but not theirs.
        scannerStep(robot);
        updateSensor(robot.scanSensor, world, robot.x, robot.y, robot.heading, robot.id);
        drawSensor(robot.scanSensor, canvas, world, frame, robot.x, robot.y, robot.heading,
                   robot.id);
        scene::drawScanMap(canvas, robot.scanPoints, robot.scanLines);
    }
}

void stepAllRobots(World& world, scene::Canvas& canvas, const FrameTime& frame) {
    for (const auto& robot : world.robots) {
        if (robot) {
            // The qualified name keeps argument-dependent lookup from considering a stepRobot in
            // engine, where World and Robot live.
            reference::stepRobot(world, *robot, canvas, frame);
        }
    }
}

}  // namespace ORVEX::engine::reference
