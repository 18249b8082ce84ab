#pragma once

#include "engine/contact/RayProbe.h"
#include "engine/sensors/Sensor.h"

namespace ORVEX::engine {

// An infra-red ray from the robot's centre in the direction heading + angle. Reads 1 when
// one of its sample probes (radius 0.05; 20 samples, or 40 when range > 1, at range / n * i)
// touches a solid track shape or another robot, else 0.
class IR final : public Sensor {
  public:
    IR(float sensorAngle, float sensorRange);

    int measure(const engine::World& world, const engine::StepView& view, float x, float y,
                float heading, int ownId) override;
    // Measures once and keeps how many probes lie before the one that measured the hit.
    void advanceIn(const engine::World& world, const engine::StepView& view, float x, float y,
                   float heading, int ownId, const engine::FrameTime& frame) override;

    // The measuring probes of the ray from the pose (x, y, heading in degrees), at the
    // sensor's current angle and range.
    engine::RayProbes probes(float x, float y, float heading) const;
    // How many probes, from the first, lay before the one that hit at the latest advance
    // (all of them when none hit; 0 before the first advance): what the drawing shows.
    int clearProbes() const { return clearProbes_; }

    float range = 0;

  private:
    // The first blocked probe of `ray`, as firstBlockedProbe finds it, with the walls from
    // (and kept in) the sensor's cache.
    int firstBlocked(const engine::World& world, const engine::StepView& view,
                     const engine::RayProbes& ray, int ownId);

    int clearProbes_ = 0;
    engine::RayWallCache walls_;
};

}  // namespace ORVEX::engine
