/*
 * Samples a straight ray from (x, y) as a row of small discs and asks blocksRay about each,
 * nearest first. update stops at the first blocked disc and stores 1 or 0 in reading; draw walks
 * the ray again and plots the free samples, so sample count and spacing must stay the same in
 * both.
 */
#include "sim/world/sensors/IR.h"

#include <cmath>

#include "sim/graphics/Canvas.h"
#include "sim/world/Contacts.h"
#include "sim/world/World.h"
#include "util/Angles.h"

namespace ORVEX::robot {

namespace {
constexpr float kProbeRadius = 0.05f;
}

IR::IR(float sensorAngle, float sensorRange) : Sensor(0, sensorAngle), range(sensorRange) {}

int IR::update(const world::World& world, float x, float y, float heading, int ownId) {
    // Range 2 gives 40 samples 0.05 apart, the last at 1.95, so only the probe's radius covers the
    // far end.
    const int n = range > 1 ? 40 : 20;
    const float a = (heading + angle) * kDegToRad;
    const float c = std::cos(a);
    const float s = std::sin(a);
    for (int i = 0; i < n; ++i) {
        const float d = range / static_cast<float>(n) * static_cast<float>(i);
        if (world::blocksRay(world, {x + d * c, y + d * s, kProbeRadius}, ownId)) {
            reading = 1;
            return reading;
        }
    }
    reading = 0;
    return reading;
}

void IR::draw(graphics::Canvas& canvas, const world::World& world, const world::InfoDisplay&,
              float x, float y, float heading, int ownId) {
    const int n = range > 1 ? 40 : 20;
    const float a = (heading + angle) * kDegToRad;
    const float c = std::cos(a);
    const float s = std::sin(a);
    canvas.setColor(1, 1, 1, 1);
    for (int i = 0; i < n; ++i) {
        const float d = range / static_cast<float>(n) * static_cast<float>(i);
        const float px = x + d * c;
        const float py = y + d * s;
        // Leaving before the vertex keeps the blocked sample itself undrawn.
        if (world::blocksRay(world, {px, py, kProbeRadius}, ownId)) {
            break;
        }
        canvas.begin(graphics::Primitive::Points);
        canvas.vertex(px, py);
        canvas.end();
    }
}

}  // namespace ORVEX::robot
