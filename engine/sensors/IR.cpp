/*
 * Samples a ray from the given pose as a row of discs and reads 1 when firstBlockedProbe returns
 * an index below the probe count. Both measure and advanceIn build the ray anew, so a changed
 * angle or range counts from the next call; only advanceIn updates the count kept for drawing.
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
    // Neighbouring probes lie 0.05 apart at range 1 (20) and again at range 2 (40).
    ray.count = range > 1 ? 40 : 20;
    ray.radius = kProbeRadius;
    return ray;
}

int IR::measure(const engine::World& world, const engine::StepView& view, float x, float y,
                float heading, int ownId) {
    const engine::RayProbes ray = probes(x, y, heading);
    reading = engine::firstBlockedProbe(world, ray, ownId, view) < ray.count ? 1 : 0;
    return reading;
}

void IR::advanceIn(const engine::World& world, const engine::StepView& view, float x, float y,
                   float heading, int ownId, const engine::FrameTime&) {
    const engine::RayProbes ray = probes(x, y, heading);
    clearProbes_ = engine::firstBlockedProbe(world, ray, ownId, view);
    reading = clearProbes_ < ray.count ? 1 : 0;
}

}  // namespace ORVEX::engine
