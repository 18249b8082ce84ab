#pragma once

#include "engine/sensors/Sensor.h"

namespace ORVEX::engine {

// Reads 1 when its sensor point lies within the glow radius of a light, else 0.
class LightSensor final : public Sensor {
  public:
    LightSensor(float sensorDistance, float sensorAngle);

    int measure(const engine::World& world, const engine::StepView& view, float x, float y,
                float heading, int ownId) override;
};

}  // namespace ORVEX::engine
