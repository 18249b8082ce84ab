#include "engine/sensors/Sensor.h"

#include <cmath>

#include "engine/shapes/Circle.h"
#include "scene/Canvas.h"
#include "util/Angles.h"
#include "util/NextId.h"

namespace ORVEX::engine {

Sensor::Sensor(SensorKind kind, float sensorDistance, float sensorAngle)
    : distance(sensorDistance), angle(sensorAngle), id(nextId()), kind_(kind) {}

void Sensor::setTarget(float, float) {}

void Sensor::advance(const engine::World& world, float x, float y, float heading, int ownId,
                     const engine::FrameTime&) {
    update(world, x, y, heading, ownId);
}

void Sensor::sensorPoint(float x, float y, float heading, float& px, float& py) const {
    const float a = (heading + angle) * kDegToRad;
    px = x + distance * std::cos(a);
    py = y + distance * std::sin(a);
}

void Sensor::drawSpot(scene::Canvas& canvas, float x, float y, float heading, float radius, float r,
                      float g, float b) const {
    float px, py;
    sensorPoint(x, y, heading, px, py);
    canvas.setColor(r, g, b, 1);
    engine::Circle(px, py, radius).draw(canvas, 0, 0, 0);
    canvas.setColor(1, 1, 1, 1);
}

}  // namespace ORVEX::engine
