#pragma once

#include "engine/sensors/Sensor.h"

namespace ORVEX::engine {

// Reads 1 when a disc of radius 0.07 at its sensor point touches a floor marking (a
// non-solid shape), and for two further updates after it left one; else 0.
class LineSensor final : public Sensor {
  public:
    LineSensor(float sensorDistance, float sensorAngle);

    int measure(const engine::World& world, const engine::StepView& view, float x, float y,
                float heading, int ownId) override;

    int holdCount = 0;  // updates the reading stays 1 after the marking was left
};

}  // namespace ORVEX::engine
