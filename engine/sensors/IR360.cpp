#include "engine/sensors/IR360.h"

#include <cmath>

#include "scene/Canvas.h"
#include "engine/contact/ContactIndex.h"
#include "engine/FrameTime.h"
#include "engine/contact/RayProbe.h"
#include "engine/World.h"
#include "util/Angles.h"

namespace ORVEX::robot {

namespace {
constexpr float kProbeRadius = 0.03f;
constexpr int kMeasureSteps = 20;
constexpr int kDrawSteps = 30;
}  // namespace

IR360::IR360(float sensorAngle, float sensorRange, bool isSweeping)
    : Sensor(0, sensorAngle),
      range(sensorRange),
      targetAngle(isSweeping ? 90.0f : sensorAngle),
      sweeping(isSweeping) {}

namespace {

// The probes of a ray at `angle` (degrees from the heading) of the given range.
world::RayProbes rayOf(float angle, float range, float x, float y, float heading, int count) {
    const float a = (heading + angle) * kDegToRad;
    world::RayProbes ray;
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

int IR360::update(const world::World& world, float x, float y, float heading, int ownId) {
    return measured(
        world::firstBlockedProbe(world, rayOf(angle, range, x, y, heading, kMeasureSteps), ownId));
}

int IR360::measured(int hit) {
    if (hit < kMeasureSteps) {
        hitFraction = static_cast<float>(hit) / static_cast<float>(kMeasureSteps);
        reading = 1;
        return reading;
    }
    reading = 0;
    return reading;
}

void IR360::advance(const world::World& world, float x, float y, float heading, int ownId,
                    const world::FrameTime& frame) {
    // The drawing's ray reaches a little farther than the measuring one (29/30 against 19/20
    // of the range) in the same direction, so the obstacles gathered for it serve both.
    const world::RayProbes drawn = rayOf(angle, range, x, y, heading, kDrawSteps);
    const world::ContactScope scope(world);
    world::RayObstacles obstacles;
    world::gatherRayObstacles(world, drawn, ownId, obstacles);
    measured(world::firstBlockedProbe(world, rayOf(angle, range, x, y, heading, kMeasureSteps),
                                      ownId, obstacles));
    drawnAngle_ = angle;
    drawnProbes_ = world::firstBlockedProbe(world, drawn, ownId, obstacles);
    turn(frame.speedFactor, frame.rate);
}

void IR360::draw(graphics::Canvas& canvas, float x, float y, float heading) const {
    if (!sweeping) {
        canvas.setColor(1, 1, 0, 1);
    }
    const world::RayProbes ray = rayOf(drawnAngle_, range, x, y, heading, kDrawSteps);
    for (int i = 0; i < drawnProbes_ && i < ray.count; ++i) {
        const graphics::Disc point = ray.probe(i);
        canvas.begin(graphics::Primitive::Points);
        canvas.vertex(point.x, point.y);
        canvas.end();
    }
    canvas.setColor(1, 1, 1, 1);
}

void IR360::setTarget(float a, float) {
    targetAngle = a;
}

void IR360::turn(float speedFactor, float framesPerSecond) {
    const float step = speedFactor * 205.0f / framesPerSecond;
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
