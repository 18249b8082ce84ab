#pragma once

#include "engine/ObjectArena.h"
#include "engine/sensors/SensorKinds.h"

namespace ORVEX::engine {
class World;
struct FrameTime;
struct StepView;
}  // namespace ORVEX::engine

namespace ORVEX::engine {

// A robot's sensor. It measures from the robot's pose (x, y in world units, heading in
// degrees) against the world's track shapes, lights, entities and robots and keeps its latest
// reading. `ownId` is the measuring robot's id, so a robot never sees itself.
//
// The simulation step calls advance once per frame and a ray sensor keeps what that advance
// found for the drawing, which reads it afterwards and never measures again; so drawing after
// every robot has moved shows exactly what drawing in between would have shown.
//
// Sensors live in the object arena (ObjectArena.h), so that the sensors of a kind lie side by
// side in the order they were made, and the five kinds are final classes, so that code that
// dispatches on kind() (the step) calls their operations directly.
class Sensor : public InArena {
  public:
    // Virtual so that a robot's list of owning base pointers deletes each sensor correctly.
    virtual ~Sensor() = default;

    // Measures afresh in the world as it is, stores the result in `reading` and returns it.
    // Leaves what the drawing shows as the latest advance left it.
    int update(const engine::World& world, float x, float y, float heading, int ownId);
    // The same as `view` sees the world (StepView.h): what each kind implements.
    virtual int measure(const engine::World& world, const engine::StepView& view, float x, float y,
                        float heading, int ownId) = 0;
    // The latest reading, without measuring.
    virtual int value() const { return reading; }
    // One frame of the simulation step in the world as it is: advanceIn with the plain view.
    void advance(const engine::World& world, float x, float y, float heading, int ownId,
                 const engine::FrameTime& frame);
    // One frame of the simulation step: measures as measure does, keeps what the drawing
    // shows, and turns a turnable sensor by one frame of `frame`. Writes only to the sensor
    // (and view.trackScratch), so the sensors of different robots may advance at once.
    virtual void advanceIn(const engine::World& world, const engine::StepView& view, float x,
                           float y, float heading, int ownId, const engine::FrameTime& frame);
    // Aims a turnable sensor at angle `a` (degrees relative to the heading); `b` is unused.
    // Every other kind ignores it.
    virtual void setTarget(float a, float b);
    // Which of the kinds of SensorKinds.h this sensor is; a sensor of kind K is an object of
    // the class named K (Light: LightSensor, Line: LineSensor, Proximity: ProximitySensor), so
    // code that treats each kind in its own way (the scene's drawing) may cast to it.
    SensorKind kind() const { return kind_; }

    // The point `distance` away from (x, y) in the direction heading + angle (degrees), in
    // (px, py).
    void sensorPoint(float x, float y, float heading, float& px, float& py) const;

    float distance = 0;  // from the robot's centre, world units
    float angle = 0;     // degrees relative to the heading, counter-clockwise
    int reading = 0;
    int id;  // drawn from nextId() at construction

  protected:
    Sensor(SensorKind kind, float sensorDistance, float sensorAngle);

  private:
    SensorKind kind_;
};

}  // namespace ORVEX::engine
