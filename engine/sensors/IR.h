#pragma once

#include "engine/sensors/Sensor.h"

namespace ORVEX::engine {

// An infra-red ray from the robot's centre in the direction heading + angle. Reads 1 when
// one of its sample probes (radius 0.05; 20 samples, or 40 when range > 1, at range / n * i)
// touches a solid track shape or another robot, else 0.
class IR : public Sensor {
  public:
    IR(float sensorAngle, float sensorRange);

    int update(const engine::World& world, float x, float y, float heading, int ownId) override;
    // Measures once and keeps how many probes lie before the one that measured the hit.
    void advance(const engine::World& world, float x, float y, float heading, int ownId,
                 const engine::FrameTime& frame) override;
    // The sample points before the hit of the latest advance, in white.
    void draw(scene::Canvas& canvas, float x, float y, float heading) const override;

    float range = 0;

  private:
    int drawnProbes_ = 0;  // probes before the hit at the latest advance
};

}  // namespace ORVEX::engine
