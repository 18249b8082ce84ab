/*
 * Measures along a ray whose angle moves between frames. In advanceIn, one gathering of obstacles
 * feeds both the 20-probe measurement and the 30-probe drawing, then the angle turns. That order
 * matters: reading, hitFraction and the shown probes all belong to the angle before the turn.
 */
#include "engine/sensors/IR360.h"

#include <cmath>

#include "engine/FrameTime.h"
#include "engine/World.h"
#include "engine/contact/ContactIndex.h"
#include "engine/contact/RayProbe.h"
#include "util/Angles.h"

namespace ORVEX::engine {

namespace {
constexpr float kProbeRadius = 0.03f;
constexpr int kMeasureSteps = 20;
// Keep this at least kMeasureSteps: with fewer probes the drawn ray would end short of the
// measuring one, and the obstacles gathered for it would no longer cover both.
constexpr int kDrawSteps = 30;
}  // namespace

IR360::IR360(float sensorAngle, float sensorRange, bool isSweeping)
    : Sensor(SensorKind::IR360, 0, sensorAngle),
      range(sensorRange),
      targetAngle(isSweeping ? 90.0f : sensorAngle),
      sweeping(isSweeping) {}

namespace {

// The probes of a ray at `angle` (degrees from the heading) of the given range.
engine::RayProbes rayOf(float angle, float range, float x, float y, float heading, int count) {
    const float a = (heading + angle) * kDegToRad;
    engine::RayProbes ray;
    ray.x = x;
    ray.y = y;
    ray.c = std::cos(a);
    ray.s = std::sin(a);
    ray.range = range;
    ray.count = count;
    ray.radius = kProbeRadius;
    return ray;
}

}  // namespace

int IR360::measure(const engine::World& world, const engine::StepView& view, float x, float y,
                   float heading, int ownId) {
    return measured(engine::firstBlockedProbe(
        world, rayOf(angle, range, x, y, heading, kMeasureSteps), ownId, view));
}

int IR360::measured(int hit) {
    if (hit < kMeasureSteps) {
        // A first hit at probe 5 gives 0.25; the largest possible value is 19/20 = 0.95.
        hitFraction = static_cast<float>(hit) / static_cast<float>(kMeasureSteps);
        reading = 1;
        return reading;
    }
    reading = 0;
    return reading;
}

void IR360::advanceIn(const engine::World& world, const engine::StepView& view, float x, float y,
                      float heading, int ownId, const engine::FrameTime& frame) {
    // The drawing's ray reaches a little farther than the measuring one (29/30 against 19/20
    // of the range) in the same direction, so the obstacles gathered for it serve both.
    const engine::RayProbes drawn = rayOf(angle, range, x, y, heading, kDrawSteps);
    engine::RayObstacles obstacles;
    engine::gatherRayObstacles(world, drawn, ownId, obstacles, view);
    measured(engine::firstBlockedProbe(world, rayOf(angle, range, x, y, heading, kMeasureSteps),
                                       ownId, obstacles, view));
    shownAngle_ = angle;
    clearShownProbes_ = engine::firstBlockedProbe(world, drawn, ownId, obstacles, view);
    turn(frame.speedFactor, frame.rate);
}

engine::RayProbes IR360::shownProbes(float x, float y, float heading) const {
    // Pairs the angle of the latest advance with the current range.
    return rayOf(shownAngle_, range, x, y, heading, kDrawSteps);
}

// A sweeping sensor given 45 heads there first, then swings between 45 and -45.
void IR360::setTarget(float a, float) {
    targetAngle = a;
}

void IR360::turn(float speedFactor, float framesPerSecond) {
    // At speedFactor 0.5 and 50 frames per second, a step is 2.05 degrees.
    const float step = speedFactor * 205.0f / framesPerSecond;
    // Landing exactly on the target avoids jittering around it. A sweeping sensor flips its target
    // here and starts back on the next call.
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

}  // namespace ORVEX::engine
