/*
 * Measures and draws a ray whose angle can move from frame to frame. Both update and draw build
 * the ray from the current angle, with 20 probes for measuring and 30 for drawing. draw also turns
 * the sensor at its end, so calling it twice in a frame doubles the rotation.
 */
#include "sim/world/sensors/IR360.h"

#include <cmath>

#include "sim/graphics/Canvas.h"
#include "sim/world/InfoDisplay.h"
#include "sim/world/RayProbe.h"
#include "sim/world/World.h"
#include "util/Angles.h"

namespace ORVEX::robot {

namespace {
constexpr float kProbeRadius = 0.03f;
constexpr int kMeasureSteps = 20;
constexpr int kDrawSteps = 30;
}  // namespace

// A sweeping sensor starts at sensorAngle and heads for 90; a fixed one starts on its target and
// stays there until setTarget.
IR360::IR360(float sensorAngle, float sensorRange, bool isSweeping)
    : Sensor(0, sensorAngle),
      range(sensorRange),
      targetAngle(isSweeping ? 90.0f : sensorAngle),
      sweeping(isSweeping) {}

namespace {

world::RayProbes rayOf(const IR360& sensor, float x, float y, float heading, int count) {
    const float a = (heading + sensor.angle) * kDegToRad;
    world::RayProbes ray;
    ray.x = x;
    ray.y = y;
    ray.c = std::cos(a);
    ray.s = std::sin(a);
    ray.range = sensor.range;
    ray.count = count;
    ray.radius = kProbeRadius;
    return ray;
}

}  // namespace

int IR360::update(const world::World& world, float x, float y, float heading, int ownId) {
    const world::RayProbes ray = rayOf(*this, x, y, heading, kMeasureSteps);
    const int hit = world::firstBlockedProbe(world, ray, ownId);
    if (hit < ray.count) {
        // A hit on probe 5 gives 5 / 20 = 0.25. A miss leaves the old fraction in place, so it is
        // current only while reading is 1.
        hitFraction = static_cast<float>(hit) / static_cast<float>(kMeasureSteps);
        reading = 1;
        return reading;
    }
    reading = 0;
    return reading;
}

void IR360::draw(graphics::Canvas& canvas, const world::World& world,
                 const world::InfoDisplay& display, float x, float y, float heading, int ownId) {
    if (!sweeping) {
        canvas.setColor(1, 1, 0, 1);
    }
    const world::RayProbes ray = rayOf(*this, x, y, heading, kDrawSteps);
    const int hit = world::firstBlockedProbe(world, ray, ownId);
    for (int i = 0; i < hit; ++i) {
        const graphics::Disc point = ray.probe(i);
        canvas.begin(graphics::Primitive::Points);
        canvas.vertex(point.x, point.y);
        canvas.end();
    }
    canvas.setColor(1, 1, 1, 1);
    turn(display.speedFactor, display.framesPerSecond);
}

void IR360::setTarget(float a, float) {
    targetAngle = a;
}

void IR360::turn(float speedFactor, int framesPerSecond) {
    const float step = speedFactor * 205.0f / static_cast<float>(framesPerSecond);
    // Snapping avoids overshoot: at 88 with target 90 and step 4.1 the angle becomes 90, and a
    // sweep then aims for -90. Angles are compared as plain numbers, so going from 350 to 10 turns
    // back through 340 degrees.
    if (step > std::fabs(angle - targetAngle)) {
        angle = targetAngle;
        if (sweeping) {
            targetAngle = -targetAngle;
        }
    } else if (targetAngle <= angle) {
        angle -= step;
    } else {
        angle += step;
    }
}

}  // namespace ORVEX::robot
