#include "engine/sensors/IR.h"

#include <cmath>

#include "engine/World.h"
#include "engine/contact/RayProbe.h"
#include "scene/Canvas.h"
#include "util/Angles.h"

namespace ORVEX::engine {

namespace {
constexpr float kProbeRadius = 0.05f;
}

IR::IR(float sensorAngle, float sensorRange)
    : Sensor(SensorKind::IR, 0, sensorAngle), range(sensorRange) {}

namespace {

// The measuring probes of the ray; draw shows the same ones.
engine::RayProbes rayOf(const IR& sensor, float x, float y, float heading) {
    const float a = (heading + sensor.angle) * kDegToRad;
    engine::RayProbes ray;
    ray.x = x;
    ray.y = y;
    ray.c = std::cos(a);
    ray.s = std::sin(a);
    ray.range = sensor.range;
    ray.count = sensor.range > 1 ? 40 : 20;
    ray.radius = kProbeRadius;
    return ray;
}

}  // namespace

int IR::update(const engine::World& world, float x, float y, float heading, int ownId) {
    const engine::RayProbes ray = rayOf(*this, x, y, heading);
    reading = engine::firstBlockedProbe(world, ray, ownId) < ray.count ? 1 : 0;
    return reading;
}

void IR::advance(const engine::World& world, float x, float y, float heading, int ownId,
                 const engine::FrameTime&) {
    const engine::RayProbes ray = rayOf(*this, x, y, heading);
    drawnProbes_ = engine::firstBlockedProbe(world, ray, ownId);
    reading = drawnProbes_ < ray.count ? 1 : 0;
}

void IR::draw(scene::Canvas& canvas, float x, float y, float heading) const {
    const engine::RayProbes ray = rayOf(*this, x, y, heading);
    canvas.setColor(1, 1, 1, 1);
    for (int i = 0; i < drawnProbes_ && i < ray.count; ++i) {
        const engine::Disc point = ray.probe(i);
        canvas.begin(scene::Primitive::Points);
        canvas.vertex(point.x, point.y);
        canvas.end();
    }
}

}  // namespace ORVEX::engine
