#pragma once

#include "engine/sensors/Sensor.h"

namespace ORVEX::engine {

// Reads 1 when its sensor point lies within the glow radius of a light, else 0.
class LightSensor : public Sensor {
  public:
    LightSensor(float sensorDistance, float sensorAngle);

    int update(const engine::World& world, float x, float y, float heading, int ownId) override;
    // A blue circle of radius 0.05 at the sensor point, then white.
    void draw(scene::Canvas& canvas, float x, float y, float heading) const override;
};

}  // namespace ORVEX::engine
