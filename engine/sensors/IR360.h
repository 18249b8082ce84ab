#pragma once

#include "engine/contact/RayProbe.h"
#include "engine/sensors/Sensor.h"

namespace ORVEX::engine {

// A turnable infra-red ray: like IR, but with 20 probes of radius 0.03, recording how far
// along the ray the hit lies, and turning towards `targetAngle` once per frame (102.5 degrees
// per second at the speed factor 0.5). A sweeping sensor swings between its target and the
// negated target for ever.
class IR360 final : public Sensor {
  public:
    // Starts aiming at `sensorAngle`, or at 90 when sweeping.
    IR360(float sensorAngle, float sensorRange, bool isSweeping);

    int measure(const engine::World& world, const engine::StepView& view, float x, float y,
                float heading, int ownId) override;
    // measure, and the 30 probes the drawing shows at the same angle (both from one look at
    // the world's indexes), then one turning step at the frame's rate.
    void advanceIn(const engine::World& world, const engine::StepView& view, float x, float y,
                   float heading, int ownId, const engine::FrameTime& frame) override;
    // The target angle becomes `a`; `b` is unused.
    void setTarget(float a, float b) override;

    // One turning step of speedFactor * 205 / framesPerSecond degrees towards the target;
    // a step longer than the rest of the way lands on the target.
    void turn(float speedFactor, float framesPerSecond);

    // What the drawing shows of the latest advance: the 30 probes, from the pose (x, y,
    // heading in degrees), of a ray at the angle that advance measured at (before it turned),
    // and how many of them, from the first, lay before the one that hit (30 when none hit;
    // 0 before the first advance).
    engine::RayProbes shownProbes(float x, float y, float heading) const;
    int clearShownProbes() const { return clearShownProbes_; }

    float range = 0;
    float targetAngle = 0;
    bool sweeping = false;
    float hitFraction = 0;  // i / 20 of the latest hit; kept when a measurement hits nothing

  private:
    // Stores the reading (and hitFraction) of a measurement whose first blocked probe of 20
    // is `hit` (20: none) and returns it.
    int measured(int hit);

    float shownAngle_ = 0;  // the angle at the latest advance, before it turned
    int clearShownProbes_ = 0;
};

}  // namespace ORVEX::engine
