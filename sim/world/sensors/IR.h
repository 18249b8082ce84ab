#pragma once

#include "sim/world/sensors/Sensor.h"

namespace ORVEX::robot {

// An infra-red ray from the robot's centre in the direction heading + angle. Reads 1 when
// one of its sample probes (radius 0.05; 20 samples, or 40 when range > 1, at range / n * i)
// touches a solid track shape or another robot, else 0.
class IR : public Sensor {
  public:
    IR(float sensorAngle, float sensorRange);

    int update(const world::World& world, float x, float y, float heading, int ownId) override;
    // The sample points up to the first one that touches something, in white.
    void draw(graphics::Canvas& canvas, const world::World& world,
              const world::InfoDisplay& display, float x, float y, float heading,
              int ownId) override;
    // Measures once and draws the points up to the probe that measured the hit.
    void updateAndDraw(graphics::Canvas& canvas, const world::World& world,
                       const world::InfoDisplay& display, float x, float y, float heading,
                       int ownId) override;

    float range = 0;
};

}  // namespace ORVEX::robot
