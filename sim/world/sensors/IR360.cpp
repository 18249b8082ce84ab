#include "sim/world/sensors/IR360.h"

#include <cmath>

#include "sim/graphics/Canvas.h"
#include "sim/world/Contacts.h"
#include "sim/world/InfoDisplay.h"
#include "sim/world/World.h"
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

int IR360::update(const world::World& world, float x, float y, float heading, int ownId) {
    const float a = (heading + angle) * kDegToRad;
    const float c = std::cos(a);
    const float s = std::sin(a);
    for (int i = 0; i < kMeasureSteps; ++i) {
        const float d = range / static_cast<float>(kMeasureSteps) * static_cast<float>(i);
        if (world::blocksRay(world, {x + d * c, y + d * s, kProbeRadius}, ownId)) {
            hitFraction = static_cast<float>(i) / static_cast<float>(kMeasureSteps);
            reading = 1;
            return reading;
        }
    }
    reading = 0;
    return reading;
}

void IR360::draw(graphics::Canvas& canvas, const world::World& world,
                 const world::InfoDisplay& display, float x, float y, float heading, int ownId) {
    if (!sweeping) {
        canvas.setColor(1, 1, 0, 1);
    }
    const float a = (heading + angle) * kDegToRad;
    const float c = std::cos(a);
    const float s = std::sin(a);
    for (int i = 0; i < kDrawSteps; ++i) {
        const float d = range / static_cast<float>(kDrawSteps) * static_cast<float>(i);
        const float px = x + d * c;
        const float py = y + d * s;
        if (world::blocksRay(world, {px, py, kProbeRadius}, ownId)) {
            break;
        }
        canvas.begin(graphics::Primitive::Points);
        canvas.vertex(px, py);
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
