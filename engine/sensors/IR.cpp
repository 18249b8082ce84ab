/*
 * Casts a ray of small disc probes from a robot's pose and reads 1 when one is blocked, otherwise
 * 0. Both measuring paths build the ray, gather obstacles near it, then search for the first
 * blocked probe. They differ in whether that probe's index is kept.
 */
#include "engine/sensors/IR.h"

#include <cmath>

#include "engine/World.h"
#include "util/Angles.h"

namespace ORVEX::engine {

namespace {
constexpr float kProbeRadius = 0.05f;
}

IR::IR(float sensorAngle, float sensorRange)
    : Sensor(SensorKind::IR, 0, sensorAngle), range(sensorRange) {}

engine::RayProbes IR::probes(float x, float y, float heading) const {
    const float a = (heading + angle) * kDegToRad;
    engine::RayProbes ray;
    ray.x = x;
    ray.y = y;
    ray.c = std::cos(a);
    ray.s = std::sin(a);
    ray.range = range;
    // A range of exactly 1 still gets 20 probes; 1.5 gets 40.
    ray.count = range > 1 ? 40 : 20;
    ray.radius = kProbeRadius;
    return ray;
}

int IR::firstBlocked(const engine::World& world, const engine::StepView& view,
                     const engine::RayProbes& ray, int ownId) {
    engine::RayObstacles obstacles;
    engine::gatherRayObstacles(world, ray, ownId, obstacles, view, &walls_);
    return engine::firstBlockedProbe(world, ray, ownId, obstacles, view);
}

int IR::measure(const engine::World& world, const engine::StepView& view, float x, float y,
                float heading, int ownId) {
    const engine::RayProbes ray = probes(x, y, heading);
    // With 20 probes, index 19 reads 1 and 20, none blocked, reads 0.
    reading = firstBlocked(world, view, ray, ownId) < ray.count ? 1 : 0;
    return reading;
}

void IR::advanceIn(const engine::World& world, const engine::StepView& view, float x, float y,
                   float heading, int ownId, const engine::FrameTime&) {
    const engine::RayProbes ray = probes(x, y, heading);
    // measure leaves clearProbes_ untouched, so after it this may describe an earlier pose than
    // reading.
    clearProbes_ = firstBlocked(world, view, ray, ownId);
    reading = clearProbes_ < ray.count ? 1 : 0;
}

}  // namespace ORVEX::engine
