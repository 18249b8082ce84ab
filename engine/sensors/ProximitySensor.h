#pragma once

#include "engine/sensors/Sensor.h"

namespace ORVEX::engine {

// Looks from the robot's centre into one of eight sectors (0 front right, 1 front left,
// 2 rear left, 3 rear right, 4 ahead, 5 left, 6 behind, 7 right) up to `range`. The reading
// is a bit mask: 4 when an alive entity lies in the sector, 1 when another robot does.
// A sector outside 0 .. 7 sees nothing.
class ProximitySensor final : public Sensor {
  public:
    ProximitySensor(float sensorRange, int sensorSector);

    int measure(const engine::World& world, const engine::StepView& view, float x, float y,
                float heading, int ownId) override;

    float range = 0;
    int sector = 0;
};

}  // namespace ORVEX::engine
