#include "scene/SensorDrawing.h"

#include "engine/contact/RayProbe.h"
#include "engine/sensors/IR.h"
#include "engine/sensors/IR360.h"
#include "engine/shapes/Circle.h"
#include "scene/Canvas.h"
#include "scene/ShapeDrawing.h"

namespace ORVEX::scene {

namespace {

// The first `count` probes of `ray` (at most all of them), each as a one-vertex block of
// points in the current colour.
void drawProbes(Canvas& canvas, const engine::RayProbes& ray, int count) {
    for (int i = 0; i < count && i < ray.count; ++i) {
        const engine::Disc point = ray.probe(i);
        canvas.begin(Primitive::Points);
        canvas.vertex(point.x, point.y);
        canvas.end();
    }
}

// A circle of `radius` around the sensor point in the colour (r, g, b), then white.
void drawSpot(Canvas& canvas, const engine::Sensor& sensor, float x, float y, float heading,
              float radius, float r, float g, float b) {
    float px, py;
    sensor.sensorPoint(x, y, heading, px, py);
    canvas.setColor(r, g, b, 1);
    drawCircle(canvas, engine::Circle(px, py, radius), 0, 0);
    canvas.setColor(1, 1, 1, 1);
}

}  // namespace

void drawSensor(Canvas& canvas, const engine::Sensor& sensor, float x, float y, float heading) {
    // The kind names the concrete class, so each cast below is exact.
    switch (sensor.kind()) {
        case engine::SensorKind::IR: {
            const auto& ir = static_cast<const engine::IR&>(sensor);
            canvas.setColor(1, 1, 1, 1);
            drawProbes(canvas, ir.probes(x, y, heading), ir.clearProbes());
            break;
        }
        case engine::SensorKind::IR360: {
            const auto& turning = static_cast<const engine::IR360&>(sensor);
            if (!turning.sweeping) {
                canvas.setColor(1, 1, 0, 1);
            }
            drawProbes(canvas, turning.shownProbes(x, y, heading), turning.clearShownProbes());
            canvas.setColor(1, 1, 1, 1);
            break;
        }
        case engine::SensorKind::Light:
            drawSpot(canvas, sensor, x, y, heading, 0.05f, 0, 0, 1);
            break;
        case engine::SensorKind::Line:
            drawSpot(canvas, sensor, x, y, heading, 0.07f, 0, 1, 0);
            break;
        case engine::SensorKind::Proximity:
            break;
    }
}

}  // namespace ORVEX::scene
